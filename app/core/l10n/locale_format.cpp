/*
 * Turns numbers, sizes, times, dates and durations into text for one language. Numeric helpers
 * first write plain ASCII with a point for decimals and commas for groups, then number() swaps in
 * the separators the constructor read from the locale. Words, units and the order of the parts
 * come from text patterns looked up by key, which receive the finished numbers as parameters. One
 * instance is cached for the current language and handed out as copies.
 */
#include "core/l10n/locale_format.h"

#include "core/l10n/locale_notifier.h"

#include <QLocale>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <optional>

namespace morvet {

namespace {

// Pads to at least two digits: 5 gives "05".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// "1234567" -> "1,234,567"; a language that groups only from five digits on
// leaves "1234" whole.
QString grouped(const QString &digits, int minimumGroupingDigits) {
    // With a minimum of 1, grouping starts at four digits; with 2, it starts at 4 + 2 - 1 = 5.
    if (digits.size() < 4 + minimumGroupingDigits - 1)
        return digits;
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes wherever the digits left are a multiple of three: "1234567" gets one before
        // index 1 (six left) and one before index 4 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(digits.at(i));
    }
    return out;
}

// value written with decimals, the integer part grouped: "-1,234.5".
QString asciiNumber(double value, int decimals, int minimumGroupingDigits) {
    // Formatted without its sign, so that grouping counts digits only. The sign is then decided
    // from the rounded digits: -0.04 with one decimal gives "0.0" and loses its minus.
    QString plain = QString::number(std::abs(value), 'f', std::max(decimals, 0));
    // "-0.0" is written "0.0".
    const bool negative = value < 0 && std::any_of(plain.begin(), plain.end(), [](QChar c) {
                              return c >= QLatin1Char('1') && c <= QLatin1Char('9');
                          });
    // Only the part before the point is grouped. With no decimals there is no point, and the whole
    // text is the integer part.
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? plain : plain.left(point);
    const QString fraction = point < 0 ? QString() : plain.mid(point);
    return (negative ? QStringLiteral("-") : QString()) + grouped(whole, minimumGroupingDigits) + fraction;
}

// Indexed by month - 1, so the order must stay January to December.
const char *const kMonthKeys[] = {
    trKey("format.month.jan"), trKey("format.month.feb"), trKey("format.month.mar"), trKey("format.month.apr"),
    trKey("format.month.may"), trKey("format.month.jun"), trKey("format.month.jul"), trKey("format.month.aug"),
    trKey("format.month.sep"), trKey("format.month.oct"), trKey("format.month.nov"), trKey("format.month.dec"),
};

} // namespace

LocaleFormat::LocaleFormat(Translations texts) : m_texts(std::move(texts)) {
    // The code is read from m_texts because texts has already been moved from.
    const QLocale locale(m_texts.code());
    if (locale.language() == QLocale::C || locale.zeroDigit() != QStringLiteral("0")) {
        // Latin digits with the separators that go with them.
        m_decimalPoint = QStringLiteral(".");
        m_groupSeparator = QStringLiteral(",");
    } else {
        m_decimalPoint = locale.decimalPoint();
        m_groupSeparator = locale.groupSeparator();
    }
    // Spanish leaves four-digit numbers ungrouped ("1234", "12.345").
    if (locale.language() == QLocale::Spanish)
        m_minimumGroupingDigits = 2;
}

LocaleFormat LocaleFormat::current() {
    // Made once per language: screens ask for it for every clock time they
    // draw.
    static QMutex mutex;
    static std::optional<LocaleFormat> made;
    Translations texts = currentTranslations();
    const QMutexLocker lock(&mutex);
    // The same code with another table means that the texts were loaded again, so the code alone
    // cannot tell whether the cached format is still current.
    if (!made || made->code() != texts.code() || !made->m_texts.table().isSharedWith(texts.table()))
        made.emplace(std::move(texts));
    // The copy is made before the lock is released, so a later rebuild cannot change what the
    // caller holds.
    return *made;
}

QString LocaleFormat::text(const char *key, const TrParams &params) const {
    return m_texts.t(QString::fromLatin1(key), params);
}

// Replaces each character in a single pass because a language may use the two separators the other
// way round: "1,234.5" becomes "1.234,5". Two replacements over the whole text, one after the
// other, would mix them up.
QString LocaleFormat::number(QStringView ascii) const {
    QString out;
    out.reserve(ascii.size());
    for (const QChar c : ascii) {
        if (c == QLatin1Char('.'))
            out.append(m_decimalPoint);
        else if (c == QLatin1Char(','))
            out.append(m_groupSeparator);
        else
            out.append(c);
    }
    return out;
}

QString LocaleFormat::integer(qint64 value) const {
    const QString digits = QString::number(value < 0 ? -value : value);
    return number((value < 0 ? QStringLiteral("-") : QString()) + grouped(digits, m_minimumGroupingDigits));
}

QString LocaleFormat::decimal(double value, int decimals) const {
    return number(asciiNumber(value, decimals, m_minimumGroupingDigits));
}

// The value is already a share of 100 and is not scaled: 12.5 is written as 12.5 percent.
QString LocaleFormat::percent(double value, int decimals) const {
    return text(trKey("format.percent"), {{QStringLiteral("value"), decimal(value, decimals)}});
}

QString LocaleFormat::clock(const QDateTime &time) const {
    if (!time.isValid())
        return {};
    const QTime local = time.toLocalTime().time();
    return number(twoDigits(local.hour()) + QLatin1Char(':') + twoDigits(local.minute()));
}

QString LocaleFormat::clockAt(qint64 epochMs) const { return clock(QDateTime::fromMSecsSinceEpoch(epochMs)); }

QString LocaleFormat::monthShort(int month) const {
    if (month < 1 || month > 12)
        return {};
    return text(kMonthKeys[month - 1], {});
}

QString LocaleFormat::dayMonth(const QDate &date) const {
    if (!date.isValid())
        return {};
    return text(trKey("format.dayMonth"),
                {{QStringLiteral("day"), number(QString::number(date.day()))}, {QStringLiteral("month"), monthShort(date.month())}});
}

QString LocaleFormat::isoDate(const QDate &date) const {
    if (!date.isValid())
        return {};
    return number(QStringLiteral("%1-%2-%3")
                      .arg(date.year(), 4, 10, QLatin1Char('0'))
                      .arg(twoDigits(date.month()), twoDigits(date.day())));
}

QString LocaleFormat::bytes(double count) const {
    const auto in = [this](const char *key, double value, int decimals) {
        return text(key, {{QStringLiteral("value"), decimal(value, decimals)}});
    };
    // Each step divides by 1024 once more: 1536 gives 1.5 kilobytes, and 1342177280 gives 1.25
    // gigabytes. Gigabytes are the last unit, so larger counts only grow in number.
    if (count < 1024)
        return in(trKey("format.bytes"), count, 0);
    const double k = count / 1024;
    if (k < 1024)
        return in(trKey("format.kilobytes"), k, 1);
    const double m = k / 1024;
    if (m < 1024)
        return in(trKey("format.megabytes"), m, 1);
    return in(trKey("format.gigabytes"), m / 1024, 2);
}

QString LocaleFormat::bytesPerSecond(double count) const {
    return text(trKey("format.perSecond"), {{QStringLiteral("value"), bytes(count)}});
}

QString LocaleFormat::shortDuration(std::chrono::seconds span) const {
    // A negative span is shown as zero seconds.
    const qint64 s = std::max<qint64>(span.count(), 0);
    // Here m is the total of minutes, not the remainder: 7530 s gives h = 2 and m = 125, shown as
    // 2 h and 125 - 120 = 5 min, with the last 30 s dropped.
    const qint64 m = s / 60;
    const qint64 h = s / 3600;
    const auto n = [this](qint64 value) { return integer(value); };
    if (h > 0)
        return text(trKey("format.hoursMinutes"), {{QStringLiteral("h"), n(h)}, {QStringLiteral("m"), n(m - 60 * h)}});
    if (m < 1)
        return text(trKey("format.seconds"), {{QStringLiteral("s"), n(s)}});
    return text(trKey("format.minutesSeconds"), {{QStringLiteral("m"), n(m)}, {QStringLiteral("s"), n(s - 60 * m)}});
}

} // namespace morvet
