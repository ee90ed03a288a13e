#pragma once

#include "core/l10n/translations.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <chrono>

namespace morvet {

// Numbers, dates, times and units as one language writes them: its decimal
// and group separators, its month names, where it puts the percent sign,
// what it calls a kilobyte or a minute. The words and patterns come from the
// language's texts (the "format.*" keys), the separators from its locale.
//
// Every number a screen shows goes through here, and every one of them
// through number() at the end, so the digits a language uses are chosen in
// one place.
//
// A value: made on the UI thread (current() reads the language) and then
// usable on any thread.
class LocaleFormat {
public:
    explicit LocaleFormat(Translations texts);

    // The user's language as it is now (read on the UI thread).
    static LocaleFormat current();

    const QString &code() const { return m_texts.code(); }
    const Translations &texts() const { return m_texts; }

    // 12345 -> "12,345" (en), "12.345" (tr).
    QString integer(qint64 value) const;
    // 7.5 with one decimal -> "7.5" (en), "7,5" (tr); half away from zero.
    QString decimal(double value, int decimals) const;
    // A share of 100 with its sign where the language puts it: "12.5%"
    // (en), "%12,5" (tr), "12,5 %" (de).
    QString percent(double value, int decimals) const;

    // "09:05", local 24-hour time.
    QString clock(const QDateTime &time) const;
    QString clockAt(qint64 epochMs) const;
    // "17 Dec" (en), "17 Ara" (tr), "17. Dez." (de).
    QString dayMonth(const QDate &date) const;
    // The abbreviated name of a month, 1 to 12.
    QString monthShort(int month) const;
    // "2025-03-07": a date written the same way in every language.
    QString isoDate(const QDate &date) const;

    // A file size: "512 B", "1.5 KB", "3.2 MB", "1.25 GB" (1024 steps).
    QString bytes(double count) const;
    QString bytesPerSecond(double count) const;
    // A span in whole units: "2 h 5 min" from an hour on, "4 min 10 s" from
    // a minute on, else "35 s".
    QString shortDuration(std::chrono::seconds span) const;

    // Digits and separators as this language writes them, from a number
    // written with ASCII digits, "." and "," ("-1,234.5").
    QString number(QStringView ascii) const;

private:
    QString text(const char *key, const TrParams &params) const;

    Translations m_texts;
    QString m_decimalPoint;
    QString m_groupSeparator;
    int m_minimumGroupingDigits = 1;
};

} // namespace morvet
