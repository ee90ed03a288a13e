#include "features/player/screen/seek_bar_model.h"

#include "core/state/clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;

namespace {

constexpr qint64 kHour = 3'600'000;
constexpr qint64 kMinute = 60'000;

QList<qint64> seeks(const QSignalSpy &spy) {
    QList<qint64> out;
    for (const QList<QVariant> &call : spy)
        out.append(call.at(0).toLongLong());
    return out;
}

} // namespace

TEST(SeekBar, FractionsOfThePositionBar) {
    ManualClock clock;
    SeekBarModel bar(clock);
    struct Case {
        qint64 position, buffered, duration;
        bool hasBar;
        double played, bufferedShare;
    };
    const Case cases[] = {
        {0, 0, 0, false, 0, 0},                // no duration yet: no bar
        {30'000, 50'000, 0, false, 0, 0},
        {0, 0, 1, true, 0, 0},                 // drawn from the first non-zero duration
        {30'000, 60'000, 120'000, true, 0.25, 0.5},
        {150'000, 200'000, 120'000, true, 1, 1}, // clamped to the duration
        {-5, -5, 120'000, true, 0, 0},
    };
    for (const Case &c : cases) {
        bar.setValues(c.position, c.buffered, c.duration);
        EXPECT_EQ(bar.hasBar(), c.hasBar) << c.position << "/" << c.duration;
        EXPECT_DOUBLE_EQ(bar.playedFraction(), c.played) << c.position << "/" << c.duration;
        EXPECT_DOUBLE_EQ(bar.bufferedFraction(), c.bufferedShare) << c.position << "/" << c.duration;
    }
    bar.setValues(65'000, 0, 2 * kHour);
    EXPECT_EQ(bar.startText(), "01:05");
    EXPECT_EQ(bar.endText(), "02:00:00");
}

TEST(SeekBar, HiddenItKeepsTheValuesAndAnnouncesThemWhenShown) {
    ManualClock clock;
    SeekBarModel bar(clock);
    QSignalSpy changed(&bar, &SeekBarModel::changed);
    bar.setShown(false);
    changed.clear();
    bar.setValues(30'000, 60'000, 120'000); // the video's frames while nobody sees the bar
    bar.setValues(31'000, 61'000, 120'000);
    EXPECT_TRUE(changed.isEmpty());
    bar.setShown(true);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(bar.startText(), "00:31");
    EXPECT_DOUBLE_EQ(bar.bufferedFraction(), 61.0 / 120.0);
}

TEST(SeekBar, PressSeeksAtOnceDragSeeksOnReleaseAndTheBubbleStaysOverTheBar) {
    ManualClock clock;
    SeekBarModel bar(clock);
    QSignalSpy seek(&bar, &SeekBarModel::seekRequested);
    bar.setValues(0, 0, 2 * kHour);
    bar.setBarWidth(1000);

    bar.press(0.75);
    EXPECT_EQ(seeks(seek), QList<qint64>({90 * kMinute})); // 1:30:00 at once

    bar.startDrag();
    bar.moveDrag(0.5);
    EXPECT_TRUE(bar.hovering());
    EXPECT_EQ(bar.bubbleText(), "01:00:00");
    bar.leave(); // leaving the strip during a drag keeps the bubble
    EXPECT_TRUE(bar.hovering());
    EXPECT_EQ(seek.size(), 1); // nothing until the release
    bar.endDrag();
    EXPECT_EQ(seeks(seek).last(), kHour);
    EXPECT_FALSE(bar.hovering());
    EXPECT_FALSE(bar.dragging());

    // The bubble's centre keeps 60 px from either end.
    const std::pair<double, double> centres[] = {{0.0, 60}, {0.03, 60}, {0.5, 500}, {0.99, 940}, {1.5, 940}};
    for (const auto &[fraction, centre] : centres) {
        bar.hover(fraction);
        EXPECT_DOUBLE_EQ(bar.bubbleCenter(), centre) << fraction;
    }
    bar.leave();
    EXPECT_FALSE(bar.hovering());

    // Controls that hide during a drag end it without a seek.
    bar.startDrag();
    bar.moveDrag(0.2);
    bar.setShown(false);
    EXPECT_FALSE(bar.dragging());
    EXPECT_FALSE(bar.hovering());
    bar.endDrag();
    EXPECT_EQ(seek.size(), 2);
}

TEST(SeekBar, TheLiveWindow) {
    ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(21, 30)).toMSecsSinceEpoch());
    SeekBarModel bar(clock);
    bar.setLive(true);
    bar.setHasGoLive(true);
    QSignalSpy seek(&bar, &SeekBarModel::seekRequested);
    QSignalSpy goLive(&bar, &SeekBarModel::goLiveRequested);

    bar.setValues(0, 0, 0);
    EXPECT_FALSE(bar.hasBar()); // a window of 0: only the badge
    // Less than a minute (a plain live stream's cache) would read one clock
    // minute three times: only the badge.
    bar.setValues(5000, 0, 40'000);
    EXPECT_FALSE(bar.hasBar());
    bar.setValues(5000, 0, SeekBarModel::kMinLiveWindowMs);
    EXPECT_TRUE(bar.hasBar());

    bar.setValues(5000, 0, 20 * kMinute);
    EXPECT_TRUE(bar.atLiveEdge());
    EXPECT_DOUBLE_EQ(bar.playedFraction(), 1.0);
    EXPECT_EQ(bar.startText(), "21:10");
    EXPECT_EQ(bar.middleText(), "21:30");
    EXPECT_EQ(bar.endText(), "21:30");

    bar.press(0.5);
    EXPECT_EQ(seeks(seek), QList<qint64>({10 * kMinute}));
    EXPECT_FALSE(bar.atLiveEdge()); // the pill offers "go live"
    EXPECT_EQ(bar.middleText(), "21:20");
    clock.advanceMs(kMinute); // the playhead keeps its share of the window
    EXPECT_EQ(bar.middleText(), "21:21");
    bar.hover(0.25);
    EXPECT_EQ(bar.bubbleText(), "21:16");

    bar.press(0.996); // the last half per cent is the live edge
    EXPECT_EQ(goLive.size(), 1);
    EXPECT_EQ(seek.size(), 1);
    EXPECT_TRUE(bar.atLiveEdge());

    // Without a way back to the edge it seeks 2 s before the window's end.
    bar.setHasGoLive(false);
    bar.goLive();
    EXPECT_EQ(seeks(seek).last(), 20 * kMinute - 2000);
}
