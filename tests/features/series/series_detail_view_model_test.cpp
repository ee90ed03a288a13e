#include "features/series/series_detail_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "features/library/library_providers.h"
#include "features/sources/source_providers.h"
#include "features/tmdb/tmdb_providers.h"
#include "shared/episode_names.h"
#include "shared/player_location.h"

#include "core/config/app_paths.h"

#include "support/fake_tmdb.h"
#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>

using namespace morvet;
using namespace std::chrono_literals;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

SeriesEpisode episode(int season, int number, const QString &id) {
    SeriesEpisode e;
    e.id = id;
    e.season = season;
    e.episodeNumber = number;
    e.title = QStringLiteral("Episode %1").arg(number);
    e.streamUrl = QStringLiteral("http://panel.example/series/") + id + QStringLiteral(".mp4");
    return e;
}

HistoryEntry watched(const QString &episodeId, double progress, qint64 atSecs, const QString &sourceId = "s") {
    HistoryEntry e;
    e.contentId = QStringLiteral("s|ep-") + episodeId;
    e.sourceId = sourceId;
    e.duration = 1000s;
    e.position = std::chrono::milliseconds(qint64(progress * 1'000'000));
    e.lastWatchedAt = QDateTime::fromSecsSinceEpoch(atSecs, Qt::UTC);
    return e;
}

// Season 2 listed before season 1, episodes out of order.
SeriesDetail twoSeasons() {
    SeriesDetail d;
    d.episodes = {episode(2, 1, "21"), episode(1, 2, "12"), episode(1, 1, "11"), episode(2, 2, "22")};
    return d;
}

TEST(SeriesPlay, TheQueueRunsThroughEverySeasonInOrder) {
    QStringList ids;
    for (const SeriesEpisode &e : seriesQueueList(twoSeasons()))
        ids.append(e.id);
    EXPECT_EQ(ids, QStringList({"11", "12", "21", "22"}));
}

TEST(SeriesPlay, WhatThePlayButtonStarts) {
    using Kind = SeriesPlayPlan::Kind;
    const QList<SeriesEpisode> queue = seriesQueueList(twoSeasons());
    struct Case {
        const char *name;
        QList<HistoryEntry> history;
        Kind kind;
        int index;
        qint64 startMs;
    } cases[] = {
        {"nothing watched", {}, Kind::First, 0, 0},
        {"finished at 0.95: the next one from the start", {watched("11", 0.95, 100)}, Kind::Next, 1, 0},
        {"at 0.949: resumed", {watched("11", 0.949, 100)}, Kind::Resume, 0, 949'000},
        {"the next one crosses into season 2", {watched("12", 0.99, 100)}, Kind::Next, 2, 0},
        {"the last episode is resumed even when finished", {watched("22", 1.0, 100)}, Kind::Resume, 3, 1'000'000},
        {"the latest watched wins", {watched("11", 0.5, 100), watched("21", 0.2, 300), watched("12", 0.3, 200)},
         Kind::Resume, 2, 200'000},
        {"equal times: the earlier in the queue", {watched("21", 0.4, 100), watched("12", 0.3, 100)}, Kind::Resume,
         1, 300'000},
        {"another source's history is ignored", {watched("11", 0.5, 100, "other")}, Kind::First, 0, 0},
        {"only the newest entry of an episode counts", {watched("11", 0.2, 100), watched("11", 0.99, 500)},
         Kind::Resume, 0, 200'000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SeriesPlayPlan plan = seriesPlayPlan(queue, c.history, "s");
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.index, c.index);
        EXPECT_EQ(plan.startMs, c.startMs);
    }
    EXPECT_EQ(seriesPlayPlan({}, {watched("11", 0.5, 100)}, "s").kind, Kind::First);
}

namespace {

// The episodes' lines in Turkish, which read as they always did.
class EpisodeRowTexts : public morvet::test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        await(localeProvider().setLocale(QStringLiteral("tr")));
    }
};

} // namespace

TEST_F(EpisodeRowTexts, EpisodeRowsFallBackOnTmdbAndTheSeriesArtwork) {
    MediaItem::Fields f;
    f.sourceId = "s";
    f.streamId = "1";
    f.name = "Show";
    f.backdropUrl = "http://panel.example/back.jpg";
    f.kind = MediaKind::Series;
    const MediaItem series(f);

    SeriesEpisode bare = episode(1, 3, "13");
    bare.title = "  ";
    const TmdbEpisode tmdb{"Der Anfang", "Overview", "http://img.example/still.jpg", "2021-02-03"};
    const SeriesEpisodeModel::Row fromTmdb = episodeRow(bare, tmdb, series, 2);
    EXPECT_EQ(fromTmdb.title, "Der Anfang");
    EXPECT_EQ(fromTmdb.plot, "Overview");
    EXPECT_EQ(fromTmdb.thumb, "http://img.example/still.jpg");
    EXPECT_EQ(fromTmdb.meta, QString::fromUtf8("Yayın: 2021-02-03"));
    EXPECT_EQ(fromTmdb.queueIndex, 2);

    const SeriesEpisodeModel::Row plain = episodeRow(bare, std::nullopt, series, 0);
    EXPECT_EQ(plain.thumb, "http://panel.example/back.jpg");
    EXPECT_EQ(plain.meta, "");

    SeriesEpisode dated = episode(1, 4, "14");
    dated.releaseDate = " 2020-01-01 ";
    dated.addedAt = QDateTime(QDate(2020, 1, 5), QTime(12, 0));
    EXPECT_EQ(episodeRow(dated, tmdb, series, 0).meta, QString::fromUtf8("Yayın: 2020-01-01 · Eklendi: 2020-01-05"));
}

class SeriesPageTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        await(sourcesProvider().addSource(std::make_shared<XtreamSource>(panel.source("p"))));
    }
    test::FakeXtreamPanel panel;
};

TEST_F(SeriesPageTest, PlayingHandsTheWholeQueueToThePlayer) {
    ManualClock clock(1'000'000);
    NavThrottle throttle(clock);
    Router router(throttle);
    SeriesDetailViewModel vm;
    vm.setRouter(&router);
    vm.setSourceId("p");
    vm.setSeriesId("301");
    ASSERT_TRUE(waitUntil([&] { return vm.status() == "ready"; }));
    ASSERT_TRUE(waitUntil([&] { return historyProvider().state().hasData(); }));

    // Seasons 1 and 2 (and the panel's "S1", read as season 0).
    EXPECT_EQ(vm.seasonLabels().size(), 3);
    EXPECT_EQ(vm.currentSeason(), 0);
    vm.selectSeason(1);
    EXPECT_EQ(vm.currentSeason(), 1);
    ASSERT_EQ(vm.episodes()->count(), 2);
    EXPECT_EQ(vm.episodes()->rows().first().number, 1);
    EXPECT_TRUE(vm.canPlay());
    EXPECT_FALSE(vm.canStartOver());

    vm.play();
    ASSERT_EQ(router.stack().size(), 2);
    const PlayerLocation args = router.stack().last().extra.value<PlayerLocation>();
    ASSERT_TRUE(args.series);
    EXPECT_EQ(args.series->episodes, vm.queue());
    EXPECT_EQ(args.series->index, 0);
    EXPECT_EQ(args.series->seriesStreamId, "301");
    EXPECT_EQ(args.item.id(), episodeContentId(args.series->sourceId, vm.queue().first()));
    EXPECT_EQ(args.startMs, 0);
    EXPECT_FALSE(args.isLive);

    // An episode tile starts where that episode was left.
    const SeriesEpisode second = vm.queue().at(2);
    HistorySaveArgs save;
    save.contentId = episodeContentId(args.series->sourceId, second);
    save.sourceId = "p";
    save.position = 90s;
    save.duration = 1000s;
    await(historyProvider().save(save));
    router.pop();
    clock.advanceMs(1000);
    vm.episodes()->play(1);
    ASSERT_TRUE(waitUntil([&] { return router.stack().size() == 2; }));
    const PlayerLocation tile = router.stack().last().extra.value<PlayerLocation>();
    EXPECT_EQ(tile.startMs, 90'000);
    EXPECT_EQ(tile.series->index, 2);
    // The name carries the code once, with what is the episode's own title.
    const QString own = episodeOwnTitle(tile.series->seriesName, second);
    EXPECT_TRUE(tile.item.name().endsWith(episodeLabel(second) + (own.isEmpty() ? QString() : " " + own)))
        << tile.item.name().toStdString();
    EXPECT_EQ(tile.item.name().count(episodeLabel(second)), 1) << tile.item.name().toStdString();
}

// A second page of a series while the first is still open further down the
// stack (series, a cast member's page, the series again) shows at once what
// the first shows: the series and its similar titles, read from what the
// providers the first one holds have already.
TEST_F(SeriesPageTest, ASecondPageOfTheSameSeriesShowsWhatTheFirstHolds) {
    SeriesDetailViewModel first;
    first.setSourceId("p");
    first.setSeriesId("301");
    ASSERT_TRUE(waitUntil([&] { return first.status() == "ready"; }));
    ASSERT_TRUE(waitUntil([&] { return first.similar()->rowCount() > 0; })); // "Show Two", of the same category

    SeriesDetailViewModel second;
    second.setSourceId("p");
    second.setSeriesId("301");
    test::drainEvents();
    EXPECT_EQ(second.status(), "ready");
    EXPECT_EQ(second.title(), first.title());
    EXPECT_EQ(second.episodes()->count(), first.episodes()->count());
    EXPECT_EQ(second.similar()->rowCount(), first.similar()->rowCount());
    // The TMDB lookup both pages started (without a key) ends before the
    // scope does.
    EXPECT_TRUE(waitUntil([] { return !tmdbServiceProvider().peek().isLoading(); }));
    test::drainEvents();
}

TEST_F(SeriesPageTest, TheRouteOpensTheSeriesByItsNumberOrByItsMarkedId) {
    for (const char *routeId : {"301", "series:301"}) {
        SCOPED_TRACE(routeId);
        SeriesDetailViewModel vm;
        vm.setSourceId("p");
        vm.setSeriesId(routeId);
        // Ready: the page found the catalogue's series "p|series:301".
        ASSERT_TRUE(waitUntil([&] { return vm.status() == "ready"; }));
        EXPECT_EQ(vm.seriesId(), "301");
    }
}

namespace {

// The series page with TMDB: the panel's "Show One" (p|series:301), and a
// TMDB that knows it under the id 4242 with a reply of the shape TMDB
// sends (every block the page asks for, and the ones it does not read).
// The panel numbers its streams apart from its series, as real panels do:
// its channel 301 is another item, and the page's lookup is a series'.
class SeriesPageTmdbTest : public SeriesPageTest {
protected:
    SeriesPageTmdbTest() : tmdb(QStringLiteral("series-page-key")) {
        panel.setList("get_live_streams",
                      QJsonArray{QJsonObject{{"num", 1}, {"name", "Channel 301"}, {"stream_type", "live"},
                                             {"stream_id", 301}, {"category_id", "1"}}});
    }

    void SetUp() override {
        SeriesPageTest::SetUp();
        if (HasFatalFailure())
            return;
        const QJsonObject settings{{"locale", "en"}, {"tmdb_api_base", tmdb.baseUrl()}, {"tmdb_image_base", tmdb.baseUrl()}};
        writeFile(AppPaths::userSettingsFile(), QJsonDocument(settings).toJson());
        await(secrets().write(QStringLiteral("tmdb_api_key"), tmdb.apiKey()));
        tmdb.setReply("/3/search/tv",
                      R"({"page":1,"results":[{"id":4242,"name":"Show One","original_name":"Show One",)"
                      R"("first_air_date":"2019-04-12","popularity":41.3,"vote_count":812,"media_type":"tv"}],)"
                      R"("total_pages":1,"total_results":1})");
        tmdb.setReply("/3/tv/4242", test::FakeTmdb::fixture("tv_recorded_shape.json"));
        tmdb.setReply("/3/tv/4242/season/1", test::FakeTmdb::fixture("tv_season_recorded_shape.json"));
    }

    QString image(const char *size, const char *path) const {
        return tmdb.baseUrl() + QStringLiteral("/t/p/") + QLatin1String(size) + QLatin1String(path);
    }

    int requestsFor(const QString &path) const {
        int n = 0;
        for (const test::TestRequest &request : tmdb.requests())
            n += request.path == path ? 1 : 0;
        return n;
    }

    test::FakeTmdb tmdb;
};

} // namespace

// The page and its header show what TMDB sent, merged as on the movie page:
// TMDB's backdrop and gallery, its trailer and review, the panel's plot and
// rating where it has them (TMDB's where the manual match prefers TMDB), and
// the season's episodes from the season request for the tiles.
TEST_F(SeriesPageTmdbTest, ThePageAndItsHeroShowTheTmdbDetailAndTheSeasonsEpisodes) {
    for (const bool matchedByHand : {false, true}) {
        SCOPED_TRACE(matchedByHand ? "matched by hand" : "matched by its name");
        if (matchedByHand)
            await(tmdbOverridesProvider().save(QStringLiteral("p|series:301"), false, QStringLiteral("p"), 4242));
        tmdb.clearRequests();
        SeriesDetailViewModel vm;
        vm.setSourceId("p");
        vm.setSeriesId("301");
        ASSERT_TRUE(waitUntil([&] { return vm.status() == "ready" && vm.trailers()->count() > 0; }))
            << tmdb.trail().join(", ").toStdString();

        const std::optional<MediaItem> channel = await(mediaItemByIdProvider("p|301")->future());
        ASSERT_TRUE(channel);
        EXPECT_EQ(channel->kind(), MediaKind::Live);
        EXPECT_EQ(vm.title(), "Show One");
        EXPECT_EQ(vm.picture(), image("w1280", "/showOneBack.jpg"));
        EXPECT_EQ(vm.gallery(), QStringList({image("w780", "/gallery2.jpg"), image("w780", "/gallery1.jpg")}));
        EXPECT_EQ(vm.certification(), "TV-14");
        EXPECT_EQ(vm.reviews()->count(), 1);
        // The panel's "A, B" unless TMDB is preferred.
        EXPECT_EQ(vm.cast()->rowCount(), matchedByHand ? 1 : 2);
        if (matchedByHand) {
            EXPECT_EQ(vm.plot(), "Two detectives follow one case across two winters.");
            EXPECT_EQ(vm.ratingText(), "7.9");
        } else {
            EXPECT_EQ(vm.plot(), "Show plot.");
            EXPECT_EQ(vm.ratingText(), "8.1");
        }

        // Season 1: its episodes from TMDB fill what the panel lacks.
        vm.selectSeason(1);
        ASSERT_EQ(vm.currentSeason(), 1);
        ASSERT_TRUE(waitUntil([&] {
            return vm.episodes()->count() == 2 && vm.episodes()->rows().first().plot == "A body in the snow.";
        })) << tmdb.trail().join(", ").toStdString();
        EXPECT_EQ(requestsFor("/3/tv/4242/season/1"), 1);
        const SeriesEpisodeModel::Row first = vm.episodes()->rows().first();
        EXPECT_EQ(first.title, "S1E1"); // the panel's own title stays
        EXPECT_EQ(first.thumb, image("w300", "/still11.jpg"));
        EXPECT_EQ(vm.episodes()->rows().at(1).meta, morvet::tr("series.aired", {{"date", "2019-04-19"}}));
    }
}

} // namespace
