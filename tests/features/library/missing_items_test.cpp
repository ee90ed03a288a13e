// The user's own rows of titles that a panel leaves out of a refresh: kept,
// left out of every library screen and count while the title is missing,
// shown again once it returns; the removal of the source takes them.
#include "core/db/app_database.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"
#include "features/library/library_grid_view_model.h"
#include "features/library/library_providers.h"
#include "features/library/my_ratings_view_model.h"
#include "features/library/watch_history_view_model.h"
#include "features/library/watchlist_detail_view_model.h"
#include "features/library/watchlists_view_model.h"
#include "features/sources/source_providers.h"

#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"

#include <chrono>

using namespace morvet;
using namespace std::chrono_literals;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// The ids in these answers come back in the content ids of the test: stream 10 of source p1 is
// "p1|10", series 30 is "p1|series:30".
const QByteArray kLive = R"([{"stream_id":10,"name":"Haber","category_id":"1"}])";
const QByteArray kMovies = R"([{"stream_id":20,"name":"Heat","category_id":"2","container_extension":"mkv"},
                              {"stream_id":21,"name":"Alien","category_id":"2"}])";
const QByteArray kSeries = R"([{"series_id":30,"name":"Dark","category_id":"3"}])";

// Sorted, so that a comparison does not depend on the order of the tiles. Duplicates stay, so a
// title shown twice would be noticed.
QStringList namesOf(const LibraryTilesModel &tiles) {
    QStringList names;
    for (const LibraryTile &tile : tiles.tiles())
        names << tile.name;
    names.sort();
    return names;
}

// Reads the first card only, which is enough while the test makes a single watchlist.
int cardCount(WatchlistsViewModel &cards) {
    return cards.cards()->data(cards.cards()->index(0), WatchlistCardsModel::ItemCountRole).toInt();
}

class MissingItemsTest : public morvet::test::LibraryTest {
protected:
    // The panel has all its answers before a test adds the source, so the first load already finds
    // the whole catalogue.
    void SetUp() override {
        LibraryTest::SetUp();
        await(localeProvider().setLocale(QStringLiteral("en")));
        m_panel = std::make_unique<test::FakeXtreamPanel>();
        m_panel->setBody("get_live_categories", R"([{"category_id":"1","category_name":"News"}])");
        m_panel->setBody("get_vod_categories", R"([{"category_id":"2","category_name":"Drama"}])");
        m_panel->setBody("get_series_categories", R"([{"category_id":"3","category_name":"Kids"}])");
        m_panel->setBody("get_live_streams", kLive);
        answerWhole();
    }
    // The reverse of the setup: the scope ends while the panel its source points to still stands,
    // then the panel goes, and the base fixture comes last.
    void TearDown() override {
        AppScope::resetForTesting();
        m_panel.reset();
        LibraryTest::TearDown();
    }
    // Used for the first load and for the recovery. Categories and channels are set once in SetUp
    // and stay the same throughout.
    void answerWhole() {
        m_panel->setBody("get_vod_streams", kMovies);
        m_panel->setBody("get_series", kSeries);
    }
    // A panel's bad moment: its channels come, its movies and series do not.
    void answerShort() {
        // An empty array is a well-formed answer without titles, not a failed request.
        m_panel->setBody("get_vod_streams", "[]");
        m_panel->setBody("get_series", "[]");
    }
    template <class Row>
    size_t rowsOf(const QString &sourceId) {
        // Asks the table itself rather than a provider or view model, so rows that the screens
        // leave out are counted too.
        return await(db().select(eq(&Row::sourceId, sourceId))).size();
    }

    std::unique_ptr<test::FakeXtreamPanel> m_panel;
};

} // namespace

TEST_F(MissingItemsTest, AShortListKeepsTheLibraryRowsAndTheScreensShowThemAgainWhenTheTitlesReturn) {
    const auto source = std::make_shared<XtreamSource>(m_panel->source(QStringLiteral("p1")));
    SourcesNotifier &sources = sourcesProvider();
    await(sources.addSource(source));
    const QString channel = QStringLiteral("p1|10");
    const QString movie = QStringLiteral("p1|20");
    const QString series = QStringLiteral("p1|series:30");
    const QString episode = QStringLiteral("p1|ep-301");
    // One favourite of each kind; the channel is the one that stays visible during the short
    // answer.
    for (const QString &id : {channel, movie, series})
        await(favoritesProvider().toggle("p1", id));
    await(historyProvider().save({.contentId = movie, .duration = 100s, .position = 30s, .sourceId = "p1"}));
    // Gives the two history rows different times.
    clock().advanceMs(1000);
    // The row belongs to an episode, but its parentId is the series, and the screens are expected
    // to show it under the series' name, "Dark".
    await(historyProvider().save(
        {.contentId = episode, .duration = 100s, .position = 40s, .sourceId = "p1", .parentId = series}));
    await(userRatingsProvider().rate({.comment = {}, .contentId = movie, .sourceId = "p1", .score = 8}));
    // The id that create returns ties the two entries below, and the detail view model, to this
    // list.
    const QString list = await(watchlistsProvider().create({.description = {}, .name = QStringLiteral("Later")}));
    await(watchlistsProvider().addItem({.contentId = series, .sourceId = "p1", .watchlistId = list}));
    await(watchlistsProvider().addItem({.contentId = movie, .sourceId = "p1", .watchlistId = list}));

    // The view models are made once and live through every refresh and the removal, so each later
    // change has to reach them while they are open.
    LibraryViewModel favourites;
    ContinueWatchingViewModel continuing;
    WatchHistoryViewModel history;
    MyRatingsViewModel ratings;
    WatchlistsViewModel cards;
    WatchlistDetailViewModel detail;
    detail.setWatchlistId(list);

    // The compiler-made comparison covers every member, so one wait asks that all screens be right
    // at the same moment. The count starts at -1, a value that none of the expected states has.
    struct Shown {
        QStringList favourites, continuing, history, ratings, listItems;
        int listCount = -1;
        bool operator==(const Shown &) const = default;
    };
    // Reads the models anew at each call, as waitUntil needs while it polls.
    auto shown = [&] {
        return Shown{namesOf(*favourites.tiles()), namesOf(*continuing.tiles()), namesOf(*history.tiles()),
                     namesOf(*ratings.tiles()),    namesOf(*detail.tiles()),     cardCount(cards)};
    };
    // The order is favourites, continue watching, history, ratings, list entries, list count.
    // "Heat" at 30 of 100 s and the episode at 40 of 100 s are both unfinished, so they appear in
    // the second and the third. "Alien" has no mark and appears nowhere.
    const Shown whole{{"Dark", "Haber", "Heat"}, {"Dark", "Heat"}, {"Dark", "Heat"}, {"Heat"}, {"Dark", "Heat"}, 2};
    // Only the channel is left, because the panel still delivers its live streams.
    const Shown without{{"Haber"}, {}, {}, {}, {}, 0};
    // The full state has to be reached first: otherwise screens that have not loaded yet could
    // pass for screens that hide the missing titles.
    ASSERT_TRUE(waitUntil([&] { return shown() == whole; }));

    // The short answer: every row stays in its table, and no screen shows
    // or counts the missing titles (nor an empty placeholder for them).
    answerShort();
    await(sources.refreshSource(source));
    ASSERT_TRUE(waitUntil([&] { return shown() == without; }));
    // Two history rows and one rating are still stored at this point, so "empty" has to follow
    // from what is shown and not from the tables.
    EXPECT_TRUE(history.empty());
    EXPECT_TRUE(ratings.empty());
    EXPECT_TRUE(continuing.empty());
    // The same counts as were written above: three favourites, two history rows, one rating and
    // two list entries.
    EXPECT_EQ(rowsOf<Favorite>("p1"), 3u);
    EXPECT_EQ(rowsOf<WatchHistoryData>("p1"), 2u);
    EXPECT_EQ(rowsOf<UserRatingRow>("p1"), 1u);
    EXPECT_EQ(rowsOf<WatchlistItem>("p1"), 2u);
    // The provider still knows the missing film as a favourite; it is left out only on the way to
    // the screen.
    EXPECT_TRUE(favoritesProvider().state().valueOrNull()->contains(movie));

    // A second short answer changes nothing; the recovered panel brings
    // every title back with its marks and its resume point.
    await(sources.refreshSource(source));
    // The full answers must be in place before the refresh that is to read them.
    answerWhole();
    await(sources.refreshSource(source));
    ASSERT_TRUE(waitUntil([&] { return shown() == whole; }));
    // The 30 s were saved before both short answers and not written since, so they show that the
    // old row survived.
    const std::optional<HistoryEntry> resume = await(historyProvider().getEntry("p1", movie));
    ASSERT_TRUE(resume.has_value());
    EXPECT_EQ(resume->position, HistoryEntry::Duration(30s));

    // Removing the source takes all of them, ratings and watchlist entries
    // included; the list itself stays.
    await(sources.removeSource("p1"));
    // Differs from the short answer's state in the first list only: now the channel goes as well,
    // since its source is gone.
    const Shown none{{}, {}, {}, {}, {}, 0};
    ASSERT_TRUE(waitUntil([&] { return shown() == none; }));
    EXPECT_EQ(rowsOf<Favorite>("p1"), 0u);
    EXPECT_EQ(rowsOf<WatchHistoryData>("p1"), 0u);
    EXPECT_EQ(rowsOf<UserRatingRow>("p1"), 0u);
    EXPECT_EQ(rowsOf<WatchlistItem>("p1"), 0u);
    EXPECT_TRUE(await(userRatingsProvider().future()).isEmpty());
    // The watchlist is not tied to a source as its entries are, so one list remains, with a count
    // of 0.
    EXPECT_EQ(await(watchlistsProvider().future()).size(), 1);
}
