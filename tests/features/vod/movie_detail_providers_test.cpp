/*
 * Movie details are run here from end to end against local fakes: a panel that serves the details
 * and a TMDB server that serves the titles. The detail provider looks in the stored details first,
 * asks the panel only when nothing is kept there, and stores what it gets. The titles provider
 * builds on that detail, asks TMDB and writes back only titles that differ. Both meet in the
 * source repository, so the tests check the stored rows and the fakes' request counts as well as
 * the returned values. The last test puts the page's view model on top, with watch history and a
 * router.
 */
#include "features/vod/movie_detail_providers.h"

#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "features/library/library_providers.h"
#include "features/vod/movie_detail_view_model.h"
#include "shared/detail_tag_model.h"
#include "shared/player_location.h"

#include "core/config/app_paths.h"
#include "features/sources/source_providers.h"

#include "support/fake_tmdb.h"
#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"
#include "support/test_http_server.h"

#include <QJsonDocument>
#include <QPointer>
#include <QJsonObject>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;
using namespace std::chrono_literals;

namespace {

const QString kKey = QStringLiteral("tmdb-detail-key");

class MovieDetailProvidersTest : public morvet::test::LibraryTest {
protected:
    // The fake gets the same key that SetUp stores as the tmdb_api_key secret, so both sides of a
    // request agree on it.
    MovieDetailProvidersTest() : tmdb(kKey) {}

    void SetUp() override {
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked for here before the rest of the set-up goes on.
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        // Both TMDB addresses lead to the fake, so neither lookups nor images leave the machine.
        // The file is written before a test touches a TMDB provider.
        const QJsonObject settings{{"locale", "en"}, {"tmdb_api_base", tmdb.baseUrl()}, {"tmdb_image_base", tmdb.baseUrl()}};
        writeFile(AppPaths::userSettingsFile(), QJsonDocument(settings).toJson());
        await(secrets().write(QStringLiteral("tmdb_api_key"), kKey));
        await(sourcesProvider().addSource(std::make_shared<XtreamSource>(panel.source("p"))));
    }

    // The stored list reloads counted from now on.
    int *countMapReloads() {
        // The first load is started and waited for before the signal is connected, so only later
        // reloads count. A change counts only while the state is loading, which leaves out the
        // change that brings the data.
        AsyncProvider<DetailsById> &details = cachedDetailsMapProvider();
        details.state();
        EXPECT_TRUE(waitUntil([&] { return details.state().hasData(); }));
        // The connection and the fixture both hold the counter. The raw pointer given back is good
        // while either does, so a signal late in a test still has a number to add to.
        auto reloads = std::make_shared<int>(0);
        m_reloads = reloads;
        QObject::connect(&details, &ProviderBase::changed, &details, [reloads, &details] {
            if (details.state().isLoading())
                ++*reloads;
        });
        return reloads.get();
    }

    static std::optional<MediaDetail> detailOf(const MovieDetailArgs &args) {
        // The provider stays in a local variable for the whole wait, since a provider nobody holds
        // is deleted, as the test of the closed page shows.
        const MovieDetailProviderPtr provider = movieDetailProvider(args);
        return await(provider->future());
    }

    // The id 603 in the search result leads to the second reply, so the two must change together.
    // The titles come from the second reply, not from the "Movie One" of the search.
    void answerTmdb(const QString &title, const QString &original) {
        tmdb.setReply("/3/search/movie", R"({"results":[{"id":603,"title":"Movie One","release_date":"1999-03-31"}]})");
        tmdb.setReply("/3/movie/603", QJsonDocument(QJsonObject{{"title", title},
                                                                {"original_title", original},
                                                                {"overview", "Neo wakes up."}})
                                          .toJson(QJsonDocument::Compact));
    }

    test::FakeXtreamPanel panel;
    test::FakeTmdb tmdb;
    std::shared_ptr<int> m_reloads;
};

TEST_F(MovieDetailProvidersTest, ACachedDetailIsServedWithoutAskingThePanel) {
    const MediaItem movie = *await(sourceRepository().cachedItem("p|201"));
    MediaDetail stored;
    stored.plot = QStringLiteral("Kept plot");
    stored.keywords = {QStringLiteral("kept")};
    // Stored before counting begins, so this write cannot be taken for a reload caused by reading
    // the detail.
    await(sourceRepository().putDetail(movie, stored));
    int *reloads = countMapReloads();

    const std::optional<MediaDetail> detail = detailOf({"p", "201"});
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->plot, "Kept plot");
    EXPECT_EQ(detail->keywords, QStringList({"kept"}));
    EXPECT_EQ(panel.requestCount("get_vod_info"), 0);
    EXPECT_EQ(*reloads, 0);
}

TEST_F(MovieDetailProvidersTest, APanelDetailIsStoredOnceAndAnnounced) {
    // An empty detail (no cast, director or genre) is stored all the same.
    panel.setVodInfo("202", R"({"info":{"plot":""},"movie_data":{"stream_id":202}})");
    // Nothing is stored yet for either movie, so each of the two first reads below must add
    // exactly one reload.
    int *reloads = countMapReloads();

    const std::optional<MediaDetail> first = detailOf({"p", "201"});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->plot, "Neo wakes up.");
    ASSERT_TRUE(await(sourceRepository().cachedDetail("p|201")));
    // The reload follows the store on the event loop, so it is waited for instead of read at once.
    EXPECT_TRUE(waitUntil([&] { return *reloads == 1; }));

    const std::optional<MediaDetail> bare = detailOf({"p", "202"});
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->cast.isEmpty() && bare->directors.isEmpty() && bare->genres.isEmpty());
    EXPECT_TRUE(await(sourceRepository().cachedDetail("p|202")));
    EXPECT_TRUE(waitUntil([&] { return *reloads == 2; }));
    EXPECT_EQ(panel.requestCount("get_vod_info"), 2);

    // Computed again (a manual match changed), the cached one is served.
    const MovieDetailProviderPtr held = movieDetailProvider({"p", "201"});
    // Holding the provider keeps the same object across the invalidation, so the next future is a
    // second computation and not a first build.
    await(held->future());
    invalidateMovieDetails();
    EXPECT_EQ(await(held->future())->plot, "Neo wakes up.");
    EXPECT_EQ(panel.requestCount("get_vod_info"), 2);
}

TEST_F(MovieDetailProvidersTest, MissingItemsSourcesAndPlaylistMoviesYieldNone) {
    test::TestHttpServer files;
    files.setFallback([](const test::TestRequest &) {
        return test::TestResponse::text("#EXTM3U\n#EXTINF:-1 group-title=\"Films\",Local Film\nhttp://cdn.example/movie/local.mp4\n");
    });
    await(sourcesProvider().addSource(std::make_shared<M3uSource>("m", "List", QDateTime::currentDateTimeUtc(),
                                                                  files.baseUrl() + "/list.m3u")));
    const MediaItemList playlist = await(sourceRepository().cachedItems(MediaKind::Movie));
    QString localId;
    // The playlist gives no stream id of its own, so the id is looked up by the source the item
    // belongs to.
    for (const MediaItem &item : playlist) {
        if (item.sourceId() == "m")
            localId = item.streamId();
    }
    ASSERT_FALSE(localId.isEmpty());

    // Three different reasons for no detail: an id the source does not have, a source that does
    // not exist, and a playlist movie. The counts below show that none of them reaches the panel
    // or leaves a row behind.
    EXPECT_FALSE(detailOf({"p", "999"}));
    EXPECT_FALSE(detailOf({"gone", "201"}));
    EXPECT_FALSE(detailOf({"m", localId}));
    EXPECT_EQ(panel.requestCount("get_vod_info"), 0);
    EXPECT_TRUE(await(sourceRepository().allDetailsById()).isEmpty());
}

TEST_F(MovieDetailProvidersTest, TheTitlesSkipRules) {
    MediaDetail cached;
    cached.originalTitle = QStringLiteral("The Matrix");
    cached.localizedTitle = QStringLiteral("Matrix");
    cached.keywords = {QStringLiteral("hacker")};
    cached.externalId = QStringLiteral("603");
    struct Case {
        const char *name;
        std::optional<MediaDetail> cached;
        QString original;
        QString title;
        bool writes;
    } cases[] = {
        {"the same titles after trimming", cached, "  The Matrix ", "Matrix\n", false},
        {"both TMDB titles blank", cached, "  ", QString(), false},
        {"nothing cached", std::nullopt, "The Matrix", "Matrix Reloaded", false},
        {"a new localised title", cached, "The Matrix", " Matriks ", true},
        {"a blank original beside a title", cached, " ", "Matriks", true},
    };
    // Titles are trimmed before they are compared, so "  The Matrix " equals the cached "The
    // Matrix" and nothing is written, while " Matriks " becomes "Matriks", differs from "Matrix"
    // and is written.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<MediaDetail> titled = detailWithTmdbTitles(c.cached, c.original, c.title);
        ASSERT_EQ(titled.has_value(), c.writes);
        if (!titled)
            continue;
        EXPECT_EQ(titled->originalTitle, c.original.trimmed());
        EXPECT_EQ(titled->localizedTitle, c.title.trimmed());
        // The keywords and the external id must come through from the cached detail, since the
        // result replaces the whole stored detail.
        EXPECT_EQ(titled->keywords, cached.keywords);
        EXPECT_EQ(titled->externalId, cached.externalId);
    }
    // A blank title is stored as an empty text, a missing one as none.
    EXPECT_FALSE(detailWithTmdbTitles(cached, " ", "Matriks")->originalTitle.isNull());
    EXPECT_TRUE(detailWithTmdbTitles(cached, QString(), "Matriks")->originalTitle.isNull());
}

TEST_F(MovieDetailProvidersTest, PersistingWritesOnlyTheTwoTitlesOfAFreshPanelDetail) {
    // The spaces around the localised title show that the trimmed text is what gets stored.
    answerTmdb(QStringLiteral(" Matrix "), QStringLiteral("The Matrix"));
    const PersistTitlesProviderPtr persist = persistTmdbTitlesProvider({"p", "201"});
    EXPECT_TRUE(await(persist->future()));

    const std::optional<MediaDetail> stored = await(sourceRepository().cachedDetail("p|201"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->originalTitle, "The Matrix");
    EXPECT_EQ(stored->localizedTitle, "Matrix");
    EXPECT_EQ(stored->plot, "Neo wakes up.");
    // The TMDB reply has no cast, so these names show that the panel's fields outlive the title
    // write.
    EXPECT_EQ(stored->cast, QStringList({"Keanu Reeves", "Carrie-Anne Moss"}));

    // Once written, the same titles write nothing.
    persist->invalidate();
    // False means nothing was written, not that the build failed: the stored titles now equal the
    // ones TMDB gives.
    EXPECT_FALSE(await(persist->future()));
}

TEST_F(MovieDetailProvidersTest, PersistingWithoutATmdbMatchWritesNothing) {
    tmdb.setReply("/3/search/movie", R"({"results":[]})");
    const PersistTitlesProviderPtr persist = persistTmdbTitlesProvider({"p", "201"});
    EXPECT_FALSE(await(persist->future()));
    const std::optional<MediaDetail> stored = await(sourceRepository().cachedDetail("p|201"));
    ASSERT_TRUE(stored); // the panel's detail, cached by the wait on it
    EXPECT_TRUE(stored->originalTitle.isEmpty());
    EXPECT_TRUE(stored->localizedTitle.isEmpty());
}

TEST_F(MovieDetailProvidersTest, APageClosedBeforeThePanelAnsweredEndsItsTitlesThere) {
    // Back on a first visit: the titles' provider goes with the page while
    // it waits for the panel's detail. The detail is still stored when it
    // comes; the titles' build ends there and asks TMDB for nothing.
    answerTmdb(QStringLiteral("Matrix"), QStringLiteral("The Matrix"));
    // The delay leaves time to drop the titles' provider while the panel's request is still open.
    panel.setSlowDelayMs(300);
    panel.setFault(test::FakeXtreamPanel::Fault::Slow, "get_vod_info");
    // Taken before the build starts, so any TMDB request made by it would show as a difference.
    const int tmdbBefore = tmdb.requestCount();
    PersistTitlesProviderPtr persist = persistTmdbTitlesProvider({"p", "201"});
    persist->ensureBuilt();
    // Waiting until the panel has the request makes sure the build has got as far as its wait on
    // the detail. Dropped sooner, it would not test that point.
    ASSERT_TRUE(waitUntil([&] { return panel.requestCount("get_vod_info") == 1; }));
    // A QPointer does not keep the provider alive and turns null when it is deleted, which proves
    // the deletion below.
    QPointer<AsyncProvider<bool>> watched(persist.get());
    persist.reset();
    test::drainEvents(); // the provider is deleted now, before the panel answers
    ASSERT_FALSE(watched);

    ASSERT_TRUE(detailOf({"p", "201"})); // the same provider, held by the titles' wait
    test::drainEvents();
    EXPECT_EQ(tmdb.requestCount(), tmdbBefore);
    const std::optional<MediaDetail> stored = await(sourceRepository().cachedDetail("p|201"));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->originalTitle.isEmpty());
}

TEST_F(MovieDetailProvidersTest, ThePageResumesFromTheHistoryAndLeadsOnFromItsTags) {
    answerTmdb(QStringLiteral("Matrix"), QStringLiteral("The Matrix"));
    HistorySaveArgs save;
    save.contentId = "p|201";
    save.sourceId = "p";
    // Eleven of 22 seconds: the resume label shows 00:11 and play starts at 11'000 ms.
    save.position = 11s;
    save.duration = 22s;
    await(historyProvider().save(save));

    ManualClock clock(1'000'000);
    NavThrottle throttle(clock);
    Router router(throttle);
    MovieDetailViewModel vm;
    vm.setRouter(&router);
    vm.setSourceId("p");
    vm.setStreamId("201");
    // The three conditions must hold together: the checks below need the TMDB title and the loaded
    // detail, not just a movie found in the catalogue.
    ASSERT_TRUE(waitUntil([&] { return vm.status() == "ready" && vm.title() == "Matrix" && !vm.detailLoading(); }));
    EXPECT_EQ(vm.originalTitle(), "The Matrix");
    EXPECT_EQ(vm.yearText(), "2019"); // the catalogue's year first
    EXPECT_EQ(vm.cast()->count(), 2);
    EXPECT_TRUE(vm.canResume());
    EXPECT_EQ(vm.playLabel(), "Resume \u2022 00:11");

    vm.play();
    ASSERT_EQ(router.stack().size(), 2);
    PlayerLocation args = router.stack().last().extra.value<PlayerLocation>();
    EXPECT_EQ(args.item.id(), "p|201");
    EXPECT_EQ(args.startMs, 11'000);
    EXPECT_FALSE(args.isLive);
    router.pop();
    // Without these 400 ms on the manual clock, the next open would count as a second tap and be
    // dropped.
    clock.advanceMs(400);
    vm.startOver();
    args = router.stack().last().extra.value<PlayerLocation>();
    EXPECT_EQ(args.startMs, 0);
    router.pop();
    clock.advanceMs(400);
    vm.genres()->open(0);
    // The tag page gets the current movie as an exclusion, and the bar in its id is
    // percent-encoded to %7C.
    EXPECT_EQ(router.stack().last().location, "/tag/genre/Action?exclude=p%7C201");

    // A movie that is not in the catalogue says so.
    MovieDetailViewModel missing;
    missing.setSourceId("p");
    missing.setStreamId("404");
    ASSERT_TRUE(waitUntil([&] { return missing.status() == "missing"; }));
    EXPECT_FALSE(missing.errorText().isEmpty());
}

} // namespace
