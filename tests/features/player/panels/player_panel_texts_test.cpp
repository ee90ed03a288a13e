// The texts and small rules of the player's panels.
#include "features/player/panels/player_panel_texts.h"

#include "core/l10n/locale_notifier.h"
#include "features/player/series_queue.h"
#include "features/tmdb/title_cleaning.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/time_zone.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

using namespace morvet;

namespace {

// Makes an optional string printable for gtest. An absent value becomes "(none)", so a function
// that returns an empty string where nothing is expected still fails the comparison.
std::string text(const std::optional<QString> &value) { return value ? value->toStdString() : "(none)"; }

} // namespace

// Below an hour the text is two-digit minutes, from 3600 s on it is hours and minutes. Seconds are
// cut, not rounded: 359 s gives "05", and 8160 s is 136 minutes, so "02:16". Zero, negative and
// absent lengths give no text at all, which lets the caller leave the field out.
TEST(PlayerPanelTexts, RunningTimes) {
    const struct {
        std::optional<int> seconds;
        std::optional<QString> shown;
    } cases[] = {
        {45 * 60, QStringLiteral("45")},
        {102 * 60, QStringLiteral("01:42")},
        {5 * 60 + 59, QStringLiteral("05")},
        {60 * 60, QStringLiteral("01:00")},
        {8160, QStringLiteral("02:16")},
        {0, std::nullopt},
        {-60, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(formatHm(c.seconds)), text(c.shown)) << text(c.seconds ? QString::number(*c.seconds) : QString());
}

// Without a catalogue year, the year is read from the start of the release date and has to fall in
// a plausible window. "20" is too short, 1700 and 2101 lie outside the window, and "n/a 2019"
// shows that a year further along the string is not searched for.
TEST(PlayerPanelTexts, TheYearAfterTheTitle) {
    const struct {
        std::optional<int> itemYear;
        const char *releaseDate;
        std::optional<int> year;
    } cases[] = {
        {std::nullopt, "2019-05-01", 2019},
        {2017, "2019-05-01", 2017}, // the catalogue's year comes first
        {std::nullopt, "20", std::nullopt},
        {std::nullopt, "1700-01-01", std::nullopt},
        {std::nullopt, "2101", std::nullopt},
        {std::nullopt, "n/a 2019", std::nullopt},
        {std::nullopt, "", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(infoYear(c.itemYear, QString::fromUtf8(c.releaseDate)), c.year) << c.releaseDate;
}

// The two titles are compared without regard to case, and a blank original counts as none. What is
// shown is trimmed, so " Matrix " beside "Matriks" comes out as "Matrix".
TEST(PlayerPanelTexts, TheOriginalTitleShowsOnlyWhenItDiffers) {
    const struct {
        const char *original;
        const char *title;
        std::optional<QString> shown;
    } cases[] = {
        {"THE MATRIX", "The Matrix", std::nullopt},
        {"  ", "The Matrix", std::nullopt},
        {"", "The Matrix", std::nullopt},
        {" Matrix ", "Matriks", QStringLiteral("Matrix")},
        {"千と千尋の神隠し", "Spirited Away", QStringLiteral("千と千尋の神隠し")},
    };
    // The tables hold UTF-8 literals, some of them not ASCII, hence fromUtf8 for both arguments.
    for (const auto &c : cases)
        EXPECT_EQ(text(shownOriginalTitle(QString::fromUtf8(c.original), QString::fromUtf8(c.title))), text(c.shown))
            << c.original;
}

// Dots and underscores become spaces, release tags and a plausible year go, and runs of spaces
// shrink to one. 2049 counts as such a year, so "Blade_Runner_2049_2160p_HEVC_DTS" ends as "Blade
// Runner"; even "Airport 1975" loses its number.
TEST(PlayerPanelTexts, FallbackTitlesOfRelatedItems) {
    const struct {
        const char *name;
        const char *title;
    } cases[] = {
        {"The.Movie.2019.1080p.WEB-DL.x264", "The Movie"},
        {"Blade_Runner_2049_2160p_HEVC_DTS", "Blade Runner"},
        {"Kurtlar Vadisi TR Dublaj 720p", "Kurtlar Vadisi"},
        {"Alien.1979.REMASTERED.BluRay.AAC", "Alien"},
        {"  Plain   title  ", "Plain title"},
        {"Airport 1975", "Airport"},
        {"Room 101", "Room 101"},         // not a year of the window
        {"Blackout 1899", "Blackout 1899"}, // nor this
        {"Trainspotting", "Trainspotting"}, // "tr" only as a word
        {"Şahsiyet.2018.WEBDL", "Şahsiyet"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanFallbackTitle(QString::fromUtf8(c.name)).toStdString(), c.title) << c.name;
    // The cards of the up-next layer then take the heading's cleaning: no
    // brackets left empty by the year, no release tags.
    EXPECT_EQ(headingTitle(cleanFallbackTitle(QStringLiteral("Return of the Prophecy (2021) [Multi-Sub]"))),
              "Return of the Prophecy");
}

// Panels often name an episode "<series> - S01E10 - <title>": where the name
// is made of the series name and the episode's numbers, the title gives only
// what is its own.
TEST(PlayerPanelTexts, AnEpisodeTitleWithoutTheSeriesNameAndCodeItRepeats) {
    // The prefix "EN: " is part of the series name but is missing from some of the titles below.
    // The first two rows check that the name is recognised both with and without it.
    const QString series = QStringLiteral("EN: The Restless Storm 8");
    // An empty result means the title held nothing beyond the name and the code. Case and the
    // separator (hyphen, colon, en dash or plain space) do not matter, but the name and the code
    // must each end at a word boundary: "S01E10X" and "The Restless Storms" stay whole.
    const struct {
        const char *title;
        const char *own;
    } cases[] = {
        {"The Restless Storm 8 - S01E10 - Machine Rising", "Machine Rising"},
        {"EN: The Restless Storm 8 - S01E10 - Machine Rising", "Machine Rising"},
        {"the restless storm 8: s01e10: Machine Rising", "Machine Rising"},
        {"The Restless Storm 8 S01E10", ""},
        {"S01E10 - Machine Rising", "Machine Rising"},
        {"S1 E10 \u2013 Machine Rising", "Machine Rising"},
        {"1x10 Machine Rising", "Machine Rising"},
        {"24x7 Machine Rising", "24x7 Machine Rising"}, // not this episode's numbers
        {"The Restless Storm 8 Returns", "The Restless Storm 8 Returns"}, // a word of the title
        {"The Restless Storms", "The Restless Storms"},
        {"S01E10X", "S01E10X"},
        {"Machine Rising", "Machine Rising"},
        {"  Machine Rising  ", "Machine Rising"},
    };
    // These numbers decide which code may be removed: "S01E10", "S1 E10" and "1x10" all mean
    // season 1, episode 10, while "24x7" does not and is kept.
    SeriesEpisode e;
    e.season = 1;
    e.episodeNumber = 10;
    for (const auto &c : cases) {
        e.title = QString::fromUtf8(c.title);
        EXPECT_EQ(episodeOwnTitle(series, e).toStdString(), c.own) << c.title;
    }

    // The same cleaning seen through its two users. The heading sets a bullet between code and
    // title; the queue's item name sets the bullet after the series and only a space after the
    // code.
    e.title = QStringLiteral("The Restless Storm 8 - S01E10 - Machine Rising");
    EXPECT_EQ(episodeHeading(series, e), QStringLiteral("S1E10 \u2022 Machine Rising"));
    // The queue stores a copy of the episode, so changing e.title further down does not alter
    // queue.episodes. The later expectation still follows the new title, because itemFor() names
    // the episode it is handed.
    SeriesQueue queue;
    queue.seriesName = series;
    queue.episodes = {e};
    EXPECT_EQ(queue.itemFor(e).name(), series + QStringLiteral(" \u2022 S1E10 Machine Rising"));
    EXPECT_EQ(e.title, QStringLiteral("The Restless Storm 8 - S01E10 - Machine Rising")); // the stored title stays
    // With nothing left of the title, the separator after the code has to go as well: "S1E10",
    // without a trailing bullet or space.
    e.title = QStringLiteral("The Restless Storm 8 - S01E10");
    EXPECT_EQ(episodeHeading(series, e), QStringLiteral("S1E10"));
    EXPECT_EQ(queue.itemFor(e).name(), series + QStringLiteral(" \u2022 S1E10"));
}

namespace {

// The panels' lines in Turkish, which reads as it always did.
class PlayerPanelTextsInTurkish : public test::AppScopeTest {
protected:
    // The base fixture sets up the app scope before the locale provider is used. The change is
    // awaited, so the test body already reads Turkish words such as "eklendi".
    void SetUp() override {
        AppScopeTest::SetUp();
        test::await(localeProvider().setLocale(QStringLiteral("tr")));
    }
};

} // namespace

TEST_F(PlayerPanelTextsInTurkish, EpisodeLines) {
    // POSIX zone strings count hours west of Greenwich as positive, so the minus sign means UTC+3.
    // That turns 22:30 UTC on 5 March into 01:30 on 6 March.
    const test::InZone zone("XYZ-3"); // three hours ahead of UTC
    SeriesEpisode e;
    e.season = 2;
    e.episodeNumber = 5;
    e.title = QStringLiteral("The Long Night");
    EXPECT_EQ(episodeHeading(QStringLiteral("Storm"), e), QStringLiteral("S2E5 \u2022 The Long Night"));

    // Parts that are not known are left out together with their middle dot. QString() is null
    // while QStringLiteral("") is empty but not null; both must count as no release date, or the
    // last row would end in a stray separator. An invalid QDateTime means no added date.
    const struct {
        const char *what;
        QString releaseDate;
        QDateTime addedAt;
        QString meta;
    } cases[] = {
        {"nothing else known", QString(), QDateTime(), QStringLiteral("S2 E5")},
        {"both dates", QStringLiteral("2021-03-04"), QDateTime(QDate(2021, 3, 5), QTime(12, 0), QTimeZone::utc()),
         QStringLiteral("S2 E5 \u00b7 2021-03-04 \u00b7 eklendi 2021-03-05")},
        // 22:30 UTC is already the next day here.
        {"added late in the UTC day", QString(), QDateTime(QDate(2021, 3, 5), QTime(22, 30), QTimeZone::utc()),
         QStringLiteral("S2 E5 \u00b7 eklendi 2021-03-06")},
        {"an empty release date", QStringLiteral(""), QDateTime(), QStringLiteral("S2 E5")},
    };
    for (const auto &c : cases) {
        SeriesEpisode withDates = e;
        withDates.releaseDate = c.releaseDate;
        withDates.addedAt = c.addedAt;
        EXPECT_EQ(episodeMeta(withDates), c.meta) << c.what;
    }
}

// Takes the current time and the end, both in milliseconds, and drops the started minute: 61,000
// ms is 1 and 3,599,999 ms is 59, not 60. An end 10 s in the past gives 0 rather than a negative
// count.
TEST(PlayerPanelTexts, MinutesLeftCountWholeMinutes) {
    EXPECT_EQ(minutesLeft(0, 30'000), 0);
    EXPECT_EQ(minutesLeft(0, 61'000), 1);
    EXPECT_EQ(minutesLeft(0, 3'599'999), 59);
    EXPECT_EQ(minutesLeft(10'000, 0), 0);
}

TEST(PlayerPanelTexts, TheDayListEndsAtTheNextLocalMidnightOnShortAndLongDays) {
    // A zone with daylight saving is needed for the short and the long day. It has to be in force
    // before the table is built, because the lambda below resolves Qt::LocalTime at that moment.
    const test::InZone zone("Europe/Berlin");
    const auto local = [](int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime).toMSecsSinceEpoch();
    };
    const struct {
        const char *what;
        qint64 now;
        qint64 end;
    } cases[] = {
        {"an ordinary day", local(2026, 6, 10, 21, 15), local(2026, 6, 11, 0, 0)},
        // 29 March 2026 has 23 hours; midnight plus 86,400 s would be 01:00.
        {"the day the clocks go forward", local(2026, 3, 29, 0, 30), local(2026, 3, 30, 0, 0)},
        // 25 October 2026 has 25 hours; midnight plus 86,400 s would be 23:00.
        {"the day the clocks go back", local(2026, 10, 25, 23, 30), local(2026, 10, 26, 0, 0)},
        {"a minute before midnight", local(2026, 6, 10, 23, 59), local(2026, 6, 11, 0, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(dayListEndMs(c.now)), QDateTime::fromMSecsSinceEpoch(c.end))
            << c.what;
}
