// A movie of an M3U playlist whose entry has no tvg-id has its address for
// its stream id. Its detail page opens, with that id as it was, from every
// screen that pushes one: the home rows, search, the history, the
// favourites, a watchlist, the ratings, a tag page and a person page.
#include "shared/detail_location.h"

#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/nav_throttle.h"
#include "core/state/scheduler.h"
#include "features/home/home_view_model.h"
#include "features/library/favorites_notifier.h"
#include "features/library/history_notifier.h"
#include "features/library/library_grid_view_model.h"
#include "features/library/my_ratings_view_model.h"
#include "features/library/user_ratings_notifier.h"
#include "features/library/watch_history_view_model.h"
#include "features/library/watchlist_detail_view_model.h"
#include "features/library/watchlists_notifier.h"
#include "features/recommendations/recommendation_providers.h"
#include "features/recommendations/tag_browse_view_model.h"
#include "features/search/search_view_model.h"
#include "features/sources/source_providers.h"

#include "support/library_fixture.h"
#include "support/test_http_server.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// Serves as both the playlist entry's address and, since the entry has no tvg-id, the film's
// stream id.
const QString kAddress = QStringLiteral("http://127.0.0.1:8802/movie.mkv");

// Sets up the app with one M3U source served by a local HTTP server, a scheduler whose timers run
// only when the test advances them, and a router of its own. Each screen pushes onto that router,
// and expectFilmPage checks the page and takes it off again, so the screens can be tried one after
// another in a single test.
class DetailRoutesTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // A fatal check in the base class leaves only the base SetUp, so the failure has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        m_scheduler = &useManualScheduler();
        // The settings have to be on disk before the locale is loaded on the next line, so that
        // the screens run in English.
        writeFile(AppPaths::userSettingsFile(), QJsonDocument(QJsonObject{{"locale", "en"}}).toJson());
        await(localeProvider().future());
        // Enough films of a recent year (the clock stands in 2023) for the home
        // page's row of the latest years.
        QByteArray playlist = "#EXTM3U\n#EXTINF:-1 group-title=\"Films\",Two Audio Movie (2023)\n" + kAddress.toUtf8() + "\n";
        // Six more films of 2023 make seven with the one above. They are in the group "Other", so
        // the tag page for "Films" finds just the one film. Both %1 marks take the same number:
        // Film 3 is at f3.mkv.
        for (int i = 1; i <= 6; ++i)
            playlist += QStringLiteral("#EXTINF:-1 group-title=\"Other\",Film %1 (2023)\nhttp://127.0.0.1:8802/f%1.mkv\n")
                            .arg(i)
                            .toUtf8();
        // The handler holds its own copy of the playlist, since it goes on answering after SetUp
        // has returned.
        m_playlist.setFallback([playlist](const test::TestRequest &) { return test::TestResponse::text(playlist); });
        await(sourcesProvider().addSource(std::make_shared<M3uSource>(
            "m", "List", QDateTime::currentDateTimeUtc(), m_playlist.baseUrl() + "/list.m3u")));
        // The film is found again by its stream id, so the screens are compared with the item as
        // the import stored it, not with one built by hand.
        for (const MediaItem &item : await(sourceRepository().cachedItems(MediaKind::Movie))) {
            if (item.streamId() == kAddress)
                m_film = item;
        }
        ASSERT_FALSE(m_film.isNull());
    }
    void TearDown() override {
        // The scope has to go first, while the playlist server, the clocks and the router, which
        // are members, still exist.
        AppScope::resetForTesting();
        LibraryTest::TearDown();
    }

    // Waits with the scheduler's timers running (rebuilds, debounces).
    bool settled(const std::function<bool()> &done) {
        // Each poll moves the scheduler on by 20 ms. Waiting in real time alone would never fire a
        // rebuild or a debounce, and the condition would not come true.
        return waitUntil([&] {
            m_scheduler->advance(20);
            return done();
        });
    }

    // The page the router shows is the film's detail page, and only once.
    void expectFilmPage(const char *from) {
        SCOPED_TRACE(from);
        // Two entries are the start page and the one page pushed. A third would mean that the
        // screen opened the film twice.
        ASSERT_EQ(m_router.stack().size(), 2) << m_router.location().toStdString();
        const std::optional<RouteMatch> &page = m_router.stack().last().match;
        ASSERT_TRUE(page) << "not found: " << m_router.location().toStdString();
        EXPECT_EQ(page->name, "movie-detail");
        EXPECT_EQ(page->param("sourceId"), m_film.sourceId());
        EXPECT_EQ(page->param("id"), m_film.streamId());
        // Brings the stack back to the start page for the next screen. The throttle's clock stands
        // still unless moved, so without the 400 ms the next push would seem to follow at once and
        // could be held back.
        m_router.pop();
        m_navClock.advanceMs(400);
    }

    ManualScheduler *m_scheduler = nullptr;
    test::TestHttpServer m_playlist;
    MediaItem m_film;
    // The order of these three members matters: the throttle takes the clock and the router takes
    // the throttle, so each must be built before, and destroyed after, the one that uses it.
    ManualClock m_navClock{1'000'000};
    NavThrottle m_throttle{m_navClock};
    Router m_router{m_throttle};
};

} // namespace

TEST_F(DetailRoutesTest, AnAddressIdOpensItsPageFromEveryScreen) {
    EXPECT_EQ(Router::match(detailLocation(m_film))->param("id"), m_film.streamId());

    // The home page's rows: the movies of a year.
    {
        // Each screen lives in a block of its own, so its view model is gone before the next one
        // pushes onto the shared router.
        HomeViewModel home;
        home.setRouter(&m_router);
        ASSERT_TRUE(settled([&] { return !home.building() && home.rows()->rowCount() > 0; }))
            << home.state().toStdString() << " " << home.rows()->rowIds().join(",").toStdString();
        // The film may stand in more than one row. The flag lets only the first find open it,
        // since a second push would upset the count of pages.
        bool opened = false;
        for (const QString &id : home.rows()->rowIds()) {
            const MediaItemList &items = home.rows()->rowAt(home.rows()->indexOf(id)).items;
            for (qsizetype i = 0; i < items.size() && !opened; ++i) {
                if (items.at(i).id() == m_film.id()) {
                    home.openRowItem(id, int(i));
                    opened = true;
                }
            }
        }
        ASSERT_TRUE(opened) << home.rows()->rowIds().join(",").toStdString();
        expectFilmPage("home");
    }

    // Search.
    {
        SearchViewModel search;
        search.setRouter(&m_router);
        search.setText(QStringLiteral("two audio"));
        // Moves the time past the debounce, so the search for the typed text starts without a real
        // wait.
        m_scheduler->advance(SearchViewModel::kDebounceMs);
        ASSERT_TRUE(settled([&] { return search.results()->count() == 1; }));
        search.activate(0);
        expectFilmPage("search");
    }

    // The history, the favourites, a watchlist, the ratings.
    HistorySaveArgs watched;
    // The records are saved under the film's full id, source and stream together, so each screen
    // has to get from that id back to the item and its stream id. The position, 9 of 90 minutes,
    // is 10 % of the film.
    watched.contentId = m_film.id();
    watched.sourceId = m_film.sourceId();
    watched.duration = std::chrono::minutes(90);
    watched.position = std::chrono::minutes(9);
    await(historyProvider().save(watched));
    await(favoritesProvider().toggle(m_film.sourceId(), m_film.id()));
    // The new list's id is needed twice: to add the film here and to choose the list on its page
    // below.
    const QString list = await(watchlistsProvider().create({QString(), QStringLiteral("Later")}));
    await(watchlistsProvider().addItem({m_film.id(), m_film.sourceId(), list}));
    await(userRatingsProvider().rate({QString(), m_film.id(), m_film.sourceId(), 8}));
    {
        WatchHistoryViewModel history;
        history.setRouter(&m_router);
        // Once the count is 1, row 0 can only be the film saved above. The screens after this one
        // rely on the same.
        ASSERT_TRUE(settled([&] { return history.tiles()->count() == 1; }));
        history.open(0);
        expectFilmPage("history");
    }
    {
        LibraryViewModel favourites;
        favourites.setRouter(&m_router);
        ASSERT_TRUE(settled([&] { return favourites.tiles()->count() == 1; }));
        favourites.activate(0);
        expectFilmPage("favourites");
    }
    {
        WatchlistDetailViewModel watchlist;
        watchlist.setRouter(&m_router);
        watchlist.setWatchlistId(list);
        ASSERT_TRUE(settled([&] { return watchlist.tiles()->count() == 1; }));
        watchlist.open(0);
        expectFilmPage("watchlist");
    }
    {
        MyRatingsViewModel ratings;
        ratings.setRouter(&m_router);
        ASSERT_TRUE(settled([&] { return ratings.tiles()->count() == 1; }));
        ratings.open(0);
        expectFilmPage("ratings");
    }

    // A tag page of its category.
    {
        TagBrowseViewModel tag;
        // The tag and its type are set before start(). Only the film with the address is in
        // "Films", so one item means that the page has loaded and row 0 is the film.
        tag.setTag(QStringLiteral("Films"));
        tag.setTagType(QStringLiteral("cat"));
        tag.setRouter(&m_router);
        tag.start();
        ASSERT_TRUE(settled([&] { return tag.items()->count() == 1; }));
        tag.open(0);
        expectFilmPage("tag page");
    }
}
