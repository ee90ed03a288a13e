// The home page's view model over its inputs: the state table (progress,
// welcome with the app's name, the stack, nothing to show), the hero kept across a reload,
// adult titles nowhere, coalesced rebuilds, the taps, the new-episodes
// cache and the carousel's tables.
#include "features/home/home_view_model.h"

#include "core/config/app_config.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "core/utils/app_error.h"
#include "features/home/backdrop_tile_model.h"
#include "features/home/series_episodes_cache.h"
#include "features/sources/source_loads.h"
#include "shared/player_location.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/model_tester.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;

namespace {

// The defaults (rated 8.0, year 2022, a backdrop of its own) let a film qualify for the hero and
// the latest-years row, so tests need to name little more than the stream.
MediaItem item(const QString &stream, MediaKind kind = MediaKind::Movie, const QString &name = {},
               std::optional<int> year = 2022, QDateTime addedAt = {}) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("src");
    f.streamId = stream;
    f.name = name.isEmpty() ? QStringLiteral("Title ") + stream : name;
    f.kind = kind;
    f.year = year;
    f.rating = 8.0;
    f.backdropUrl = QStringLiteral("http://img/%1.jpg").arg(stream);
    f.addedAt = addedAt;
    return MediaItem(std::move(f));
}

// A provider that has its value from the start, so a test need not wait for a load. The typename
// is required because Held is a type inside a template that depends on T.
template <class T>
std::shared_ptr<AsyncProvider<T>> held(T value) {
    return std::make_shared<AsyncProvider<T>>(typename AsyncProvider<T>::Held{std::move(value)});
}

QStringList streams(const MediaListModel &model) {
    QStringList out;
    for (int i = 0; i < model.count(); ++i)
        out.append(model.itemAt(i).streamId());
    return out;
}

// Holds one provider for each input of the page and builds the view model's inputs from them. A
// view model made in a test body is destroyed before these members, so the plain pointers it was
// given stay valid for its whole life.
class HomeTest : public test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        // Stands still at 20:00 local time on a fixed day, which keeps the year and date windows,
        // and the day's seed, the same in every run. It is set after the base SetUp because it
        // goes into the current scope.
        AppScope::current().override<Clock>(std::make_unique<ManualClock>(
            QDateTime(QDate(2024, 6, 15), QTime(20, 0)).toMSecsSinceEpoch()));
    }

    // Reads the members at the moment of the call. A test that wants another provider must replace
    // the member first; later changes go through setData on the same provider.
    HomeViewModel::Inputs inputs() {
        HomeViewModel::Inputs in;
        in.sources = sources.get();
        in.movies = movies;
        in.series = series;
        in.live = live;
        in.history = history.get();
        in.favourites = favourites.get();
        in.recommendations = recommendations.get();
        in.guide = guide.get();
        in.episodes = &cache;
        return in;
    }

    // Waits for the running build, then delivers the events it left queued. The assertion returns
    // from this function and not from the calling test, which goes on after a timeout.
    static void settle(HomeViewModel &vm) {
        ASSERT_TRUE(test::waitUntil([&] { return !vm.building(); }));
        test::drainEvents();
    }

    // The providers start loaded and empty. With no source the page is at its welcome, so tests
    // that need rows give it a source first.
    std::shared_ptr<AsyncProvider<QList<IptvSourcePtr>>> sources = held(QList<IptvSourcePtr>{});
    std::shared_ptr<AsyncProvider<MediaItemList>> movies = held(MediaItemList{});
    std::shared_ptr<AsyncProvider<MediaItemList>> series = held(MediaItemList{});
    std::shared_ptr<AsyncProvider<MediaItemList>> live = held(MediaItemList{});
    std::shared_ptr<AsyncProvider<QList<HistoryEntry>>> history = held(QList<HistoryEntry>{});
    std::shared_ptr<AsyncProvider<FavoriteSet>> favourites = held(FavoriteSet{});
    std::shared_ptr<AsyncProvider<QList<RecommendedItem>>> recommendations = held(QList<RecommendedItem>{});
    std::shared_ptr<AsyncProvider<EpgSnapshot>> guide = held(EpgSnapshot{});
    int episodeFetches = 0;
    // Answers with an empty list, so the new-episodes row stays out of tests that do not deal with
    // it. The counter is declared before the cache whose loader writes to it.
    SeriesEpisodesCache cache{[this](MediaItem) -> QCoro::Task<std::optional<QList<SeriesEpisode>>> {
        ++episodeFetches;
        co_return QList<SeriesEpisode>{};
    }};
    // Its id "src" is the source id the items above carry, which ties the items to a source the
    // page knows.
    const IptvSourcePtr source = std::make_shared<DirectUrlSource>(QStringLiteral("src"), QStringLiteral("S"),
                                                                   QDateTime::currentDateTimeUtc(),
                                                                   QStringLiteral("http://127.0.0.1/x.ts"));
};

} // namespace

TEST_F(HomeTest, StateTable) {
    // Keeps both loads below waiting until the end of the test, so that each change of state comes
    // from a setData or setError made here.
    test::Gate gate;
    auto loadingSources = std::make_shared<AsyncProvider<QList<IptvSourcePtr>>>(
        [&]() -> QCoro::Task<QList<IptvSourcePtr>> {
            auto waiting = gate.wait();
            co_await waiting;
            co_return QList<IptvSourcePtr>{};
        });
    auto loadingMovies = std::make_shared<AsyncProvider<MediaItemList>>([&]() -> QCoro::Task<MediaItemList> {
        auto waiting = gate.wait();
        co_await waiting;
        co_return MediaItemList{};
    });
    // Swapped in before inputs() is called, as the view model keeps the providers it is given
    // then.
    sources = loadingSources;
    movies = loadingMovies;
    HomeViewModel vm(inputs());
    EXPECT_EQ(vm.state(), "loading");

    // No source (or a failed list): the welcome, which names the app.
    loadingSources->setData({});
    test::drainEvents();
    EXPECT_EQ(vm.state(), "welcome");
    EXPECT_EQ(vm.appName(), AppConfig::instance().appName);
    loadingSources->setError(QStringLiteral("broken"));
    test::drainEvents();
    EXPECT_EQ(vm.state(), "welcome");

    // Sources, and every list empty while one still loads: progress.
    loadingSources->setData({source});
    test::drainEvents();
    EXPECT_EQ(vm.state(), "loading");

    EXPECT_FALSE(vm.nothingToShow());

    // All loaded and empty: the stack with only the empty hero, and the
    // note that there is nothing to show; so too when the lists hold only
    // titles that home never shows.
    loadingMovies->setData({});
    test::drainEvents();
    settle(vm);
    EXPECT_EQ(vm.state(), "rows");
    EXPECT_EQ(vm.rows()->rowCount(), 0);
    EXPECT_EQ(vm.hero()->count(), 0);
    EXPECT_TRUE(vm.nothingToShow());
    // The list has an item this time, so the note cannot depend on empty lists alone: it has to
    // look at what is left once the adult title is taken out.
    loadingMovies->setData({item(QStringLiteral("xxx"), MediaKind::Movie, QStringLiteral("Hot XXX nights"))});
    settle(vm);
    EXPECT_TRUE(vm.nothingToShow());

    // Something to show: the note goes; without a source again, the welcome.
    loadingMovies->setData({item(QStringLiteral("1"))});
    settle(vm);
    // The sum is checked because it does not matter here whether the single film stands in a row
    // or in the hero.
    EXPECT_GT(vm.rows()->rowCount() + vm.hero()->count(), 0);
    EXPECT_FALSE(vm.nothingToShow());
    loadingSources->setData({});
    test::drainEvents();
    EXPECT_EQ(vm.state(), "welcome");
    // Without a source the note stays off even though the page shows no rows: the welcome has its
    // place.
    EXPECT_FALSE(vm.nothingToShow());
    // Lets the two waiting coroutines run to their end while the gate and the providers they refer
    // to still exist.
    gate.release();
    test::drainEvents();
}

TEST_F(HomeTest, HeroStaysAcrossAReloadAndAdultTitlesStandNowhere) {
    sources->setData({source});
    MediaItemList films;
    // Twelve films that all qualify, more than the hero's five places, so the adult title is not
    // left out for want of room and the hero makes a real choice.
    for (int i = 0; i < 12; ++i)
        films.append(item(QString::number(i)));
    films.append(item(QStringLiteral("xxx"), MediaKind::Movie, QStringLiteral("Hot XXX nights")));
    movies->setData(films);
    {
        HomeViewModel vm(inputs());
        // Attached before the first build, so it also follows the change from the empty model to
        // the first rows.
        test::ModelTester tester(vm.rows());
        settle(vm);
        ASSERT_EQ(vm.state(), "rows");
        const QStringList hero = streams(*vm.hero());
        ASSERT_EQ(hero.size(), 5);
        EXPECT_FALSE(hero.contains("xxx"));
        for (int r = 0; r < vm.rows()->rowCount(); ++r) {
            // A row may have no media list model, in which case the pointer is null and there is
            // nothing to look through.
            if (const MediaListModel *model = vm.rows()->itemsOf(r)) {
                EXPECT_FALSE(streams(*model).contains("xxx")) << vm.rows()->rowAt(r).id.toStdString();
            }
        }

        // A reloaded catalogue (new records) leaves the hero as it was.
        MediaItemList reloaded;
        // Streams 20 to 31 share nothing with the first catalogue. A hero chosen again could not
        // equal the old one, so equality below means that it was kept.
        for (int i = 20; i < 32; ++i)
            reloaded.append(item(QString::number(i)));
        movies->setData(reloaded);
        settle(vm);
        EXPECT_EQ(streams(*vm.hero()), hero);
        // Proves that the rebuild did take place: the rows already show the new films while the
        // hero still holds the old ones.
        EXPECT_TRUE(streams(*vm.rows()->itemsOf(vm.rows()->indexOf("latestYears"))).contains("20"));
    }
}

TEST_F(HomeTest, ChangesThatComeTogetherMakeOneRebuild) {
    sources->setData({source});
    HomeViewModel vm(inputs());
    settle(vm);
    // The first build is over by now, so the difference below counts what the changes cause.
    const int before = vm.builds();
    // The four changes are made without going back to the event loop in between, which is what
    // lets them fall into one rebuild.
    movies->setData({item("1")});
    series->setData({item("2", MediaKind::Series)});
    live->setData({item("3", MediaKind::Live)});
    FavoriteSet favs;
    favs.add(QStringLiteral("src|3"));
    favourites->setData(favs);
    settle(vm);
    EXPECT_EQ(vm.builds(), before + 1);
    // One film and one series are too few for their own rows. The live channel fills its row
    // alone, and as a favourite it fills the second one too.
    EXPECT_EQ(vm.rows()->rowIds(), (QStringList{"liveNow", "favorites"}));
    // The rows' roles are there when the views are made, at the reset.
    const QModelIndex favouritesRow = vm.rows()->index(1);
    EXPECT_EQ(favouritesRow.data(HomeRowsModel::TitleKeyRole).toString(), "home.favorites");
    EXPECT_EQ(favouritesRow.data(HomeRowsModel::ViewRole).toString(), "poster");
    EXPECT_NE(favouritesRow.data(HomeRowsModel::ItemsRole).value<HomeItemsModel *>(), nullptr);
}

TEST_F(HomeTest, TapsOpenTheRightPlace) {
    // A clock for the throttle alone, moved by hand and apart from the page's clock. The test thus
    // decides whether two taps count as close together.
    ManualClock clock(1'000'000);
    NavThrottle throttle(clock);
    Router router(throttle);
    sources->setData({source});
    const MediaItem show = item("s1", MediaKind::Series);
    const MediaItem film = item("m1");
    const MediaItem channel = item("c1", MediaKind::Live);
    movies->setData({film});
    series->setData({show});
    live->setData({channel});
    FavoriteSet favs;
    favs.add(show.id());
    favs.add(film.id());
    favs.add(channel.id());
    favourites->setData(favs);
    HomeViewModel vm(inputs());
    vm.setRouter(&router);
    settle(vm);

    struct Case {
        QString row;
        int index;
        QString location;
    };
    // In the favourites row the series, the film and the channel stand at 0, 1 and 2. A channel
    // leads to the player from either row, a film from a row to its page and not to the player.
    const Case cases[] = {
        {"favorites", 0, "/series/src/s1"},
        {"favorites", 1, "/movie/src/m1"},
        {"favorites", 2, "/player"},
        {"liveNow", 0, "/player"},
    };
    for (const Case &c : cases) {
        vm.openRowItem(c.row, c.index);
        ASSERT_EQ(router.stack().size(), 2) << c.row.toStdString();
        EXPECT_EQ(router.stack().last().location, c.location);
        if (c.location == "/player") {
            // The player's location has no id in its path; what to play travels in the extra
            // value, so that is where the channel is checked.
            const PlayerLocation args = router.stack().last().extra.value<PlayerLocation>();
            EXPECT_TRUE(args.isLive);
            EXPECT_EQ(args.item, channel);
        }
        // Back to the home page, and far enough in time for the throttle to let the next tap
        // through. Without both steps the next pass would find another stack size.
        router.pop();
        clock.advanceMs(400);
    }
    // Two taps within 400 ms: only the first opens.
    vm.openRowItem("favorites", 0);
    vm.openRowItem("favorites", 1);
    EXPECT_EQ(router.stack().size(), 2);
    EXPECT_EQ(router.stack().last().location, "/series/src/s1");

    // The clock has not moved since the last tap, yet both calls are expected to arrive: they are
    // not swallowed the way the second tap was.
    vm.addSource();
    EXPECT_EQ(router.location(), "/sources/add");
    vm.openSources();
    EXPECT_EQ(router.location(), "/sources");
}

// An M3U entry without a tvg-id has its address for its stream id: its page
// opens from the rows (the new-episodes row too), its id arriving as it was.
TEST_F(HomeTest, ATitleWhoseIdIsAnAddressOpensItsPage) {
    ManualClock clock(1'000'000);
    NavThrottle throttle(clock);
    Router router(throttle);
    sources->setData({source});
    const MediaItem film = item("http://127.0.0.1:8802/movie.mkv", MediaKind::Movie, "Two Audio Movie");
    // Slashes, a question mark, an ampersand, an equals sign and a space all have a meaning in a
    // location. If the id were put in unescaped, the path would split or end early and the route
    // would not match.
    const MediaItem show = item("http://127.0.0.1:8802/show?id=1&t=a b", MediaKind::Series, "Show");
    movies->setData({film});
    series->setData({show});
    FavoriteSet favs;
    favs.add(film.id());
    favs.add(show.id());
    favourites->setData(favs);
    HomeViewModel vm(inputs());
    vm.setRouter(&router);
    settle(vm);

    // Checks the page on top of the stack, comparing the parameters with the item's own ids, then
    // returns home and moves the clock past the throttle. The pop comes last because the match is
    // a reference into the stack entry that it removes.
    const auto opened = [&](const char *route, const MediaItem &wanted) {
        const std::optional<RouteMatch> &page = router.stack().last().match;
        ASSERT_TRUE(page) << router.location().toStdString();
        EXPECT_EQ(page->name, route);
        EXPECT_EQ(page->param("sourceId"), wanted.sourceId());
        EXPECT_EQ(page->param("id"), wanted.streamId());
        router.pop();
        clock.advanceMs(400);
    };
    // The film's place is looked up, not assumed. The row holds two items, so the other one is at
    // 1 - filmAt.
    const int filmAt = vm.rows()->rowAt(vm.rows()->indexOf("favorites")).items.indexOf(film);
    vm.openRowItem("favorites", filmAt);
    opened("movie-detail", film);
    vm.openRowItem("favorites", 1 - filmAt);
    opened("series-detail", show);

    SeriesEpisode fresh;
    fresh.season = 1;
    fresh.episodeNumber = 1;
    // Uses the real time, as does the model's clock below. The model asks for the time later than
    // this line, so the episode does not lie ahead and falls inside the window.
    fresh.addedAt = QDateTime::currentDateTime();
    SeriesEpisodesCache withEpisode([&](MediaItem) -> QCoro::Task<std::optional<QList<SeriesEpisode>>> {
        co_return QList<SeriesEpisode>{fresh};
    });
    NewEpisodesModel newEpisodes(withEpisode, [] { return QDateTime::currentDateTime(); });
    newEpisodes.setRouter(&router);
    newEpisodes.setSeries({show});
    // The request runs as a coroutine, so the card appears some time after setSeries and has to be
    // waited for before it can be opened.
    ASSERT_TRUE(test::waitUntil([&] { return newEpisodes.rowCount() == 1; }));
    newEpisodes.open(0);
    opened("series-detail", show);
}

TEST_F(HomeTest, HeroPlayOpensTheSeriesPageAndAMovieInThePlayer) {
    ManualClock clock(1'000'000);
    NavThrottle throttle(clock);
    Router router(throttle);
    sources->setData({source});
    series->setData({item("s1", MediaKind::Series)});
    HomeViewModel vm(inputs());
    vm.setRouter(&router);
    settle(vm);
    ASSERT_EQ(vm.hero()->count(), 1);
    // With one series in the catalogue the hero has one page. Playing it leads to the series'
    // page, where an episode can be chosen, and not to the player.
    vm.playHero(0);
    EXPECT_EQ(router.location(), "/series/src/s1");
    router.pop();
    clock.advanceMs(400);

    movies->setData({item("m1")});
    // A second view model is needed, because the first keeps the hero it has when the catalogue
    // changes and would not show the film.
    HomeViewModel fresh(inputs());
    fresh.setRouter(&router);
    settle(fresh);
    // The order of the two titles in the hero is not fixed by this test, so the film's index is
    // found by its kind.
    const int movie = fresh.hero()->itemAt(0).kind() == MediaKind::Movie ? 0 : 1;
    fresh.playHero(movie);
    ASSERT_EQ(router.location(), "/player");
    const PlayerLocation args = router.stack().last().extra.value<PlayerLocation>();
    EXPECT_FALSE(args.isLive);
    // The film has no history, so it starts at the beginning, and the series field stays empty
    // because it is not an episode.
    EXPECT_EQ(args.startMs, 0);
    EXPECT_FALSE(args.series);
    router.pop();
    clock.advanceMs(400);
    // Details of the same hero title lead to its page, where play led to the player.
    fresh.openHeroDetails(movie);
    EXPECT_EQ(router.location(), "/movie/src/m1");
}

TEST_F(HomeTest, NewEpisodesAskEachSeriesOncePerRunAndOrderTheCards) {
    // The badge letters come from the language's words, so the language has to be there before
    // labels are read.
    test::await(localeProvider().future());
    const QDateTime now = appClock().nowLocal();
    QHash<QString, QList<SeriesEpisode>> panel;
    const auto episode = [](int season, int number, const QDateTime &added, const QString &title) {
        SeriesEpisode e;
        e.season = season;
        e.episodeNumber = number;
        e.addedAt = added;
        e.title = title;
        return e;
    };
    // The answers cover the cases: a title with stray blanks and a line break, an empty title, an
    // episode past the window, and one added at the same time as another. Series e and f have no
    // entry, so value() returns an empty list for them.
    panel.insert("src|series:a", {episode(1, 1, now.addDays(-5), "  Pilot\n one ")});
    panel.insert("src|series:b", {episode(2, 5, now.addDays(-1), "")});
    panel.insert("src|series:c", {episode(1, 1, now.addDays(-91), "Old")});
    panel.insert("src|series:d", {episode(1, 2, now.addDays(-5), "Same time")});
    int running = 0;
    int most = 0;
    int asked = 0;
    test::Gate gate;
    SeriesEpisodesCache slow([&](MediaItem s) -> QCoro::Task<std::optional<QList<SeriesEpisode>>> {
        ++asked;
        // Counts this request as running and records the highest number seen so far. With the gate
        // closed the requests pile up, so a missing limit would show as a count of six.
        most = std::max(most, ++running);
        auto waiting = gate.wait();
        co_await waiting;
        --running;
        co_return panel.value(s.id());
    });
    MediaItemList list;
    for (const char *id : {"a", "b", "c", "d", "e", "f"})
        list.append(item(QString::fromLatin1(id), MediaKind::Series));

    NewEpisodesModel model(slow, [&] { return now; });
    test::ModelTester tester(&model);
    model.setSeries(list);
    // Six series are asked for, but as many as the limit allows have started; the others wait
    // until a running one ends.
    EXPECT_EQ(slow.running(), SeriesEpisodesCache::kMaxRequests);
    gate.release();
    ASSERT_TRUE(test::waitUntil([&] { return asked == 6 && running == 0; }));
    EXPECT_EQ(most, SeriesEpisodesCache::kMaxRequests);
    // The cards are b, then a and d. The episode of c is 91 days old, and e and f answered with
    // nothing.
    ASSERT_EQ(model.rowCount(), 3);
    const auto role = [&](int row, int r) { return model.data(model.index(row), r).toString(); };
    // The badge in the letters of the language's words (Season, Episode;
    // Sezon, Bölüm).
    EXPECT_EQ(role(0, NewEpisodesModel::BadgeRole), QStringLiteral("S2 \u00b7 E5"));
    EXPECT_EQ(role(0, NewEpisodesModel::TitleRole), QStringLiteral("S2 \u00b7 E5")); // no title: the badge
    // Made after the cards are in, so that it counts the change of language alone. One signal is
    // expected: the cards are relabelled in place, not loaded again.
    QSignalSpy relabelled(&model, &QAbstractItemModel::dataChanged);
    test::await(localeProvider().setLocale(QStringLiteral("tr")));
    EXPECT_EQ(relabelled.count(), 1);
    EXPECT_EQ(role(0, NewEpisodesModel::BadgeRole), QStringLiteral("S2 \u00b7 B5"));
    test::await(localeProvider().setLocale(QStringLiteral("en")));
    // Blanks at the ends are dropped and the line break with its blanks becomes one space. a and d
    // were added at the same time, so they keep the order of the series list.
    EXPECT_EQ(role(1, NewEpisodesModel::TitleRole), "Pilot one");                 // a, listed before d
    EXPECT_EQ(role(2, NewEpisodesModel::TitleRole), "Same time");

    // Another row over the same answers asks nothing again.
    NewEpisodesModel again(slow, [&] { return now; });
    // The cards are there right after the call, with no wait: the answers come from the shared
    // cache, which the second model only reads.
    again.setSeries(list);
    EXPECT_EQ(asked, 6);
    EXPECT_EQ(again.rowCount(), 3);
}

// A panel that names its episodes "<series> - S01E10 - <title>": the tile,
// which shows the series and the badge, gives the title alone.
TEST_F(HomeTest, ANewEpisodeNamedByItsPanelShowsItsOwnTitle) {
    test::await(localeProvider().setLocale(QStringLiteral("en")));
    const QDateTime now = appClock().nowLocal();
    const struct {
        const char *title;
        const char *shown;
    } cases[] = {
        {"The Restless Storm 8 - S01E10 - Machine Rising", "Machine Rising"},
        {"The Restless Storm 8 - S01E10", "S1 \u00b7 E10"}, // nothing of its own: the badge
        {"Machine Rising", "Machine Rising"},
    };
    for (const auto &c : cases) {
        SeriesEpisode e;
        e.season = 1;
        e.episodeNumber = 10;
        e.addedAt = now.addDays(-1);
        e.title = QString::fromUtf8(c.title);
        // A new cache for each case, since the series id is the same and an answer from the case
        // before would be shown again.
        SeriesEpisodesCache episodes([e](MediaItem) -> QCoro::Task<std::optional<QList<SeriesEpisode>>> {
            co_return QList<SeriesEpisode>{e};
        });
        NewEpisodesModel model(episodes, [&] { return now; });
        // The catalogue's name has a tag, "EN: ", that the panel's titles lack. The prefix can be
        // recognised only after the tag is dropped from the series name.
        model.setSeries({item(QStringLiteral("a"), MediaKind::Series, QStringLiteral("EN: The Restless Storm 8"))});
        ASSERT_TRUE(test::waitUntil([&] { return model.rowCount() == 1; })) << c.title;
        EXPECT_EQ(model.data(model.index(0), NewEpisodesModel::TitleRole).toString(), QString::fromUtf8(c.shown))
            << c.title;
    }
}

// An episode added after the first answer shows once its source was loaded
// again, or at the next visit of the page; meanwhile the old answer shows, and
// a failed new request keeps it.
TEST_F(HomeTest, NewEpisodesAreAskedAgainAfterASourceLoadAndAtTheNextVisit) {
    const QDateTime now = appClock().nowLocal();
    const auto episode = [](int number, const QDateTime &added) {
        SeriesEpisode e;
        e.season = 1;
        e.episodeNumber = number;
        e.addedAt = added;
        e.title = QStringLiteral("Episode %1").arg(number);
        return e;
    };
    // What the panel would answer at this moment. The loader reads it by reference, so appending
    // to it later stands for an episode added on the panel.
    QList<SeriesEpisode> onPanel{episode(1, now.addDays(-3))};
    int asked = 0;
    bool failing = false;
    // Declared before the cache, which is given its address, so that it outlives the cache.
    SourceLoads loads;
    SeriesEpisodesCache episodes(
        [&](MediaItem) -> QCoro::Task<std::optional<QList<SeriesEpisode>>> {
            ++asked;
            if (failing)
                throw AppError(QStringLiteral("panel down"));
            co_return onPanel;
        },
        &loads);
    NewEpisodesModel model(episodes, [&] { return now; });
    model.setSeries({item(QStringLiteral("a"), MediaKind::Series)});
    ASSERT_TRUE(test::waitUntil([&] { return model.rowCount() == 1; }));
    const auto shownTitle = [&] { return model.data(model.index(0), NewEpisodesModel::TitleRole).toString(); };
    EXPECT_EQ(shownTitle(), "Episode 1");

    onPanel.append(episode(2, now.addDays(-1)));
    // A load of another source, or one that fails, changes nothing here.
    const IptvSourcePtr other = std::make_shared<DirectUrlSource>(QStringLiteral("other"), QStringLiteral("O"),
                                                                  QDateTime::currentDateTimeUtc(),
                                                                  QStringLiteral("http://127.0.0.1/y.ts"));
    loads.began(other, false);
    loads.ended(other, false, std::nullopt);
    loads.began(source, false);
    // Ended with a failure, where the load of the other source ended with none. The series belongs
    // to "src", so one load has the wrong source and this one the wrong outcome.
    loads.ended(source, false, SourceFailure{});
    test::drainEvents();
    EXPECT_EQ(asked, 1);

    loads.began(source, false);
    test::drainEvents();
    EXPECT_EQ(asked, 1); // not while it loads
    loads.ended(source, false, std::nullopt);
    // The card keeps its place and changes its title from the episode of three days ago to that of
    // yesterday, as it shows the newest one.
    ASSERT_TRUE(test::waitUntil([&] { return shownTitle() == "Episode 2"; }));
    EXPECT_EQ(asked, 2);

    // The next visit asks again; a failure keeps what was shown.
    failing = true;
    episodes.markStale();
    // Waiting for running() to fall to 0 makes sure the failure has been dealt with; the request
    // count alone rises before the error is thrown.
    ASSERT_TRUE(test::waitUntil([&] { return asked == 3 && episodes.running() == 0; }));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(shownTitle(), "Episode 2");
    failing = false;
    onPanel.append(episode(3, now.addSecs(-60)));
    HomeViewModel::Inputs visitInputs = inputs();
    visitInputs.episodes = &episodes;
    // Making the view model is the visit. markStale is not called here, yet the cache asks once
    // more, so the total below is four.
    HomeViewModel visit(visitInputs);
    model.setSeries({item(QStringLiteral("a"), MediaKind::Series)}); // (the same list: no new request by itself)
    ASSERT_TRUE(test::waitUntil([&] { return shownTitle() == "Episode 3"; }));
    EXPECT_EQ(asked, 4);
}

TEST(HomeLayout, CarouselWrapHeightAndBackdropPicture) {
    // One step left from the first of five pages wraps to 4, one step right from the last wraps to
    // 0. With a single page there is nowhere to go, which is told by -1.
    EXPECT_EQ(heroShiftTarget(0, -1, 5), 4);
    EXPECT_EQ(heroShiftTarget(4, 1, 5), 0);
    EXPECT_EQ(heroShiftTarget(2, 1, 5), 3);
    EXPECT_EQ(heroShiftTarget(0, 1, 1), -1);
    // The widths on both sides of each limit: 460 from 1200 up, 420 from 768 to 1199, 380 below
    // that.
    EXPECT_EQ(heroPagerHeight(1200), 460);
    EXPECT_EQ(heroPagerHeight(1199), 420);
    EXPECT_EQ(heroPagerHeight(768), 420);
    EXPECT_EQ(heroPagerHeight(767), 380);

    MediaItem::Fields f;
    f.streamId = QStringLiteral("1");
    f.name = QStringLiteral("A\n  film");
    f.logoUrl = QStringLiteral("logo");
    // The fields go in without a move because the second item is made from the same ones, with
    // just the backdrop added.
    const MediaItem bare(f);
    f.backdropUrl = QStringLiteral("own");
    const MediaItem withBackdrop(f);
    TmdbDetail both;
    both.backdropUrl = QStringLiteral("tmdbBack");
    both.posterUrl = QStringLiteral("tmdbPoster");
    TmdbDetail posterOnly;
    posterOnly.posterUrl = QStringLiteral("tmdbPoster");
    // The order of choice is the TMDB backdrop, the item's own backdrop, the TMDB poster, then the
    // logo. Each line takes away the better picture and expects the next one.
    EXPECT_EQ(backdropTilePicture(withBackdrop, both), "tmdbBack");
    EXPECT_EQ(backdropTilePicture(withBackdrop, posterOnly), "own");
    EXPECT_EQ(backdropTilePicture(bare, posterOnly), "tmdbPoster");
    EXPECT_EQ(backdropTilePicture(bare, std::nullopt), "logo");
}
