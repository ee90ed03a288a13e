// Numbers, dates and units as each built-in language writes them, read from
// the built-in tables.
#include "core/l10n/locale_format.h"

#include "support/time_zone.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace morvet;
using namespace std::chrono_literals;

namespace {

LocaleFormat builtIn(const char *code) {
    const QString c = QString::fromLatin1(code);
    auto english = std::make_shared<const Translations>(QStringLiteral("en"),
                                                        Translations::readFlatTable(QStringLiteral("en"), QString()));
    return LocaleFormat(Translations(c, Translations::readFlatTable(c, QString()), c == u"en" ? nullptr : english));
}

} // namespace

TEST(LocaleFormat, NumbersTakeTheLanguagesSeparators) {
    const struct {
        const char *code;
        qint64 whole;
        const char *wholeText;
        double value;
        int decimals;
        const char *decimalText;
        const char *percentText; // value as a percentage
    } cases[] = {
        {"en", 1234567, "1,234,567", 1234.5, 1, "1,234.5", "1,234.5%"},
        {"tr", 1234567, "1.234.567", 1234.5, 1, "1.234,5", "%1.234,5"},
        {"de", 1234567, "1.234.567", 7.5, 1, "7,5", "7,5 %"},
        {"fr", 1234567, "1\u202f234\u202f567", 7.5, 1, "7,5", "7,5\u202f%"},
        {"es", 1234, "1234", 12345.25, 2, "12.345,25", "12.345,25 %"}, // four digits stay whole
        {"es", 12345, "12.345", 0.5, 1, "0,5", "0,5 %"},
        {"nl", 999, "999", 3.0, 2, "3,00", "3,00%"},
        // Arabic screens write Latin digits, with the separators that go with them.
        {"ar", 1234567, "1,234,567", 7.5, 1, "7.5", "7.5%"},
        {"en", -1234, "-1,234", -0.04, 1, "0.0", "0.0%"}, // no "-0.0"
    };
    for (const auto &c : cases) {
        const LocaleFormat format = builtIn(c.code);
        EXPECT_EQ(format.integer(c.whole), QString::fromUtf8(c.wholeText)) << c.code << " " << c.whole;
        EXPECT_EQ(format.decimal(c.value, c.decimals), QString::fromUtf8(c.decimalText)) << c.code << " " << c.value;
        EXPECT_EQ(format.percent(c.value, c.decimals), QString::fromUtf8(c.percentText)) << c.code << " " << c.value;
    }
}

TEST(LocaleFormat, DatesAndTimesTakeTheLanguagesMonthNames) {
    const test::InZone berlin("Europe/Berlin");
    const QDate december(2025, 12, 17);
    const QDateTime morning(QDate(2025, 3, 7), QTime(9, 5, 40), Qt::LocalTime);
    const struct {
        const char *code;
        const char *dayMonth;
        const char *august;
    } cases[] = {
        {"en", "17 Dec", "Aug"}, {"tr", "17 Ara", "Ağu"}, {"de", "17. Dez.", "Aug."}, {"fr", "17 déc.", "août"},
        {"es", "17 dic", "ago"}, {"pt", "17 dez.", "ago."}, {"it", "17 dic", "ago"}, {"nl", "17 dec", "aug"},
        {"ar", "17 ديسمبر", "أغسطس"},
    };
    for (const auto &c : cases) {
        const LocaleFormat format = builtIn(c.code);
        EXPECT_EQ(format.dayMonth(december), QString::fromUtf8(c.dayMonth)) << c.code;
        EXPECT_EQ(format.monthShort(8), QString::fromUtf8(c.august)) << c.code;
        // Times and ISO dates are written alike in every language.
        EXPECT_EQ(format.clock(morning.toUTC()), "09:05") << c.code;
        EXPECT_EQ(format.isoDate(morning.date()), "2025-03-07") << c.code;
    }
    EXPECT_EQ(builtIn("en").monthShort(0), QString());
    EXPECT_EQ(builtIn("en").dayMonth(QDate()), QString());
}

TEST(LocaleFormat, SizesAndSpansTakeTheLanguagesUnits) {
    const struct {
        const char *code;
        double bytes;
        const char *size;
        std::chrono::seconds span;
        const char *spanText;
    } cases[] = {
        {"en", 512, "512 B", 40s, "40 s"},
        {"en", 1536, "1.5 KB", 125s, "2 min 5 s"},
        {"en", 3.0 * 1024 * 1024 * 1024, "3.00 GB", 3725s, "1 h 2 min"},
        {"tr", 1536, "1,5 KB", 40s, "40 sn"}, // Turkish reads as it always did
        {"tr", 5.3 * 1024 * 1024, "5,3 MB", 125s, "2 dk 5 sn"},
        {"tr", 100, "100 B", 3725s, "1 sa 2 dk"},
        {"fr", 1536, "1,5 Ko", 125s, "2 min 5 s"},
        {"de", 1536, "1,5 KB", 3725s, "1 Std. 2 Min."},
        {"en", 0, "0 B", -5s, "0 s"},
    };
    for (const auto &c : cases) {
        const LocaleFormat format = builtIn(c.code);
        EXPECT_EQ(format.bytes(c.bytes), QString::fromUtf8(c.size)) << c.code << " " << c.bytes;
        EXPECT_EQ(format.shortDuration(c.span), QString::fromUtf8(c.spanText)) << c.code << " " << c.span.count();
    }
    EXPECT_EQ(builtIn("en").bytesPerSecond(1536), "1.5 KB/s");
    EXPECT_EQ(builtIn("tr").bytesPerSecond(1536), "1,5 KB/s");
}

// Turkish glues its case endings to a number by the sound of the number
// ("12:00'ye", "12:30'a"). No entry does that: the line of the programme on
// air reads the same for every clock time, and no Turkish entry puts a
// suffix straight after a placeholder.
TEST(LocaleFormat, TurkishEntriesGlueNoSuffixToANumber) {
    const LocaleFormat turkish = builtIn("tr");
    for (const char *time : {"00:00", "01:00", "02:00", "06:30", "09:05", "10:10", "12:00", "19:40", "23:59"}) {
        EXPECT_EQ(turkish.texts().t(QStringLiteral("player.liveUntil"),
                                   {{QStringLiteral("title"), QStringLiteral("Haberler")},
                                    {QStringLiteral("time"), QString::fromLatin1(time)}}),
                  QStringLiteral("Haberler · bitiş ") + QString::fromLatin1(time));
    }
    // An apostrophe and an ending, or an ending of two letters or more (a
    // unit symbol, "{seconds}s", is no ending).
    static const QRegularExpression glued(QStringLiteral("\\{[A-Za-z0-9_]+\\}(['’]\\p{L}|\\p{L}{2,})"));
    const QHash<QString, QString> &table = turkish.texts().table();
    for (auto it = table.begin(); it != table.end(); ++it)
        EXPECT_FALSE(glued.match(it.value()).hasMatch()) << it.key().toStdString() << ": " << it.value().toStdString();
}
