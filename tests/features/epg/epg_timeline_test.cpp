/*
 * Checks the guide timeline's arithmetic, its choice of programmes and channels, and its minute
 * clock against fixed local times, without a view. The numbers share one scale: 4 px per minute
 * over a window of 2940 minutes (49 hours, 11760 px) that starts an hour before now, cut to the
 * minute. The first tests call free functions with explicit times; the row test feeds them a
 * snapshot from a guide builder. The last drives the clock object by advancing a manual scheduler,
 * so its steps build on each other and must stay in order.
 */
#include "features/epg/epg_timeline.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;
namespace tl = morvet::epgtimeline;

namespace {

// Local times on a day without a clock change.
QDateTime local(int day, int hour, int minute, int second = 0, int month = 5) {
    // Month comes last and defaults to May, so the February and August cases must pass the seconds
    // too.
    return QDateTime(QDate(2024, month, day), QTime(hour, minute, second));
}

// Leaving out the guide id gives a channel that can only be found by its stream id.
MediaItem channel(const QString &source, const QString &stream, const QString &name, const QString &guideId = {},
                  const QString &category = {}) {
    MediaItem::Fields f;
    f.sourceId = source;
    f.streamId = stream;
    f.name = name;
    f.epgChannelId = guideId;
    f.categoryName = category;
    f.kind = MediaKind::Live;
    return MediaItem(std::move(f));
}

// Builds a formatter straight from a language code, so one test can compare two languages side by
// side.
LocaleFormat builtIn(const char *code) {
    const QString c = QString::fromLatin1(code);
    return LocaleFormat(Translations(c, Translations::readFlatTable(c, QString())));
}

} // namespace

TEST(EpgTimeline, OpeningTheViewSetsWindowRulerAndScrollPosition) {
    const LocaleFormat english = builtIn("en");
    const struct {
        QDateTime now;
        QDateTime windowStart;
        int firstOffset;
        QString firstLabel;
        int scrollX;
        qint64 firstTickMs;
    } cases[] = {
        // 14:37:20: the window 13:37 to 14:37 two days later; the first full
        // hour, 14:00, stands at 23 minutes (92 px); 14:07 at the left edge;
        // the first tick 40 s later.
        {local(14, 14, 37, 20), local(14, 13, 37), 23, "14:00  14 May", 120, 40'000},
        {local(14, 14, 0, 5), local(14, 13, 0), 0, "13:00  14 May", 120, 55'000},
        {local(14, 0, 20), local(13, 23, 20), 40, "00:00  14 May", 120, 60'000},
    };
    for (const auto &c : cases) {
        const QDateTime start = tl::windowStartFor(c.now);
        EXPECT_EQ(start, c.windowStart);
        const QList<tl::HourMark> marks = tl::hourMarks(start, english);
        // Stops here on an empty list, since first() and last() below need at least one mark.
        ASSERT_FALSE(marks.isEmpty());
        EXPECT_EQ(marks.first(), (tl::HourMark{c.firstOffset, c.firstOffset * 4, c.firstLabel, true}));
        // The last full hour may stand exactly on the ruler's end: offset 0 gives 60 * 49 = 2940,
        // while offset 23 gives 23 + 60 * 48 = 2903.
        EXPECT_EQ(marks.last().offsetMinutes, c.firstOffset + 60 * ((2940 - c.firstOffset) / 60));
        // The view opens 30 minutes before now, (60 - 30) * 4 = 120 px. The limit of 100,000 is
        // far too large to cap it.
        EXPECT_EQ(tl::scrollToNowX(start, c.now, 100'000), c.scrollX);
        // On an exact minute the delay is a full 60 s, not zero.
        EXPECT_EQ(tl::firstTickDelayMs(c.now), c.firstTickMs);
    }
    const QList<tl::HourMark> marks = tl::hourMarks(local(14, 13, 37), english);
    EXPECT_EQ(marks[1], (tl::HourMark{83, 332, "15:00", false}));
    // Midnight carries the date again, as the first mark does: ten hours after 14:00 is 23 + 600 =
    // 623 minutes.
    EXPECT_EQ(marks[10], (tl::HourMark{623, 2492, "00:00  15 May", true}));
    const QList<int> half = tl::halfHourTicks(local(14, 13, 0));
    // 13:30 is 30 minutes in, at 120 px; the last tick stands 30 minutes before the end.
    EXPECT_EQ(half.first(), 120);
    EXPECT_EQ(half.last(), 11760 - 120); // none past the ruler's end
    // 2024 is a leap year, so the mark after 23:00 on 29 February is 1 March.
    EXPECT_EQ(tl::hourMarks(local(29, 22, 10, 0, 2), english)[1].label, "00:00  1 Mar");
    // The day marks are the language's own: Turkish as it always was.
    EXPECT_EQ(tl::hourMarks(local(9, 22, 10, 0, 8), builtIn("tr"))[1].label, QString::fromUtf8("00:00  10 Ağu"));
    EXPECT_EQ(tl::hourMarks(local(9, 22, 10, 0, 8), english)[1].label, "00:00  10 Aug");
    EXPECT_EQ(tl::clockText(local(14, 9, 5, 59)), "09:05");
}

TEST(EpgTimeline, ProgrammeTilesAndTheNowLine) {
    const qint64 window = local(14, 13, 37).toMSecsSinceEpoch();
    const qint64 now = local(14, 14, 37, 20).toMSecsSinceEpoch();
    auto ms = [](const QDateTime &t) { return t.toMSecsSinceEpoch(); };
    // A tile is left edge, width and whether it is on air. Widths count only the part inside the
    // window: 13:37 to 14:30 is 53 minutes, 212 px. A programme with no or negative length still
    // gets 2 px.
    const struct {
        QDateTime start, stop;
        tl::Tile tile;
    } cases[] = {
        {local(14, 13, 0), local(14, 14, 30), {0, 212, false}},          // began before the window
        {local(14, 14, 30), local(14, 15, 0), {212, 120, true}},         // on air
        {local(14, 15, 0), local(14, 15, 1), {332, 4, false}},           // one minute
        {local(14, 15, 0), local(14, 15, 0), {332, 2, false}},           // no length
        {local(14, 15, 0), local(14, 14, 0), {332, 2, false}},           // stop before start
        {local(14, 15, 0, 30), local(14, 15, 31, 59), {332, 124, false}}, // whole minutes, truncated
    };
    for (const auto &c : cases)
        EXPECT_EQ(tl::placeProgram(window, ms(c.start), ms(c.stop), now), c.tile) << c.start.toString().toStdString();

    // The line stands one pixel left of its minute: 60 * 4 - 1. At the window start that gives -1,
    // which still counts as shown.
    EXPECT_EQ(tl::nowLineX(local(14, 13, 37), local(14, 14, 37, 20)), 239);
    EXPECT_EQ(tl::nowLineX(local(14, 13, 37), local(14, 13, 37)), -1);
    // Both ends of the window are included: minute 2940 gives 11759, and a minute outside on
    // either side gives no line.
    EXPECT_EQ(tl::nowLineX(local(14, 13, 37), local(16, 14, 37)), 11759);
    EXPECT_EQ(tl::nowLineX(local(14, 13, 37), local(16, 14, 38)), std::nullopt);
    EXPECT_EQ(tl::nowLineX(local(14, 13, 37), local(14, 13, 36)), std::nullopt);
    // 13 minutes in, half an hour earlier would be negative, so the position stops at 0; near the
    // window's end it stops at the given maximum.
    EXPECT_EQ(tl::scrollToNowX(local(14, 13, 37), local(14, 13, 50), 5000), 0);
    EXPECT_EQ(tl::scrollToNowX(local(14, 13, 37), local(16, 14, 0), 5000), 5000);
}

TEST(EpgTimeline, RowsDrawWhatOverlapsTheWindowAndOnlyGuidedChannelsShow) {
    const QDateTime window = local(14, 13, 37);
    auto program = [](const char *channel, const char *title, const QDateTime &start, const QDateTime &stop) {
        return EpgProgram(channel, title, {}, start, stop);
    };
    // The guide belongs to source "s", which is why the same guide id under another source finds
    // nothing below.
    EpgGuideBuilder builder("s");
    builder.add(program("news.tv", "Ended", local(14, 12, 0), local(14, 13, 37)));
    builder.add(program("news.tv", "Running", local(14, 13, 0), local(14, 14, 0)));
    builder.add(program("news.tv", "Last", local(16, 14, 36), local(16, 15, 0)));
    builder.add(program("news.tv", "Beyond", local(16, 14, 37), local(16, 16, 0)));
    builder.add(program("42", "By stream id", local(14, 14, 0), local(14, 15, 0)));
    builder.add(program("late.tv", "Outside the window", local(20, 10, 0), local(20, 11, 0)));
    builder.add(program("xxx.tv", "Adult", local(14, 14, 0), local(14, 15, 0)));
    const EpgSnapshot snapshot = EpgSnapshot::fromGuides({builder.finish()});

    // The window's edges are exclusive for programmes: "Ended" stops exactly at its start and
    // "Beyond" begins exactly at its end, so neither is listed.
    const QList<tl::RowTile> row = tl::rowTiles(snapshot, "s", "news.tv", window, local(14, 13, 40));
    ASSERT_EQ(row.size(), 2);
    EXPECT_EQ(row[0].program.title(), "Running");
    EXPECT_EQ(row[0].tile, (tl::Tile{0, 92, true}));
    EXPECT_EQ(row[1].program.title(), "Last");
    // "Last" begins one minute before the window's end: 2939 * 4 = 11756.
    EXPECT_EQ(row[1].tile.left, 11756);

    const QList<MediaItem> channels{
        channel("s", "1", "News", "news.tv"),
        channel("s", "42", "No guide id"),                 // found by its stream id
        channel("s", "7", "Wrong id", "nothing.tv"),       // no second look by stream id
        channel("other", "8", "Other source", "news.tv"),  // programmes of another source
        channel("s", "9", "Late", "late.tv"),              // shown though nothing falls in the window
        channel("s", "10", "XXX Night", "xxx.tv"),         // adult by name
        channel("s", "11", "Films", "news.tv", "Adult"),   // adult by category
    };
    // The result holds positions in the list passed in, not channels, so it is only valid for that
    // same list.
    EXPECT_EQ(tl::visibleChannels(snapshot, channels), (QList<qsizetype>{0, 1, 4}));
    EXPECT_TRUE(tl::visibleChannels(EpgSnapshot(), channels).isEmpty());
}

TEST(EpgTimeline, TheMinuteTickerAndTheWindowMoveOnAManualClock) {
    ManualScheduler scheduler(local(14, 14, 37, 20).toMSecsSinceEpoch());
    EpgTimelineClock clock(scheduler);
    QSignalSpy ticks(&clock, &EpgTimelineClock::ticked);
    QSignalSpy moves(&clock, &EpgTimelineClock::windowMoved);
    EXPECT_EQ(clock.windowStart(), local(14, 13, 37));
    clock.start();
    // Set here so that the window move further down can be seen to clear it.
    clock.setScrolledToNow();

    // One millisecond short of 14:38, which pins the first tick to the minute boundary.
    scheduler.advance(39'999);
    EXPECT_EQ(ticks.count(), 0);
    scheduler.advance(1);
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_EQ(clock.now(), local(14, 14, 38));
    scheduler.advance(60'000);
    EXPECT_EQ(ticks.count(), 2);

    // 48 hours after the window start the window stays; a minute later it
    // moves, and the jump to now is due again.
    scheduler.advance(local(16, 13, 37).toMSecsSinceEpoch() - scheduler.clock().nowMs());
    EXPECT_EQ(moves.count(), 0);
    EXPECT_EQ(clock.windowStart(), local(14, 13, 37));
    EXPECT_TRUE(clock.scrolledToNow());
    scheduler.advance(60'000);
    EXPECT_EQ(moves.count(), 1);
    // The new window again starts an hour before now, which is 13:38.
    EXPECT_EQ(clock.windowStart(), local(16, 12, 38));
    EXPECT_FALSE(clock.scrolledToNow());

    // Closed: no tick arrives any more, nor one still waiting.
    clock.stop();
    // Counted after the stop, because the two days above have already added many ticks.
    const int before = int(ticks.count());
    scheduler.advance(3'600'000);
    EXPECT_EQ(ticks.count(), before);
    // Stopped before its first tick is due, so the wait already scheduled by start() must be
    // dropped as well.
    EpgTimelineClock closedEarly(scheduler);
    QSignalSpy early(&closedEarly, &EpgTimelineClock::ticked);
    closedEarly.start();
    closedEarly.stop();
    scheduler.advance(120'000);
    EXPECT_EQ(early.count(), 0);
}
