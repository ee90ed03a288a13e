/*
 * Checks how raw stream names become search titles, years, lookup keys and headings. The cleaning
 * functions accept a current year, which keeps the tables independent of the date; without it they
 * use the application clock, which one test replaces. Lookup arguments are built from an item and
 * fall back to the year in its name. Headings follow gentler rules than search titles, and the
 * year beside a heading is worked out from the finished heading.
 */
#include "features/tmdb/title_cleaning.h"

#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "features/sources/media_item.h"
#include "features/tmdb/tmdb_lookup_args.h"

#include "tmdb_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace morvet;

namespace {

// The window is 1901 to 2025 in these tables.
constexpr int kYear = 2024;

// The loose form removes release tags and the year, while the strict form keeps most tags but cuts
// at a year. "Dark.2017.S01" gives "Dark S01" loosely and "Dark" strictly. When a number outside
// the window comes first, as in "Movie.1492.2005", the strict form keeps the later year as well,
// although 2005 is still extracted. A name made of tags alone, "1080p WEB-DL", is empty in the
// loose form and unchanged in the strict one.
TEST(TitleCleaningTest, CleanStrictAndYear) {
    struct Case {
        QString name;
        QString clean;
        QString strict;
        std::optional<int> year;
    } cases[] = {
        {"The.Matrix.1999.1080p.BluRay.x264-GROUP", "The Matrix", "The Matrix", 1999},
        {"Inception (2010) [Multi] DDP5.1", "Inception", "Inception DDP5 1", 2010},
        {"Movie 1492", "Movie 1492", "Movie 1492", std::nullopt},
        {"1492 Conquest of Paradise 1992", "1492 Conquest of Paradise", "1492 Conquest of Paradise 1992", 1992},
        {"TR: Gece Yolu 2006 Türkçe Dublaj", "TR: Gece Yolu", "TR: Gece Yolu", 2006},
        {"1080p WEB-DL", "", "1080p WEB-DL", std::nullopt},
        {"Dark.2017.S01", "Dark S01", "Dark", 2017},
        {"Film multi-audio", "Film", "Film multi-audio", std::nullopt},
        {"Movie.1492.2005", "Movie 1492", "Movie 1492 2005", 2005},
        // Hyphenated titles stay whole; a group after " -" still goes.
        {"Spider-Man (2002)", "Spider-Man", "Spider-Man", 2002},
        {"X-Men", "X-Men", "X-Men", std::nullopt},
        {"Movie 2020 -GROUP", "Movie", "Movie", 2020},
        {"Movie 2020 - GROUP", "Movie", "Movie", 2020},
        // The year after next is no year; next year is.
        {"Future 2026", "Future 2026", "Future 2026", std::nullopt},
        {"Soon 2025", "Soon", "Soon", 2025},
        {"Old 1900 Tale", "Old 1900 Tale", "Old 1900 Tale", std::nullopt},
        // Codecs with channels, versions, trailing marks, white space.
        {"Show_v2 7.1 |", "Show", "Show v2 7 1 |", std::nullopt},
        {"Film  AAC2.0   HEVC 10bit :", "Film", "Film AAC2 0 HEVC 10bit :", std::nullopt},
        // "\b" and "\d" are ASCII only.
        {"Film éhd", "Film é", "Film éhd", std::nullopt},
        {"Film ٢٠١٠", "Film ٢٠١٠", "Film ٢٠١٠", std::nullopt},
        {"Le Film\u00a0\u00a0Final  ", "Le Film Final", "Le Film Final", std::nullopt},
        {"Kopf an Kopf (Director's Cut) 4K UHD", "Kopf an Kopf", "Kopf an Kopf 4K UHD", std::nullopt},
    };
    // The name goes through all three functions with the same year, so a change to the window or
    // to a shared pattern shows in each column.
    for (const Case &c : cases) {
        EXPECT_EQ(cleanTitle(c.name, kYear), c.clean) << c.name.toStdString();
        EXPECT_EQ(cleanTitleStrict(c.name, kYear), c.strict) << c.name.toStdString();
        EXPECT_EQ(extractYear(c.name, kYear), c.year) << c.name.toStdString();
    }
}

TEST(TitleCleaningTest, TheYearWindowFollowsTheClock) {
    // Starts from a fresh scope, so the clock set next is the one that the calls below find.
    AppScope::resetForTesting();
    // Noon in the middle of the year keeps the local year at 2030 in any time zone.
    auto clock = std::make_unique<ManualClock>(QDateTime(QDate(2030, 6, 1), QTime(12, 0)).toMSecsSinceEpoch());
    AppScope::current().override<Clock>(std::move(clock));
    // No year is passed, so the window ends at the clock's year plus one. 2031 is just inside it
    // here, but would be outside with the constant used in the table above.
    EXPECT_EQ(extractYear(QStringLiteral("Future 2031")), 2031);
    EXPECT_EQ(cleanTitle(QStringLiteral("Future 2031")), "Future");

    // The item has no year and no adult mark of its own, so both values below must come from its
    // name.
    const MediaItem item(MediaItem::Fields{.sourceId = QStringLiteral("s1"), .streamId = QStringLiteral("9"),
                                           .name = QStringLiteral("Hot XXX Night 2029"), .kind = MediaKind::Movie});
    const TmdbLookupArgs args = TmdbLookupArgs::fromItem(item);
    EXPECT_EQ(args.year, 2029) << "the name's year when the item has none";
    EXPECT_TRUE(args.isAdult);
    EXPECT_EQ(args.itemId(), "s1|9");
    // Drops the manual clock, which would otherwise stay in the shared scope for later tests.
    AppScope::resetForTesting();
}

// The code is matched without regard to case. A language outside the table, such as "it", and an
// empty code both fall back to American English, and the region always agrees with the language
// tag.
TEST(TitleCleaningTest, LanguageTable) {
    struct Case {
        const char *code;
        const char *language;
        const char *region;
    } cases[] = {{"tr", "tr-TR", "TR"}, {"EN", "en-US", "US"}, {"de", "de-DE", "DE"}, {"fr", "fr-FR", "FR"},
                 {"es", "es-ES", "ES"}, {"pt", "pt-PT", "PT"}, {"ru", "ru-RU", "RU"}, {"ar", "ar-SA", "SA"},
                 {"it", "en-US", "US"}, {"", "en-US", "US"}};
    for (const Case &c : cases) {
        EXPECT_EQ(tmdbLanguage(QString::fromLatin1(c.code)), QString::fromLatin1(c.language)) << c.code;
        EXPECT_EQ(tmdbRegion(QString::fromLatin1(c.code)), QString::fromLatin1(c.region)) << c.code;
    }
}

// Two lookups for one stream must share a key even when its title or year was read differently.
// Equal keys need equal hashes, or a hash table would miss the entry.
TEST(TitleCleaningTest, LookupKeysIgnoreTitleAndYear) {
    const TmdbLookupArgs a{"s1", "7", "Dune 2021", 2021, MediaKind::Movie, false};
    TmdbLookupArgs b = a;
    b.title = QStringLiteral("Dune");
    b.year = std::nullopt;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Each function changes one field that is part of the identity, so a field left out of the
    // comparison fails its own round.
    const std::function<void(TmdbLookupArgs &)> changes[] = {
        [](TmdbLookupArgs &x) { x.sourceId = QStringLiteral("s2"); },
        [](TmdbLookupArgs &x) { x.streamId = QStringLiteral("8"); },
        [](TmdbLookupArgs &x) { x.kind = MediaKind::Series; },
        [](TmdbLookupArgs &x) { x.isAdult = true; },
    };
    for (const auto &change : changes) {
        TmdbLookupArgs other = a;
        change(other);
        // The hashes are not compared here, because different keys may have the same hash.
        EXPECT_FALSE(a == other);
    }
}

} // namespace

// One title for one item: the name a heading shows drops the country code,
// release tags and empty brackets, keeps every word of the title, and the
// year beside it is written only when the heading does not end with it.
TEST(HeadingTitles, TheNameShownAsAHeading) {
    // A number in the title stays, so "Blade Runner 2049" from 2017 still gets "2017" beside it.
    // "Film (2019)" with the year 2020 shows both, because the years differ. A country code goes
    // when a colon follows it, but "Spider-Man:" and "TRT 1 HD" are kept whole, and so are
    // brackets with real words in them.
    const struct {
        const char *name;
        std::optional<int> year;
        const char *heading;
        const char *yearShown;
    } cases[] = {
        {"EN: The Midnight Stranger (1972)", 1972, "The Midnight Stranger (1972)", ""},
        {"Film (2019)", 2019, "Film (2019)", ""},
        {"Film 2019", 2019, "Film 2019", ""},
        {"Film (2019)", 2020, "Film (2019)", "2020"},
        {"Film", 2019, "Film", "2019"},
        {"Film", std::nullopt, "Film", ""},
        {"Blade Runner 2049", 2017, "Blade Runner 2049", "2017"},
        {"Return of the Prophecy () [Multi-Sub]", 2021, "Return of the Prophecy", "2021"},
        {"TR: Gece Yolu [HDR] 2160p", std::nullopt, "Gece Yolu", ""},
        {"Dune Part Two (2024) [4K HDR] x265 WEB-DL", 2024, "Dune Part Two (2024)", ""},
        {"The Show [ ] { } -", std::nullopt, "The Show", ""},
        {"Kopf an Kopf (Director's Cut)", std::nullopt, "Kopf an Kopf (Director's Cut)", ""},
        {"English Vinglish (Dual Audio)", 2012, "English Vinglish (Dual Audio)", "2012"},
        {"Spider-Man: No Way Home", 2021, "Spider-Man: No Way Home", "2021"},
        {"TRT 1 HD", std::nullopt, "TRT 1 HD", ""},
        {"[Multi-Sub] 1080p", std::nullopt, "[Multi-Sub] 1080p", ""}, // nothing but tags: left as it is
    };
    for (const auto &c : cases) {
        const QString heading = headingTitle(QString::fromUtf8(c.name));
        EXPECT_EQ(heading, QString::fromUtf8(c.heading)) << c.name;
        // Takes the cleaned heading, not the raw name: "Dune Part Two (2024) [4K HDR] x265 WEB-DL"
        // ends with its year only after the tags are gone, and then no second 2024 is shown.
        EXPECT_EQ(headingYear(heading, c.year), QString::fromUtf8(c.yearShown)) << c.name;
    }
}
