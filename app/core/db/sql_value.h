#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cmath>
#include <optional>
#include <type_traits>
#include <variant>

namespace morvet {

// A value as SQLite stores it: NULL, a 64-bit integer, a double or a text.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;

// The value kinds of the columns and how each is stored:
//   Text      TEXT     the text
//   Integer   INTEGER  signed 64-bit
//   Real      REAL     double
//   DateTime  INTEGER  whole seconds since 1970-01-01 00:00:00 UTC (fraction dropped),
//                      read back as local time
//   Boolean   INTEGER  1 / 0 (CHECK admits only these); reads 0 as false, anything else as true
enum class ValueKind { Text, Integer, Real, DateTime, Boolean };

namespace dbdetail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct BaseOf {
    using type = T;
};
template <class T>
struct BaseOf<std::optional<T>> {
    using type = T;
};

template <class T>
constexpr ValueKind kindOf() {
    if constexpr (std::is_same_v<T, QString>)
        return ValueKind::Text;
    else if constexpr (std::is_same_v<T, qint64>)
        return ValueKind::Integer;
    else if constexpr (std::is_same_v<T, double>)
        return ValueKind::Real;
    else if constexpr (std::is_same_v<T, QDateTime>)
        return ValueKind::DateTime;
    else {
        static_assert(std::is_same_v<T, bool>, "column type must be QString, qint64, double, QDateTime or bool");
        return ValueKind::Boolean;
    }
}

} // namespace dbdetail

// The stored form of a value of a column kind.
inline SqlValue toSqlValue(const QString &v) { return v; }
inline SqlValue toSqlValue(qint64 v) { return v; }
inline SqlValue toSqlValue(double v) { return v; }
inline SqlValue toSqlValue(bool v) { return qint64(v ? 1 : 0); }
// An invalid date-time has no instant and is stored as NULL.
inline SqlValue toSqlValue(const QDateTime &v) {
    return v.isValid() ? SqlValue(qint64(v.toSecsSinceEpoch())) : SqlValue();
}
template <class T>
SqlValue toSqlValue(const std::optional<T> &v) {
    return v ? toSqlValue(*v) : SqlValue();
}

// Stored seconds to the local date-time they stand for.
inline QDateTime dateTimeFromSeconds(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime); }

// The stored value read as a column kind (NULL is handled by the caller).
template <class T>
T fromSqlValue(const SqlValue &v) {
    const auto asInteger = [&]() -> qint64 {
        if (const auto *i = std::get_if<qint64>(&v))
            return *i;
        if (const auto *d = std::get_if<double>(&v))
            return std::isfinite(*d) ? qint64(*d) : 0;
        if (const auto *s = std::get_if<QString>(&v))
            return s->toLongLong();
        return 0;
    };
    if constexpr (std::is_same_v<T, QString>) {
        if (const auto *s = std::get_if<QString>(&v))
            return *s;
        if (const auto *i = std::get_if<qint64>(&v))
            return QString::number(*i);
        if (const auto *d = std::get_if<double>(&v))
            return QString::number(*d, 'g', QLocale::FloatingPointShortest);
        return QString();
    } else if constexpr (std::is_same_v<T, double>) {
        if (const auto *d = std::get_if<double>(&v))
            return *d;
        if (const auto *i = std::get_if<qint64>(&v))
            return double(*i);
        if (const auto *s = std::get_if<QString>(&v))
            return s->toDouble();
        return 0.0;
    } else if constexpr (std::is_same_v<T, qint64>) {
        return asInteger();
    } else if constexpr (std::is_same_v<T, bool>) {
        return asInteger() != 0;
    } else {
        static_assert(std::is_same_v<T, QDateTime>);
        return dateTimeFromSeconds(asInteger());
    }
}

inline bool isNull(const SqlValue &v) { return std::holds_alternative<std::monostate>(v); }

} // namespace morvet
