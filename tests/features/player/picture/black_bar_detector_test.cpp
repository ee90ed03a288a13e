/*
 * Checks black bar measuring in two layers, on painted frames and a hand-driven clock. The first
 * tests hand frames to the fake player as screenshots and read the percentages BlackBarDetector
 * works out from its samples. The later ones run BlackBarDetection on top of it, which waits for a
 * video size, stores results by address in a cache shared across objects, sets the fill value and
 * emits notices. Nothing moves by itself: a run goes forward only while a test advances the
 * scheduler and processes events, so the helpers do both in turn until the awaited state is
 * reached.
 */
#include "features/player/picture/black_bar_detection.h"
#include "features/player/picture/black_bar_detector.h"

#include "core/l10n/locale_notifier.h"
#include "core/state/scheduler.h"
#include "features/player/engine/fake_player.h"
#include "features/player/picture/video_zoom_mode.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/log_capture.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::LogCapture;

namespace {

// A frame of one strong colour with black bars of the given pixel sizes.
QImage frame(int w, int h, int top, int bottom, int left = 0, int right = 0, QColor bar = Qt::black) {
    // The fill colour is far brighter than the dark limit of 24, so only the painted bars can
    // count as black. A bar of size 0 paints nothing, which leaves that side as content.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(48, 128, 192));
    QPainter p(&image);
    p.fillRect(0, 0, w, top, bar);
    p.fillRect(0, h - bottom, w, bottom, bar);
    p.fillRect(0, 0, left, h, bar);
    p.fillRect(w - right, 0, right, h, bar);
    return image;
}

// Runs the event loop and moves the manual clock on until done holds.
void driveUntil(ManualScheduler &scheduler, const std::function<bool()> &done) {
    // Steps of 100 ms let events queued by one timer run before the clock reaches the next. The
    // bound of 1000 steps, 100 seconds of manual time, turns a run that never ends into a failed
    // test instead of a hang.
    for (int i = 0; i < 1000 && !done(); ++i) {
        QCoreApplication::processEvents();
        scheduler.advance(100);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(done());
}

std::optional<BlackBarResult> detect(FakePlayer &player, ManualScheduler &scheduler) {
    // The outer optional tells whether the run delivered at all, the inner one is the detector's
    // own answer, which may be empty. These variables stand before the runner, so they outlive it.
    std::optional<std::optional<BlackBarResult>> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = test::detail::capture(BlackBarDetector::detect(player, scheduler), result, error, done);
    driveUntil(scheduler, [&] { return done; });
    if (error)
        std::rethrow_exception(error);
    return *result;
}

// Frames from a list, then nothing.
std::function<std::optional<QImage>()> frames(QList<QImage> list) {
    // The lambda is copied along with its std::function, so the list sits behind a shared pointer:
    // copies take from one queue and no frame is served twice.
    auto queue = std::make_shared<QList<QImage>>(std::move(list));
    return [queue]() -> std::optional<QImage> {
        if (queue->isEmpty())
            return std::nullopt;
        return queue->takeFirst();
    };
}

} // namespace

TEST(BlackBarDetector, MeasuresBarsOnEverySide) {
    FakePlayer player;
    ManualScheduler scheduler;
    // Each side is measured against its own dimension: 12 of 100 rows give 0.12, while 10 and 6 of
    // 200 columns give 0.05 and 0.03.
    player.screenshotSource = [] { return std::optional<QImage>(frame(200, 100, 12, 12, 10, 6)); };
    const std::optional<BlackBarResult> result = detect(player, scheduler);
    ASSERT_TRUE(result.has_value());
    EXPECT_DOUBLE_EQ(result->top, 0.12);
    EXPECT_DOUBLE_EQ(result->bottom, 0.12);
    EXPECT_DOUBLE_EQ(result->left, 0.05);
    EXPECT_DOUBLE_EQ(result->right, 0.03);
    EXPECT_EQ(result->frameWidth, 200);
    EXPECT_EQ(result->frameHeight, 100);
    EXPECT_EQ(result->samples, 10);
    EXPECT_EQ(player.count("screenshot"), 10);
}

TEST(BlackBarDetector, TakesTenSamples600MsApart) {
    FakePlayer player;
    ManualScheduler scheduler;
    const qint64 start = scheduler.clock().nowMs();
    player.screenshotSource = [] { return std::optional<QImage>(frame(40, 40, 0, 0)); };
    const std::optional<BlackBarResult> result = detect(player, scheduler);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (BlackBarResult{0, 0, 0, 0, 40, 40, 10}));
    // Ten samples have nine gaps between them, so 5400 ms at least. The clock moves in steps of
    // 100 ms and may overshoot, hence no exact value.
    EXPECT_GE(scheduler.clock().nowMs() - start, 9 * 600);
}

TEST(BlackBarDetector, NoBarIsMeasuredDeeperThan35Percent) {
    FakePlayer player;
    ManualScheduler scheduler;
    // Left and right 40 % black; top and bottom 50 %.
    player.screenshotSource = [] { return std::optional<QImage>(frame(200, 100, 0, 0, 80, 80)); };
    std::optional<BlackBarResult> result = detect(player, scheduler);
    EXPECT_DOUBLE_EQ(result->left, 0.35);
    EXPECT_DOUBLE_EQ(result->right, 0.35);
    // The two bars meet and the whole frame is black. The detector still reports 0.35 for each
    // rather than no result; turning down a picture with too little content is left to
    // BlackBarDetection.
    player.screenshotSource = [] { return std::optional<QImage>(frame(200, 100, 50, 50)); };
    result = detect(player, scheduler);
    EXPECT_DOUBLE_EQ(result->top, 0.35);
    EXPECT_DOUBLE_EQ(result->bottom, 0.35);
}

TEST(BlackBarDetector, DarkMeansLumaOfAtMost24) {
    FakePlayer player;
    ManualScheduler scheduler;
    // For a grey the luma equals its channel value, so 24 and 25 lie on either side of the limit.
    player.screenshotSource = [] { return std::optional<QImage>(frame(100, 100, 10, 10, 0, 0, QColor(24, 24, 24))); };
    EXPECT_DOUBLE_EQ(detect(player, scheduler)->top, 0.10);
    player.screenshotSource = [] { return std::optional<QImage>(frame(100, 100, 10, 10, 0, 0, QColor(25, 25, 25))); };
    EXPECT_DOUBLE_EQ(detect(player, scheduler)->top, 0.0);

    // A line is black with at least 97 % of its sampled pixels dark: a bright
    // dot on every 25th sampled pixel (4 %) makes it content.
    QImage dotted = frame(200, 100, 10, 0);
    // Every second pixel is sampled, so a row of 200 gives 100 samples, and the dots at 0, 50, 100
    // and 150 leave 96 % dark, just under the limit. Only row 0 is dotted: the rows below are
    // still black, yet the bar is 0, because the scan from the edge stops at the first line of
    // content.
    for (int x = 0; x < 200; x += 50)
        dotted.setPixel(x, 0, qRgb(255, 255, 255));
    player.screenshotSource = [dotted] { return std::optional<QImage>(dotted); };
    EXPECT_DOUBLE_EQ(detect(player, scheduler)->top, 0.0);
}

TEST(BlackBarDetector, EachSideIsTheMostFrequentPercentage) {
    FakePlayer player;
    ManualScheduler scheduler;
    // A mean would give about 11.7 %, the most frequent value gives 12 %. Once the list is used up
    // the shots bring no frame, and those are not counted in samples.
    player.screenshotSource = frames({frame(100, 100, 12, 12), frame(100, 100, 12, 12), frame(100, 100, 11, 11)});
    std::optional<BlackBarResult> result = detect(player, scheduler);
    EXPECT_DOUBLE_EQ(result->top, 0.12);
    EXPECT_EQ(result->samples, 3);

    // A tie goes to the smaller bar.
    player.screenshotSource = frames({frame(100, 100, 12, 0), frame(100, 100, 11, 0), frame(100, 100, 12, 0),
                                      frame(100, 100, 11, 0)});
    result = detect(player, scheduler);
    EXPECT_DOUBLE_EQ(result->top, 0.11);
    EXPECT_EQ(result->samples, 4);
}

TEST(BlackBarDetector, FailedSamplesAreSkippedAndADisposedPlayerEndsEarly) {
    LogCapture logs;
    FakePlayer player;
    ManualScheduler scheduler;
    player.failingCalls.insert(QStringLiteral("screenshot"));
    // With ten failures out of ten there is no sample to judge, so the answer is empty, unlike a
    // result with four zero sides.
    EXPECT_FALSE(detect(player, scheduler).has_value());
    EXPECT_TRUE(logs.contains(QStringLiteral("[BlackBarDetector] screenshot/scan failed (sample 0): fake screenshot failed")));
    EXPECT_TRUE(logs.contains(QStringLiteral("[BlackBarDetector] screenshot/scan failed (sample 9): fake screenshot failed")));

    player.failingCalls.clear();
    int taken = 0;
    player.screenshotSource = [&]() -> std::optional<QImage> {
        if (++taken == 2)
            player.dispose(); // the screen closed meanwhile
        return frame(100, 100, 20, 20);
    };
    const std::optional<BlackBarResult> partial = detect(player, scheduler);
    ASSERT_TRUE(partial.has_value());
    // The frame of the shot during which the player was disposed still counts, as it was
    // delivered.
    EXPECT_EQ(partial->samples, 2);
    EXPECT_TRUE(logs.contains(
        QStringLiteral("[BlackBarDetector] player disposed mid-detection, returning partial result (2/10 samples)")));
    // Failed shots count as calls too: ten from the first run, then two that gave frames and a
    // third on the disposed player, where the run ends.
    EXPECT_EQ(player.count("screenshot"), 10 + 3);
}

TEST(BlackBarResult, TextForm) {
    // The content is 1920 wide and 1080 × 0.76 = 820.8 high, which gives 2.339.
    EXPECT_EQ((BlackBarResult{0.12, 0.12, 0, 0, 1920, 1080, 3}).toString(),
              "BlackBar(top=12.0%, bottom=12.0%, left=0.0%, right=0.0%, frame=1920x1080, contentAR=2.339, samples=3)");
    // A frame of 0x0 has no ratio to divide out and prints 0.000.
    EXPECT_EQ(BlackBarResult::empty().toString(),
              "BlackBar(top=0.0%, bottom=0.0%, left=0.0%, right=0.0%, frame=0x0, contentAR=0.000, samples=0)");
}

namespace {

// The notices in Turkish, whose words read as they always did (the numbers
// with the Turkish decimal comma and percent sign).
class BlackBarDetectionTest : public test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        // The cache is static and outlives each BlackBarDetection, so a result left by one test
        // would turn the next one's miss into a hit.
        BlackBarDetection::clearCacheForTesting();
        test::await(localeProvider().setLocale(QStringLiteral("tr")));
    }
    void TearDown() override {
        // Goes first, while the members its signal handler writes to still exist: m_notices is
        // declared after m_detection and would otherwise be destroyed before it.
        m_detection.reset();
        BlackBarDetection::clearCacheForTesting();
        AppScopeTest::TearDown();
    }

    BlackBarDetection &detection() {
        // Made on first use and then kept, so one test stands for one screen that may play several
        // addresses, and the notice handler is connected once.
        if (!m_detection) {
            m_detection = std::make_unique<BlackBarDetection>(m_player, m_scheduler, m_fill);
            QObject::connect(m_detection.get(), &BlackBarDetection::noticeRequested,
                             [this](const QString &text) { m_notices.append(text); });
        }
        return *m_detection;
    }
    // Plays bars of top/bottom pixels on a 100-pixel-high frame.
    void showing(int top, int bottom) {
        // Captured by value, since the player calls the source long after this function has
        // returned.
        m_player.screenshotSource = [=] { return std::optional<QImage>(frame(100, 100, top, bottom)); };
    }
    void measure(const QString &address) {
        // The run starts before the size is known and waits for it. The loop ends as soon as the
        // address is cached, so an address measured earlier returns without a new measurement.
        detection().kickOff(address);
        m_player.setVideoSize(100, 100);
        driveUntil(m_scheduler, [&] { return BlackBarDetection::cachedResult(address).has_value(); });
    }
    void fillFor(const QString &address) {
        bool done = false;
        std::exception_ptr error;
        auto runner = test::detail::captureVoid(detection().runFillAutoDetect(address), error, done);
        // A cache hit can finish at once and needs no video. Otherwise the run is waiting for its
        // first width, which is given here.
        if (!done)
            m_player.setVideoSize(100, 100);
        driveUntil(m_scheduler, [&] { return done; });
    }

    FakePlayer m_player;
    ManualScheduler m_scheduler;
    DynamicFillResultNotifier m_fill;
    std::unique_ptr<BlackBarDetection> m_detection;
    QStringList m_notices;
};

} // namespace

TEST_F(BlackBarDetectionTest, MeasuresInTheBackgroundThenFillUsesTheCache) {
    LogCapture logs;
    showing(12, 12);
    detection().kickOff(QStringLiteral("http://a/1.ts"));
    // However long it takes, time before the first width does not count towards the one-second
    // delay.
    m_scheduler.advance(5000);
    test::drainEvents();
    EXPECT_EQ(m_player.count("screenshot"), 0) << "waits for the first video width";
    m_player.setVideoSize(100, 100);
    m_scheduler.advance(999);
    test::drainEvents();
    EXPECT_EQ(m_player.count("screenshot"), 0) << "then one second more";
    driveUntil(m_scheduler, [&] { return BlackBarDetection::cachedResult(QStringLiteral("http://a/1.ts")).has_value(); });
    EXPECT_TRUE(logs.contains(QStringLiteral("[BlackBarDetector] background detection done: BlackBar(top=12.0%")));

    fillFor(QStringLiteral("http://a/1.ts"));
    // An ASSERT, because the next line reads the last notice and must not run on an empty list.
    ASSERT_TRUE(logs.contains(QStringLiteral("[BlackBarDetector] CACHE HIT: BlackBar(top=12.0%")));
    EXPECT_EQ(m_notices.last(), QStringLiteral("Bantlar (cache):\nÜst %12,0  Alt %12,0\nSol %0,0  Sağ %0,0"));
    ASSERT_TRUE(m_fill.value().has_value());
    EXPECT_DOUBLE_EQ(m_fill.value()->top, 0.12);
}

TEST_F(BlackBarDetectionTest, ACacheMissWaitsForTheRun) {
    LogCapture logs;
    showing(10, 10);
    // An older value of 0.3 is set beforehand, so the 0.10 at the end shows that the new result
    // replaced it.
    m_fill.set(BlackBarResult{0.3, 0.3, 0, 0, 10, 10, 1});
    fillFor(QStringLiteral("http://a/2.ts"));
    EXPECT_TRUE(logs.contains(QStringLiteral("[BlackBarDetector] CACHE MISS, awaiting background future")));
    ASSERT_EQ(m_notices.size(), 2);
    EXPECT_EQ(m_notices[0], QStringLiteral("Bantlar tespit ediliyor..."));
    EXPECT_EQ(m_notices[1], QStringLiteral("Bantlar:\nÜst %10,0  Alt %10,0\nSol %0,0  Sağ %0,0"));
    EXPECT_DOUBLE_EQ(m_fill.value()->top, 0.10);
}

TEST_F(BlackBarDetectionTest, NoBarsOrTooLittleContentCacheTheEmptyResult) {
    LogCapture logs;
    showing(0, 0);
    fillFor(QStringLiteral("http://a/plain.ts"));
    EXPECT_EQ(m_notices.last(), QStringLiteral("Siyah bant bulunamadı"));
    EXPECT_FALSE(m_fill.value().has_value());
    // The empty result is stored as a value, which keeps "measured, no bars" apart from "never
    // measured", where cachedResult holds nothing.
    EXPECT_EQ(BlackBarDetection::cachedResult(QStringLiteral("http://a/plain.ts")), BlackBarResult::empty());

    // 30 % above and below leaves 40 % of the frame: not believed.
    showing(30, 30);
    measure(QStringLiteral("http://a/dark.ts"));
    EXPECT_TRUE(logs.contains(QStringLiteral("[BlackBarDetector] rejecting unreasonable result (content=40% of frame)")));
    EXPECT_EQ(BlackBarDetection::cachedResult(QStringLiteral("http://a/dark.ts")), BlackBarResult::empty());
    // The cached empty result must also clear a fill left from before, not merely announce that
    // there are no bars.
    m_fill.set(BlackBarResult{0.3, 0.3, 0, 0, 10, 10, 1});
    fillFor(QStringLiteral("http://a/dark.ts"));
    EXPECT_EQ(m_notices.last(), QStringLiteral("Siyah bant yok (cache)"));
    EXPECT_FALSE(m_fill.value().has_value());
}

TEST_F(BlackBarDetectionTest, EveryItemOfTheScreenIsMeasured) {
    showing(12, 12);
    measure(QStringLiteral("http://a/ep1.ts"));
    // The next episode plays in the same screen, letterboxed differently.
    showing(20, 20);
    measure(QStringLiteral("http://a/ep2.ts"));
    EXPECT_DOUBLE_EQ(BlackBarDetection::cachedResult(QStringLiteral("http://a/ep1.ts"))->top, 0.12);
    EXPECT_DOUBLE_EQ(BlackBarDetection::cachedResult(QStringLiteral("http://a/ep2.ts"))->top, 0.20);

    const int shots = m_player.count("screenshot");
    detection().kickOff(QStringLiteral("http://a/ep1.ts")); // cached: measured once per run
    m_player.setVideoSize(100, 100);
    // Far longer than the one-second delay, so a run wrongly started for the cached address would
    // have taken a shot by now.
    m_scheduler.advance(20000);
    test::drainEvents();
    EXPECT_EQ(m_player.count("screenshot"), shots);
}

TEST_F(BlackBarDetectionTest, AClosedScreenStoresNothing) {
    showing(12, 12);
    detection().kickOff(QStringLiteral("http://a/3.ts"));
    m_player.setVideoSize(100, 100);
    // Half of the one-second delay: the screen closes while the run is still waiting, before its
    // first shot.
    m_scheduler.advance(500);
    detection().close();
    m_scheduler.advance(20000);
    test::drainEvents();
    EXPECT_FALSE(BlackBarDetection::cachedResult(QStringLiteral("http://a/3.ts")).has_value());
    EXPECT_EQ(m_player.count("screenshot"), 0);
}
