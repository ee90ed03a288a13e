// The live TV page's view models on a manual clock: the page's tabs, the
// shared minute clock, the channels tab (collections, now-playing lines, the
// star and the tap, the hero carousel's turning) and the discover tab (its
// states, the rows and the spotlight across minutes, opening a card).
#include "features/live_tv/discover_view_model.h"
#include "features/live_tv/live_channels_view_model.h"
#include "features/live_tv/live_tv_view_model.h"
#include "features/live_tv/minute_clock.h"

#include "core/l10n/locale_notifier.h"
#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"
#include "core/state/turn_queue.h"
#include "shared/player_location.h"

#include "support/async.h"
#include "support/model_tester.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;

namespace {

QDateTime local(int day, int hour, int minute, int second = 0, int msec = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute, second, msec));
}

MediaItem channel(const QString &stream, const QString &name, const QString &category = {},
                  const QString &guideId = {}) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = stream;
    f.name = name;
    f.categoryName = category;
    f.epgChannelId = guideId;
    f.streamUrl = QStringLiteral("http://127.0.0.1:9/live/") + stream + QStringLiteral(".ts");
    return MediaItem(std::move(f));
}

struct Prog {
    const char *channel;
    const char *title;
    QDateTime start, stop;
};

EpgSnapshot snapshotOf(const QList<Prog> &programs) {
    EpgGuideBuilder builder(QStringLiteral("s"));
    for (const Prog &p : programs)
        builder.add(EpgProgram(p.channel, p.title, {}, p.start, p.stop));
    return EpgSnapshot::fromGuides({builder.finish()});
}

HistoryEntry watched(const MediaItem &item) {
    HistoryEntry entry;
    entry.contentId = item.id();
    entry.sourceId = item.sourceId();
    return entry;
}

// The grid row that shows the item.
int rowOf(LiveChannelsViewModel &vm, const MediaItem &item) {
    MediaListModel &shown = *vm.browse()->shown();
    for (int row = 0; row < shown.count(); ++row)
        if (shown.itemAt(row).id() == item.id())
            return row;
    return -1;
}

QStringList column(const QAbstractItemModel &model, const QByteArray &role) {
    const int r = model.roleNames().key(role);
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i, 0), r).toString();
    return out;
}

// At 10:00:30 on 14 May, over providers the test fills, with a router of its
// own.
class LiveViews : public ::testing::Test {
protected:
    LiveViews()
        : m_guide([]() -> QCoro::Task<EpgSnapshot> { co_return EpgSnapshot(); }),
          m_favourites([]() -> QCoro::Task<FavoriteSet> { co_return FavoriteSet(); }),
          m_history([]() -> QCoro::Task<QList<HistoryEntry>> { co_return QList<HistoryEntry>(); }),
          m_throttle(m_throttleClock), m_router(m_throttle) {}

    void SetUp() override {
        AppScope::resetForTesting();
        test::await(localeProvider().future());
        test::await(localeProvider().setLocale(QStringLiteral("en")));
    }
    void TearDown() override {
        AppScope::resetForTesting();
        test::drainEvents();
    }

    LiveSources sources() {
        LiveSources s;
        s.guide = &m_guide;
        s.favourites = &m_favourites;
        s.history = &m_history;
        s.scheduler = &m_scheduler;
        s.toggleFavourite = [this](const QString &sourceId, const QString &id) { m_toggled << sourceId + "/" + id; };
        return s;
    }
    void setFavourites(std::initializer_list<MediaItem> items) {
        FavoriteSet set;
        for (const MediaItem &item : items)
            set.add(item.id());
        m_favourites.setData(set);
    }
    // The channel the last push opened, checked as a live open from the start.
    MediaItem opened() {
        if (m_router.stack().size() < 2 || m_router.stack().last().location != "/player")
            return {};
        const PlayerLocation args = m_router.stack().last().extra.value<PlayerLocation>();
        EXPECT_TRUE(args.isLive);
        EXPECT_EQ(args.startMs, 0);
        return args.item;
    }

    ManualScheduler m_scheduler{local(14, 10, 0, 30).toMSecsSinceEpoch()};
    AsyncProvider<EpgSnapshot> m_guide;
    AsyncProvider<FavoriteSet> m_favourites;
    AsyncProvider<QList<HistoryEntry>> m_history;
    QStringList m_toggled;
    ManualClock m_throttleClock{1'000'000};
    NavThrottle m_throttle;
    Router m_router;
};

} // namespace

TEST(LiveTvPageTabs, EveryNewPageStartsOnDiscover) {
    auto live = std::make_shared<AsyncProvider<MediaItemList>>(
        []() -> QCoro::Task<MediaItemList> { co_return MediaItemList{}; });
    {
        LiveTvViewModel vm(live);
        QSignalSpy changes(&vm, &LiveTvViewModel::tabChanged);
        EXPECT_EQ(vm.tab(), "discover");
        vm.selectTab(QStringLiteral("schedule"));
        vm.selectTab(QStringLiteral("schedule"));
        vm.selectTab(QStringLiteral("guide"));
        EXPECT_EQ(vm.tab(), "schedule");
        EXPECT_EQ(changes.count(), 1);
    }
    LiveTvViewModel again(live);
    EXPECT_EQ(again.tab(), "discover");
    test::drainEvents();
}

// Started at hh:mm:00.2 the first tick comes 60 s later, at hh:mm:59.9 one
// second later; then one a minute. A clock that goes leaves no timer.
TEST(LiveMinuteClock, FirstTickJustAfterTheNextMinute) {
    for (const auto &[start, first] : {std::pair{local(14, 10, 0, 0, 200), 60'000}, std::pair{local(14, 10, 0, 59, 900), 1'000}}) {
        ManualScheduler scheduler(start.toMSecsSinceEpoch());
        auto clock = std::make_unique<MinuteClock>(scheduler);
        QSignalSpy ticks(clock.get(), &MinuteClock::ticked);
        EXPECT_EQ(clock->now(), start);
        scheduler.advance(first - 1);
        EXPECT_EQ(ticks.count(), 0);
        scheduler.advance(1);
        EXPECT_EQ(ticks.count(), 1);
        EXPECT_EQ(clock->nowMs(), start.toMSecsSinceEpoch() + first);
        scheduler.advance(60'000);
        EXPECT_EQ(ticks.count(), 2);
        clock.reset();
        EXPECT_EQ(scheduler.pendingCount(), 0);
    }
}

TEST_F(LiveViews, ChannelGridCollectionsLinesStarAndTap) {
    const MediaItem news = channel("1", "News", "News", QStringLiteral("news.tv"));
    const MediaItem sport = channel("2", "Sport");
    const MediaItem adult = channel("3", "XXX Live", "Adult");
    const MediaItem quiet = channel("4", "Quiet");
    m_guide.setData(snapshotOf({
        {"news.tv", "Later", local(14, 11, 0), local(14, 12, 0)},
        {"1", "  Morning\n news ", local(14, 9, 30), local(14, 10, 30)}, // by the stream id
        {"2", "Match", local(14, 10, 0), local(14, 11, 0)},
    }));
    setFavourites({quiet, adult});
    m_history.setData({watched(sport), watched(adult), watched(news)});

    LiveChannelsViewModel vm(sources());
    vm.setRouter(&m_router);
    test::ModelTester heroTester(vm.hero());
    QSignalSpy shown(vm.browse(), &CategoryBrowseModel::shownUpdated);
    vm.setChannels({news, sport, adult, quiet});
    ASSERT_TRUE(test::waitUntil([&] { return !vm.browse()->loading() && shown.count() > 0; }));
    EXPECT_EQ(vm.browse()->collectionRows("favs"), QList<qint32>({2, 3}));
    EXPECT_EQ(vm.browse()->collectionRows("recent"), QList<qint32>({1, 0}));

    QVariantMap line = vm.nowPlaying(rowOf(vm, news));
    EXPECT_TRUE(line.value("shown").toBool());
    EXPECT_EQ(line.value("title").toString(), "Morning news");
    EXPECT_EQ(line.value("stop").toString(), "10:30");
    EXPECT_NEAR(line.value("progress").toDouble(), 0.5 + 30.0 / 3600, 1e-9);
    EXPECT_FALSE(vm.nowPlaying(rowOf(vm, quiet)).value("shown").toBool());

    // The star toggles and opens nothing; the tile opens the channel live.
    vm.toggleFavourite(rowOf(vm, quiet));
    EXPECT_EQ(m_toggled, QStringList({"s/s|4"}));
    EXPECT_EQ(m_router.stack().size(), 1);
    vm.open(rowOf(vm, sport));
    EXPECT_EQ(opened().id(), sport.id());

    // A minute later the line moves on (the revision tells the tiles).
    QSignalSpy revisions(&vm, &LiveChannelsViewModel::revisionChanged);
    m_scheduler.advance(30'000 + 30 * 60'000);
    EXPECT_GT(revisions.count(), 0);
    EXPECT_FALSE(vm.nowPlaying(rowOf(vm, news)).value("shown").toBool()) << "10:31: the morning news is over";
}

TEST_F(LiveViews, HeroCarouselTurnsWrapsAndStopsAtTheFirstDrag) {
    MediaItemList items;
    EpgGuideBuilder builder(QStringLiteral("s"));
    for (int i = 0; i < 10; ++i) {
        items.append(channel(QString::number(i), QStringLiteral("Channel %1").arg(i)));
        builder.add(EpgProgram(QString::number(i), QStringLiteral("Show"), {}, local(14, 9, 0), local(14, 12, 0)));
    }
    m_guide.setData(EpgSnapshot::fromGuides({builder.finish()}));

    LiveChannelsViewModel vm(sources());
    LiveHeroModel &hero = *vm.hero();
    QSignalSpy turns(&hero, &LiveHeroModel::turnRequested);
    vm.setChannels(items);
    ASSERT_EQ(hero.count(), 8);

    m_scheduler.advance(LiveHeroModel::kTurnMs);
    ASSERT_EQ(turns.count(), 1);
    EXPECT_EQ(turns.last().at(0).toInt(), 1);
    hero.setCurrentIndex(7);
    m_scheduler.advance(LiveHeroModel::kTurnMs - 1);
    EXPECT_EQ(turns.count(), 1) << "a page change starts the 6 s again";
    m_scheduler.advance(1);
    ASSERT_EQ(turns.count(), 2);
    EXPECT_EQ(turns.last().at(0).toInt(), 0) << "after the eighth card, the first";

    hero.userDragged();
    m_guide.setData(EpgSnapshot::fromGuides({})); // a rebuild...
    m_guide.setData(snapshotOf({{"1", "Show", local(14, 9, 0), local(14, 12, 0)},
                                {"2", "Show", local(14, 9, 0), local(14, 12, 0)}}));
    EXPECT_EQ(hero.count(), 2);
    m_scheduler.advance(10 * LiveHeroModel::kTurnMs);
    EXPECT_EQ(turns.count(), 2) << "...does not restart the turning";

    // One card: one page and no turning; none without a guide.
    LiveChannelsViewModel single(sources());
    m_guide.setData(snapshotOf({{"1", "Show", local(14, 9, 0), local(14, 12, 0)}}));
    single.setChannels(items);
    EXPECT_EQ(single.hero()->count(), 1);
    EXPECT_FALSE(single.hero()->turning());
    m_guide.setData(EpgSnapshot());
    EXPECT_EQ(single.hero()->count(), 0);
}

TEST_F(LiveViews, DiscoverStatesRowsAndSpotlight) {
    const MediaItem trt = channel("1", "TRT 1");
    const MediaItem fav = channel("2", "Fav");
    const MediaItem later = channel("3", "Later");
    DiscoverViewModel vm(sources());
    vm.setRouter(&m_router);
    EXPECT_EQ(vm.state(), ""); // no channels handed in yet
    vm.setChannels({trt, fav, later});
    EXPECT_EQ(vm.state(), "noEpg");

    // Nothing on air and nothing within the hour: the empty view, even with
    // an evening programme.
    m_guide.setData(snapshotOf({{"3", "Evening film", local(14, 20, 0), local(14, 22, 0)}}));
    EXPECT_EQ(vm.state(), "empty");
    EXPECT_EQ(column(*vm.rows(), "title"), QStringList({"Tonight"}));

    m_guide.setData(snapshotOf({
        {"1", "News", local(14, 10, 0), local(14, 10, 2)},
        {"1", "Talk", local(14, 10, 2), local(14, 12, 0)},
        {"2", "Match", local(14, 10, 1), local(14, 12, 0)},
        {"3", "Soon film", local(14, 10, 30), local(14, 12, 0)},
    }));
    setFavourites({fav});
    EXPECT_EQ(vm.state(), "rows");
    EXPECT_EQ(column(*vm.rows(), "title"), QStringList({"On now", "Starting soon", "For you"}));
    ASSERT_TRUE(vm.hasSpotlight());
    EXPECT_EQ(vm.spotlightChannel(), "TRT 1");
    EXPECT_EQ(vm.spotlightRemaining(), "1 min left");

    auto *now = vm.rows()->data(vm.rows()->index(0), DiscoverRowsModel::CardsRole).value<LiveCardsModel *>();
    auto *soon = vm.rows()->data(vm.rows()->index(1), DiscoverRowsModel::CardsRole).value<LiveCardsModel *>();
    test::ModelTester nowTester(now);
    EXPECT_EQ(column(*now, "name"), QStringList({"TRT 1"}));
    EXPECT_EQ(column(*soon, "name"), QStringList({"Fav", "TRT 1", "Later"}));
    EXPECT_EQ(column(*soon, "badge"), QStringList({"AT 10:01", "AT 10:02", "AT 10:30"}));
    EXPECT_EQ(column(*soon, "showProgress"), QStringList({"false", "false", "false"}));

    // 10:01: the favourite comes on air, the spotlight stays until its
    // programme ends at 10:02.
    m_scheduler.advance(30'000);
    EXPECT_EQ(column(*now, "name"), QStringList({"Fav", "TRT 1"}));
    EXPECT_EQ(column(*vm.rows(), "title"), QStringList({"On now", "Starting soon", "Your favourites on air", "For you"}));
    EXPECT_EQ(vm.spotlightChannel(), "TRT 1");
    m_scheduler.advance(60'000);
    EXPECT_EQ(vm.spotlightChannel(), "FAV");
    EXPECT_EQ(vm.spotlightTitle(), "Match");

    vm.watchSpotlight();
    EXPECT_EQ(opened().id(), fav.id());
    m_router.pop();
    m_throttleClock.advanceMs(1'000);
    now->open(1);
    EXPECT_EQ(opened().id(), trt.id());
}

// Until the first read of every input has ended the tab shows that it loads,
// never that nothing is on: not while the guide is still being read, not
// before the channels are handed in, not while a big list is worked through.
TEST_F(LiveViews, DiscoverLoadsUntilItsFirstReadHasEnded) {
    const QList<Prog> onAir = {{"1", "News", local(14, 10, 0), local(14, 11, 0)}};
    {
        auto guideRead = std::make_shared<Completion>();
        AsyncProvider<EpgSnapshot> guide([guideRead, onAir]() -> QCoro::Task<EpgSnapshot> {
            QFuture<void> reading = guideRead->future();
            co_await reading;
            co_return snapshotOf(onAir);
        });
        LiveSources slow = sources();
        slow.guide = &guide;
        DiscoverViewModel vm(slow);
        vm.setChannels({channel("1", "TRT 1")});
        EXPECT_EQ(vm.state(), "") << "the guide is still being read";
        guideRead->finish();
        EXPECT_TRUE(test::waitUntil([&] { return vm.state() == "rows"; })) << vm.state().toStdString();
    }

    m_guide.setData(snapshotOf(onAir));
    DiscoverViewModel vm(sources());
    EXPECT_EQ(vm.state(), "") << "no channels handed in yet";
    MediaItemList many;
    for (int i = 1; i <= int(DiscoverViewModel::kWorkerFrom); ++i)
        many.append(channel(QString::number(i), QStringLiteral("Channel %1").arg(i)));
    QSignalSpy computed(&vm, &DiscoverViewModel::computed);
    vm.setChannels(many);
    // Worked through on a worker: loading until it is done (a worker done
    // before the view model waited for it hands its result over at once).
    if (computed.count() == 0)
        EXPECT_EQ(vm.state(), "");
    ASSERT_TRUE(test::waitUntil([&] { return computed.count() > 0; }));
    EXPECT_EQ(vm.state(), "rows");
    ASSERT_TRUE(vm.hasSpotlight());
    EXPECT_EQ(vm.spotlightTitle(), "News");

    // What the first read found decides from then on: an empty guide.
    m_guide.setData(EpgSnapshot());
    EXPECT_EQ(vm.state(), "noEpg");
}
