// The guide timeline's view model and list models: which channels show and
// what the empty state says, the tiles a row lists around the visible
// stretch, the minute ticker and the window move on a manual clock, the
// hover banner with its delayed clear, and opening a channel in the player.
#include "features/epg/epg_row_tiles_model.h"
#include "features/epg/epg_time_ruler.h"
#include "features/epg/epg_timeline_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "shared/player_location.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/model_tester.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::waitUntil;
namespace tl = morvet::epgtimeline;

namespace {

// Local times on days without a clock change.
QDateTime local(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute, second));
}

MediaItem channel(const QString &stream, const QString &name, const QString &guideId = {},
                  const QString &category = {}, const QString &source = QStringLiteral("s")) {
    MediaItem::Fields f;
    f.sourceId = source;
    f.streamId = stream;
    f.name = name;
    f.epgChannelId = guideId;
    f.categoryName = category;
    f.streamUrl = QStringLiteral("http://127.0.0.1:9/live/") + stream + QStringLiteral(".ts");
    f.kind = MediaKind::Live;
    return MediaItem(std::move(f));
}

struct Prog {
    const char *channel;
    const char *title;
    QDateTime start, stop;
    const char *description = "";
};

EpgSnapshot snapshotOf(const QList<Prog> &programs, const QString &source = QStringLiteral("s")) {
    EpgGuideBuilder builder(source);
    for (const Prog &p : programs)
        builder.add(EpgProgram(p.channel, p.title, p.description, p.start, p.stop));
    return EpgSnapshot::fromGuides({builder.finish()});
}

QStringList column(const QAbstractItemModel &model, const QByteArray &role) {
    const int r = model.roleNames().key(role);
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i, 0), r).toString();
    return out;
}

QVariant at(const QAbstractItemModel &model, int row, const QByteArray &role) {
    return model.data(model.index(row, 0), model.roleNames().key(role));
}

// The view model at 14:37:20 on 14 May, over a guide provider the test
// fills.
class TimelineTest : public test::AppScopeTest {
protected:
    TimelineTest() : m_guide([]() -> QCoro::Task<EpgSnapshot> { co_return EpgSnapshot(); }) {}

    std::unique_ptr<EpgTimelineViewModel> make() {
        auto vm = std::make_unique<EpgTimelineViewModel>(m_guide, m_scheduler);
        EXPECT_TRUE(waitUntil([&] { return vm->ready(); }));
        return vm;
    }
    // Runs the change and waits until the rows have been worked out again.
    template <class Change>
    static void andWait(EpgTimelineViewModel &vm, Change change) {
        QSignalSpy content(&vm, &EpgTimelineViewModel::contentChanged);
        change();
        EXPECT_TRUE(waitUntil([&] { return content.count() > 0; }));
    }
    static void setChannels(EpgTimelineViewModel &vm, MediaItemList channels) {
        andWait(vm, [&] { vm.setChannels(std::move(channels)); });
    }
    void setGuide(EpgTimelineViewModel &vm, const EpgSnapshot &snapshot) {
        andWait(vm, [&] { m_guide.setData(snapshot); });
    }

    ManualScheduler m_scheduler{local(14, 14, 37, 20).toMSecsSinceEpoch()};
    AsyncProvider<EpgSnapshot> m_guide;
};

// One guide for most cases: news.tv around the window start, a programme
// that ended yesterday, and programmes near the window's end.
EpgSnapshot newsGuide() {
    return snapshotOf({
        {"news.tv", "Yesterday", local(13, 20, 0), local(13, 21, 0)},
        {"news.tv", "  Morning \n  news  ", local(14, 13, 0), local(14, 14, 30), "  The   day's\tnews. "},
        {"news.tv", "Talk", local(14, 14, 30), local(14, 15, 0)},
        {"news.tv", "Minute", local(14, 15, 0), local(14, 15, 1)},
        {"news.tv", "Film", local(14, 15, 1), local(14, 17, 0)},
        {"news.tv", "Late", local(16, 14, 0), local(16, 14, 30)},
        {"news.tv", "Beyond", local(16, 14, 37), local(16, 16, 0)},
        {"42", "By stream id", local(14, 14, 0), local(14, 15, 0)},
        {"xxx.tv", "Adult", local(14, 14, 0), local(14, 15, 0)},
    });
}

} // namespace

TEST_F(TimelineTest, ShowsOnlyGuidedChannelsAndSaysWhyWhenNoneShows) {
    auto vm = make();
    test::ModelTester tester(vm->rows());
    const MediaItemList channels{
        channel("1", "UK: News One", "news.tv"),
        channel("42", "No guide id"),
        channel("7", "Wrong id", "nothing.tv"),
        channel("8", "Other source", "news.tv", {}, "other"),
        channel("10", "XXX Night", "xxx.tv"),
        channel("11", "Films", "news.tv", "Adult"),
    };
    setChannels(*vm, channels);

    // No snapshot yet: the guide is loading (or failed, or holds nothing).
    EXPECT_TRUE(vm->empty());
    EXPECT_EQ(vm->emptyMessageKey(), "live.noEpgFetchingMsg");
    m_guide.setError("the guide could not be read");
    EXPECT_TRUE(vm->empty());
    EXPECT_EQ(vm->emptyMessageKey(), "live.noEpgFetchingMsg");

    // A guide, but none of these channels in it.
    setGuide(*vm, snapshotOf({{"else.tv", "Other", local(14, 14, 0), local(14, 15, 0)}}));
    EXPECT_TRUE(vm->empty());
    EXPECT_EQ(vm->emptyMessageKey(), "live.noEpgChannelsMsg");

    // Adult channels never show, whatever the adult filter says; a channel
    // is found under its own source, by its guide id or else its stream id.
    const EpgSnapshot guide = newsGuide();
    setGuide(*vm, guide);
    QSignalSpy content(vm.get(), &EpgTimelineViewModel::contentChanged);
    EXPECT_FALSE(vm->empty());
    EXPECT_EQ(column(*vm->rows(), "name"), (QStringList{"News One", "No guide id"}));
    EXPECT_EQ(column(*vm->rows(), "itemId"), (QStringList{"s|1", "s|42"}));

    // The same snapshot and list again are not worked out again.
    m_guide.setData(guide);
    vm->setChannels(channels);
    test::drainEvents();
    EXPECT_EQ(content.count(), 0);

    // The catalogue read again (new records, the same channels): the rows
    // stay where they are, with the new records.
    QSignalSpy reset(vm->rows(), &QAbstractItemModel::modelReset);
    MediaItemList reread;
    for (const MediaItem &item : channels)
        reread.append(channel(item.streamId(), item.name() + " HD", item.epgChannelId(), item.categoryName(),
                              item.sourceId()));
    setChannels(*vm, reread);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(column(*vm->rows(), "name"), (QStringList{"News One HD", "No guide id HD"}));
    EXPECT_EQ(vm->channelAt(0), reread[0]);

    // A channel list without any of them.
    setChannels(*vm, {channel("7", "Wrong id", "nothing.tv")});
    EXPECT_TRUE(vm->empty());
    EXPECT_EQ(reset.count(), 1);
}

TEST_F(TimelineTest, OpensAtTheWindowStartWithTheWorkedMeasures) {
    auto vm = make();
    m_guide.setData(newsGuide()); // rows are worked out once channels come
    setChannels(*vm, {channel("1", "News", "news.tv")});

    // 14:37:20: the window starts at 13:37, the grid opens with 14:07 at its
    // left edge, the red line stands at the current minute.
    EXPECT_EQ(vm->windowStart(), local(14, 13, 37));
    EXPECT_EQ(vm->scrollToNowX(100'000), 120);
    EXPECT_EQ(vm->scrollToNowX(50), 50);
    EXPECT_TRUE(vm->nowLineShown());
    EXPECT_EQ(vm->nowLineX(), 60 * 4 - 1);
    EXPECT_TRUE(vm->jumpToNowDue());
    vm->markScrolledToNow();
    EXPECT_FALSE(vm->jumpToNowDue());

    // The ruler: the first full hour after 13:37 is 14:00, at 23 minutes
    // (92 px), with the day and month in the user's language.
    test::await(localeProvider().setLocale(QStringLiteral("en")));
    EpgTimeRuler first;
    first.setSize(QSizeF(EpgTimelineViewModel::kRulerSegmentWidth, tl::kHeaderHeight));
    first.setWindowStartMs(vm->windowStartMs());
    ASSERT_FALSE(first.hourMarksDrawn().isEmpty());
    EXPECT_EQ(first.hourMarksDrawn().first(), (tl::HourMark{23, 92, "14:00  14 May", true}));
    test::await(localeProvider().setLocale(QStringLiteral("de")));
    EXPECT_EQ(first.hourMarksDrawn().first().label, "14:00  14. Mai");
    // Each piece of the ruler draws its own ticks and the labels that reach
    // into it from the left.
    EpgTimeRuler second;
    second.setSize(first.size());
    second.setSegmentX(EpgTimelineViewModel::kRulerSegmentWidth);
    second.setWindowStartMs(vm->windowStartMs());
    EXPECT_EQ(second.hourMarksDrawn().first().x, 2012); // 22:00; 21:00's label ends before 1960
    EXPECT_EQ(first.halfHourTicksDrawn().last(), 1892);  // 21:30
    EXPECT_EQ(second.halfHourTicksDrawn().first(), 2132);
    EpgTimeRuler spilling; // a label close to the piece's left edge is drawn by both pieces
    spilling.setSize(first.size());
    spilling.setSegmentX(1960);
    spilling.setWindowStartMs(double(local(14, 13, 55).toMSecsSinceEpoch())); // 22:00 at 1940
    EXPECT_EQ(spilling.hourMarksDrawn().first().x, 1940);
}

TEST_F(TimelineTest, RowsListTheTilesAroundTheVisibleStretch) {
    auto vm = make();
    m_guide.setData(newsGuide()); // rows are worked out once channels come
    setChannels(*vm, {channel("1", "News", "news.tv")});
    EpgRowTilesModel tiles;
    test::ModelTester tester(&tiles);
    tiles.setTimeline(vm.get());
    tiles.setRow(0);

    // Every programme overlapping the window is placed; "Yesterday" ended
    // before it, "Beyond" starts at its end.
    EXPECT_EQ(tiles.placedCount(), 5);
    EXPECT_EQ(tiles.rowCount(), 0); // nothing in view yet

    vm->setViewport(0, 1000); // the stretch 0 ... 1920 px
    EXPECT_EQ(vm->span(), (tl::PixelSpan{0, 1920}));
    ASSERT_EQ(tiles.rowCount(), 4);
    EXPECT_EQ(column(tiles, "title"), (QStringList{"Morning news", "Talk", "Minute", "Film"}));
    EXPECT_EQ(column(tiles, "startText"), (QStringList{"13:00", "14:30", "15:00", "15:01"}));
    // Began before the window: from its left edge, 53 minutes wide.
    EXPECT_EQ(at(tiles, 0, "tileLeft").toInt(), 0);
    EXPECT_EQ(at(tiles, 0, "tileWidth").toInt(), 212);
    EXPECT_FALSE(at(tiles, 0, "live").toBool());
    EXPECT_TRUE(at(tiles, 0, "showsTitle").toBool());
    EXPECT_EQ(at(tiles, 1, "tileLeft").toInt(), 212);
    EXPECT_TRUE(at(tiles, 1, "live").toBool()); // 14:30 to 15:00, at 14:37
    EXPECT_EQ(at(tiles, 2, "tileWidth").toInt(), 4); // one minute
    EXPECT_FALSE(at(tiles, 2, "showsTitle").toBool());

    // Scrolled to the window's end: the early tiles go, the late one comes.
    vm->setViewport(tl::kGridWidth - 1000, 1000);
    EXPECT_EQ(column(tiles, "title"), (QStringList{"Late"}));
    // Back by small steps: tiles come and go at the ends only.
    QSignalSpy resets(&tiles, &QAbstractItemModel::modelReset);
    for (int x = tl::kGridWidth - 1000; x >= 0; x -= 300)
        vm->setViewport(x, 1000);
    vm->setViewport(0, 1000);
    EXPECT_EQ(column(tiles, "title"), (QStringList{"Morning news", "Talk", "Minute", "Film"}));
    EXPECT_LE(resets.count(), 2); // where "Film" and "Late" are far apart, none overlaps
    vm->setViewport(1200, 1000);
    EXPECT_EQ(column(tiles, "title"), (QStringList{"Film"})); // the only one reaching past 480 px

    // A row outside the rows lists nothing.
    tiles.setRow(3);
    EXPECT_EQ(tiles.placedCount(), 0);
    EXPECT_EQ(tiles.rowCount(), 0);
}

TEST_F(TimelineTest, TheMinuteTickMovesTheLiveMarksAndTheWindow) {
    auto vm = make();
    m_guide.setData(newsGuide()); // rows are worked out once channels come
    setChannels(*vm, {channel("1", "News", "news.tv")});
    vm->markScrolledToNow();
    vm->setViewport(0, 1000);
    EpgRowTilesModel tiles;
    test::ModelTester tester(&tiles);
    tiles.setTimeline(vm.get());
    tiles.setRow(0);
    QSignalSpy changed(&tiles, &QAbstractItemModel::dataChanged);
    QSignalSpy now(vm.get(), &EpgTimelineViewModel::nowChanged);

    // The first tick comes 40 s later, just after 14:38.
    m_scheduler.advance(39'999);
    EXPECT_EQ(now.count(), 0);
    m_scheduler.advance(1);
    EXPECT_EQ(now.count(), 1);
    EXPECT_EQ(vm->nowLineX(), 61 * 4 - 1);
    EXPECT_EQ(changed.count(), 0); // still the same programme on air

    // At 15:00 the live mark moves from "Talk" to "Minute".
    m_scheduler.advance(local(14, 15, 0).toMSecsSinceEpoch() - m_scheduler.clock().nowMs());
    EXPECT_FALSE(at(tiles, 0, "live").toBool());
    EXPECT_FALSE(at(tiles, 1, "live").toBool());
    EXPECT_TRUE(at(tiles, 2, "live").toBool());
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(2).value<QList<int>>(), QList<int>{EpgRowTilesModel::LiveRole});

    // 48 hours after the window start nothing moves; at the next tick the
    // window starts an hour before now and the jump to now is due again.
    QSignalSpy moved(vm.get(), &EpgTimelineViewModel::windowChanged);
    m_scheduler.advance(local(16, 13, 37, 30).toMSecsSinceEpoch() - m_scheduler.clock().nowMs());
    EXPECT_EQ(moved.count(), 0);
    EXPECT_FALSE(vm->jumpToNowDue());
    m_scheduler.advance(60'000);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(vm->windowStart(), local(16, 12, 38));
    EXPECT_TRUE(vm->jumpToNowDue());
    // The row follows the new window: only the late programmes are in it.
    vm->setViewport(0, 1000);
    EXPECT_EQ(column(tiles, "title"), (QStringList{"Late", "Beyond"}));
}

TEST_F(TimelineTest, TheBannerShowsTheHoveredProgrammeAndGoesAQuarterSecondAfterThePointer) {
    auto vm = make();
    m_guide.setData(newsGuide()); // rows are worked out once channels come
    setChannels(*vm, {channel("1", "UK: News One", "news.tv")});
    vm->setViewport(0, 1000);
    EpgRowTilesModel tiles;
    tiles.setTimeline(vm.get());
    tiles.setRow(0);
    QSignalSpy hovered(vm.get(), &EpgTimelineViewModel::hoveredChanged);

    tiles.hover(0);
    ASSERT_TRUE(vm->hasHovered());
    EXPECT_EQ(vm->hoveredChannel(), "News One");
    EXPECT_EQ(vm->hoveredTitle(), "Morning news");
    EXPECT_EQ(vm->hoveredTimes(), QString::fromUtf8("13:00 \u2013 14:30"));
    EXPECT_EQ(vm->hoveredDescription(), "The day's news.");
    EXPECT_FALSE(vm->hoveredLive()); // over at 14:30
    EXPECT_EQ(vm->hoveredKey(), "s|1|" + QString::number(local(14, 13, 0).toMSecsSinceEpoch()));
    // The same programme again changes nothing.
    tiles.hover(0);
    EXPECT_EQ(hovered.count(), 1);
    tiles.hover(1);
    EXPECT_EQ(hovered.count(), 2);
    EXPECT_TRUE(vm->hoveredLive());
    EXPECT_EQ(vm->hoveredDescription(), "");

    // Leaving the grid, then onto the banner within 250 ms keeps it.
    vm->leaveGrid();
    m_scheduler.advance(249);
    vm->enterBanner();
    m_scheduler.advance(1'000);
    EXPECT_TRUE(vm->hasHovered());
    // Leaving the banner clears it 250 ms later; its texts stay for the fade.
    vm->leaveBanner();
    m_scheduler.advance(249);
    EXPECT_TRUE(vm->hasHovered());
    m_scheduler.advance(1);
    EXPECT_FALSE(vm->hasHovered());
    EXPECT_EQ(vm->hoveredTitle(), "Talk");
    // Another tile entered before the clear is due cancels it.
    tiles.hover(0);
    vm->leaveGrid();
    m_scheduler.advance(100);
    tiles.hover(1);
    m_scheduler.advance(1'000);
    EXPECT_TRUE(vm->hasHovered());
    EXPECT_EQ(vm->hoveredTitle(), "Talk");
    // A clear still waiting when the view goes never arrives.
    vm->leaveGrid();
    vm.reset();
    m_scheduler.advance(1'000);
    EXPECT_EQ(m_scheduler.pendingCount(), 0);
}

TEST_F(TimelineTest, AProgrammeOpensItsChannelLiveOncePerThrottleWindow) {
    ManualClock clock(1'000'000);
    NavThrottle throttle(clock);
    Router router(throttle);
    auto vm = make();
    vm->setRouter(&router);
    m_guide.setData(snapshotOf({{"news.tv", "Over", local(13, 12, 0), local(14, 13, 50)},
                                {"news.tv", "Later", local(14, 13, 50), local(14, 16, 0)}}));
    const MediaItem news = channel("1", "UK: News One", "news.tv");
    setChannels(*vm, {news});
    vm->setViewport(0, 1000);
    EpgRowTilesModel tiles;
    tiles.setTimeline(vm.get());
    tiles.setRow(0);
    ASSERT_EQ(tiles.rowCount(), 2);

    tiles.open(0); // a programme that is over still opens the channel live
    ASSERT_EQ(router.stack().size(), 2);
    EXPECT_EQ(router.stack().last().location, "/player");
    const PlayerLocation args = router.stack().last().extra.value<PlayerLocation>();
    EXPECT_EQ(args, PlayerLocation::live(news));
    EXPECT_TRUE(args.isLive);
    EXPECT_EQ(args.startMs, 0);
    EXPECT_EQ(args.item.streamUrl(), news.streamUrl());

    router.pop();
    clock.advanceMs(399);
    tiles.open(1); // refused: under 400 ms after the last push
    EXPECT_EQ(router.stack().size(), 1);
    clock.advanceMs(1);
    tiles.open(1);
    EXPECT_EQ(router.stack().size(), 2);
    tiles.open(7); // no such tile
    EXPECT_EQ(router.stack().size(), 2);
}

TEST(EpgTimelineSpans, TheVisibleStretchMovesInSteps) {
    EXPECT_EQ(tl::spanFor(0, 1000), (tl::PixelSpan{0, 1920}));
    EXPECT_EQ(tl::spanFor(100, 1000), (tl::PixelSpan{0, 1920}));
    EXPECT_EQ(tl::spanFor(481, 1000), (tl::PixelSpan{0, 2400}));
    EXPECT_EQ(tl::spanFor(960, 1000), (tl::PixelSpan{480, 2880}));
    EXPECT_EQ(tl::spanFor(11'000, 760), (tl::PixelSpan{10'080, 11'760}));
    const QList<tl::Tile> tiles{{0, 100, false}, {100, 400, false}, {500, 4, false}, {504, 2000, false}};
    EXPECT_EQ(tl::tilesInSpan(tiles, {0, 480}), (tl::IndexRange{0, 2}));
    EXPECT_EQ(tl::tilesInSpan(tiles, {480, 960}), (tl::IndexRange{1, 4}));
    EXPECT_EQ(tl::tilesInSpan(tiles, {2400, 2880}), (tl::IndexRange{3, 4})); // the long one reaches in
    EXPECT_EQ(tl::tilesInSpan(tiles, {2880, 3360}), (tl::IndexRange{4, 4}));
    EXPECT_EQ(tl::tilesInSpan({}, {0, 480}), (tl::IndexRange{0, 0}));
}
