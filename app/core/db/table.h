#pragma once

// Table objects and the row and companion operations derived from the
// descriptors: reading a row (map), validating a companion before a write,
// equality, hash and text forms, toColumns.

#include "core/db/tables.h"
#include "core/utils/app_error.h"

#include <QDebug>
#include <QHash>
#include <QHashFunctions>
#include <QStringList>

namespace morvet {

class AppDatabase;

// A companion refused before it reached SQLite (a required field missing, or
// NULL for a column that admits none).
class InvalidDataError : public AppError {
public:
    using AppError::AppError;
};

namespace dbdetail {

// ---- text forms

inline QString valueText(const QString &v) { return v; }
inline QString valueText(qint64 v) { return QString::number(v); }
inline QString valueText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }
inline QString valueText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString valueText(const QDateTime &v) {
    return v.isValid() ? v.toString(Qt::ISODate) : QStringLiteral("invalid");
}
template <class T>
QString valueText(const std::optional<T> &v) {
    return v ? valueText(*v) : QStringLiteral("null");
}
template <class T>
QString valueText(const Value<T> &v) {
    if (v.isAbsent())
        return QStringLiteral("Value.absent()");
    return QStringLiteral("Value(") + (v.isNull() ? QStringLiteral("null") : valueText(v.value())) + QLatin1Char(')');
}

// ---- equality and hash: date-times by instant and time-zone kind

template <class T>
bool fieldEquals(const T &a, const T &b) {
    return a == b;
}
inline bool fieldEquals(const QDateTime &a, const QDateTime &b) {
    return a == b && a.timeSpec() == b.timeSpec();
}
template <class T>
bool fieldEquals(const std::optional<T> &a, const std::optional<T> &b) {
    return a.has_value() == b.has_value() && (!a || fieldEquals(*a, *b));
}

template <class T>
size_t fieldHash(const T &v, size_t seed) {
    return qHash(v, seed);
}
template <class T>
size_t fieldHash(const std::optional<T> &v, size_t seed) {
    return v ? qHash(*v, seed) : QtPrivate::QHashCombine()(seed, 0u);
}

template <TableRow Row>
bool rowsEqual(const Row &a, const Row &b) {
    bool equal = true;
    forEachColumn<Row>([&](const auto &c, int) {
        if (equal)
            equal = fieldEquals(a.*(c.rowField), b.*(c.rowField));
    });
    return equal;
}

template <TableRow Row>
size_t rowHash(const Row &row, size_t seed) {
    QtPrivate::QHashCombine combine;
    forEachColumn<Row>([&](const auto &c, int) { seed = combine(seed, fieldHash(row.*(c.rowField), 0)); });
    return seed;
}

// ---- reading a row

template <class T>
struct Reader;
template <>
struct Reader<QString> {
    template <class S>
    static QString read(S &s, int i) {
        return s.text(i);
    }
};
template <>
struct Reader<qint64> {
    template <class S>
    static qint64 read(S &s, int i) {
        return s.int64(i);
    }
};
template <>
struct Reader<double> {
    template <class S>
    static double read(S &s, int i) {
        return s.real(i);
    }
};
template <>
struct Reader<bool> {
    template <class S>
    static bool read(S &s, int i) {
        return s.int64(i) != 0;
    }
};
template <>
struct Reader<QDateTime> {
    template <class S>
    static QDateTime read(S &s, int i) {
        if constexpr (requires { s.dateTime(i); })
            return s.dateTime(i);
        else
            return dateTimeFromSeconds(s.int64(i));
    }
};

[[noreturn]] void throwMissingValue(const TableInfo &table, int column, bool absent);

// Reads one row from a source of stored values (into a row made before, or
// as a new row). The source is addressed by column index (column order) and
// offers has(i), isNull(i), int64(i), real(i), text(i) and optionally
// dateTime(i). A NULL or missing value in a column that admits no NULL ends
// the reading with an error.
template <TableRow Row, class Source>
void mapRowInto(Row &row, Source &source) {
    forEachColumn<Row>([&](const auto &c, int i) {
        using C = std::remove_cvref_t<decltype(c)>;
        const bool has = source.has(i);
        if (!has || source.isNull(i)) {
            if constexpr (C::nullable)
                row.*(c.rowField) = std::nullopt;
            else
                throwMissingValue(tableInfo<Row>(), i, !has);
            return;
        }
        row.*(c.rowField) = Reader<typename C::Base>::read(source, i);
    });
}

template <TableRow Row, class Source>
Row mapRow(Source &source) {
    Row row;
    mapRowInto(row, source);
    return row;
}

// Values from a mapping of column names (optionally "<prefix>.<name>").
class NamedValueSource {
public:
    NamedValueSource(const QHash<QString, SqlValue> &data, const TableInfo &table, const QString &prefix);
    bool has(int i) const { return m_values[size_t(i)] != nullptr; }
    bool isNull(int i) const { return morvet::isNull(*m_values[size_t(i)]); }
    qint64 int64(int i) const { return fromSqlValue<qint64>(*m_values[size_t(i)]); }
    double real(int i) const { return fromSqlValue<double>(*m_values[size_t(i)]); }
    QString text(int i) const { return fromSqlValue<QString>(*m_values[size_t(i)]); }

private:
    std::vector<const SqlValue *> m_values;
};

// ---- companions

template <TableCompanion C>
QString describeCompanion(const C &companion) {
    using Row = typename C::Row;
    const TableInfo &info = tableInfo<Row>();
    QString out = info.companionName + QLatin1Char('(');
    forEachColumn<Row>([&](const auto &c, int i) {
        out += info.columns[size_t(i)].fieldName + QStringLiteral(": ") + valueText(companion.*(c.companionField)) +
               QStringLiteral(", ");
    });
    out += QStringLiteral("rowid: ") + valueText(companion.rowid) + QLatin1Char(')');
    return out;
}

inline const QString &notNullableMessage() {
    static const QString m = QStringLiteral(
        "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
    return m;
}
inline const QString &requiredMessage() {
    static const QString m = QStringLiteral("This value was required, but isn't present");
    return m;
}

// Checks a companion before a write; throws InvalidDataError listing every
// failing field in column order.
template <TableCompanion C>
void validateCompanion(const C &companion, bool isInserting) {
    using Row = typename C::Row;
    bool ok = true;
    forEachColumn<Row>([&](const auto &c, int) {
        using Col = std::remove_cvref_t<decltype(c)>;
        const auto &v = companion.*(c.companionField);
        if (v.present())
            ok = ok && !(v.isNull() && !Col::nullable);
        else
            ok = ok && !(isInserting && !Col::nullable && !c.options.defaultZero);
    });
    if (ok)
        return;
    const TableInfo &info = tableInfo<Row>();
    QString lines;
    forEachColumn<Row>([&](const auto &c, int i) {
        const ColumnInfo &column = info.columns[size_t(i)];
        const auto &v = companion.*(c.companionField);
        const QString *message = nullptr;
        if (v.present()) {
            if (v.isNull() && !column.nullable)
                message = &notNullableMessage();
        } else if (isInserting && column.isRequired()) {
            message = &requiredMessage();
        }
        if (message)
            lines += QStringLiteral("• ") + column.fieldName + QStringLiteral(": ") + *message + QLatin1Char('\n');
    });
    throw InvalidDataError(QStringLiteral("Sorry, ") + describeCompanion(companion) +
                           QStringLiteral(" cannot be used for that because: \n") + lines);
}

} // namespace dbdetail

// The text form of a row: "Source(id: ..., name: ..., ...)".
template <TableRow Row>
QString rowText(const Row &row) {
    const TableInfo &info = tableInfo<Row>();
    QStringList parts;
    dbdetail::forEachColumn<Row>([&](const auto &c, int i) {
        parts << info.columns[size_t(i)].fieldName + QStringLiteral(": ") + dbdetail::valueText(row.*(c.rowField));
    });
    return info.rowName + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The text form of a companion: "SourcesCompanion(id: Value(...), name: Value.absent(), ..., rowid: ...)".
template <TableCompanion C>
QString companionText(const C &companion) {
    return dbdetail::describeCompanion(companion);
}

// The companion's present fields in column order, as SQL column names and
// stored values.
template <TableCompanion C>
std::vector<std::pair<QString, SqlValue>> toColumns(const C &companion) {
    using Row = typename C::Row;
    const TableInfo &info = tableInfo<Row>();
    std::vector<std::pair<QString, SqlValue>> out;
    dbdetail::forEachColumn<Row>([&](const auto &c, int i) {
        const auto &v = companion.*(c.companionField);
        if (v.present())
            out.emplace_back(info.columns[size_t(i)].sqlName, v.isNull() ? SqlValue() : toSqlValue(v.value()));
    });
    if (companion.rowid.present())
        out.emplace_back(QStringLiteral("rowid"),
                         companion.rowid.isNull() ? SqlValue() : toSqlValue(companion.rowid.value()));
    return out;
}

// A companion with every field present, holding the row's values.
template <TableRow Row>
typename TableDescriptor<Row>::Companion toCompanion(const Row &row) {
    typename TableDescriptor<Row>::Companion companion;
    dbdetail::forEachColumn<Row>(
        [&](const auto &c, int) { companion.*(c.companionField) = row.*(c.rowField); });
    return companion;
}

// A table object: the table's name (or an alias), its columns and primary
// key, reading a row and validating a companion.
class TableBase {
public:
    virtual ~TableBase() = default;
    virtual const TableInfo &info() const = 0;

    AppDatabase *database() const { return m_database; }
    const QString &alias() const { return m_alias; }
    QString tableName() const { return info().sqlName; }
    // The alias when one is set, else the table name.
    QString sqlName() const { return m_alias.isEmpty() ? info().sqlName : m_alias; }
    const std::vector<ColumnInfo> &columns() const { return info().columns; }
    QStringList primaryKey() const;

    bool operator==(const TableBase &other) const {
        return tableName() == other.tableName() && sqlName() == other.sqlName();
    }

protected:
    TableBase(AppDatabase *database, QString alias) : m_database(database), m_alias(std::move(alias)) {}
    TableBase(const TableBase &) = default;
    TableBase &operator=(const TableBase &) = default;

private:
    AppDatabase *m_database;
    QString m_alias;
};

size_t qHash(const TableBase &table, size_t seed = 0);

template <TableRow RowT>
class Table : public TableBase {
public:
    using Row = RowT;
    using Companion = typename TableDescriptor<Row>::Companion;

    explicit Table(AppDatabase *database = nullptr, QString alias = {}) : TableBase(database, std::move(alias)) {}

    const TableInfo &info() const override { return tableInfo<Row>(); }
    Table createAlias(const QString &alias) const { return Table(database(), alias); }

    // Reads one result row given as column name -> stored value (names
    // looked up as "<prefix>.<name>" when a prefix is given).
    Row map(const QHash<QString, SqlValue> &data, const QString &prefix = {}) const {
        dbdetail::NamedValueSource source(data, info(), prefix);
        return dbdetail::mapRow<Row>(source);
    }

    // Throws InvalidDataError when the companion cannot be written.
    void validateIntegrity(const Companion &companion, bool isInserting) const {
        dbdetail::validateCompanion(companion, isInserting);
    }
};

using Sources = Table<Source>;
using CachedChannels = Table<CachedChannel>;
using CachedDetails = Table<CachedDetail>;
using Favorites = Table<Favorite>;
using WatchHistory = Table<WatchHistoryData>;
using EpgPrograms = Table<EpgProgramRow>;
using UserRatings = Table<UserRatingRow>;
using Watchlists = Table<WatchlistRow>;
using WatchlistItems = Table<WatchlistItem>;
using TmdbOverrides = Table<TmdbOverrideRow>;

// Equality, hash and debug output of every row type.
#define MORVET_ROW_OPERATORS(RowType)                                                                                  \
    inline bool RowType::operator==(const RowType &other) const { return dbdetail::rowsEqual(*this, other); }         \
    inline size_t qHash(const RowType &row, size_t seed = 0) { return dbdetail::rowHash(row, seed); }                 \
    inline QDebug operator<<(QDebug debug, const RowType &row) {                                                       \
        QDebugStateSaver saver(debug);                                                                                 \
        debug.noquote().nospace() << rowText(row);                                                                     \
        return debug;                                                                                                  \
    }

MORVET_ROW_OPERATORS(Source)
MORVET_ROW_OPERATORS(CachedChannel)
MORVET_ROW_OPERATORS(CachedDetail)
MORVET_ROW_OPERATORS(Favorite)
MORVET_ROW_OPERATORS(WatchHistoryData)
MORVET_ROW_OPERATORS(EpgProgramRow)
MORVET_ROW_OPERATORS(UserRatingRow)
MORVET_ROW_OPERATORS(WatchlistRow)
MORVET_ROW_OPERATORS(WatchlistItem)
MORVET_ROW_OPERATORS(TmdbOverrideRow)

#undef MORVET_ROW_OPERATORS

} // namespace morvet
