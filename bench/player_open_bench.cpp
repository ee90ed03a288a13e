// The player screen as a user feels it: from opening a movie served by a
// loopback media server to its first frame on screen, against mpv's own
// "--vo=null --ao=null --frames=1" on the same address (process start
// included for mpv), the two taken in turn so that both see the same load; a
// 10-second seek of a loopback file until the new frame is on screen; and the
// longest stall of the user-interface thread while playing, seeking and
// writing the watch history.
//
// "On screen" is the first window frame swapped after the video item drew a
// picture libmpv had newly decoded (MpvVideoItem::videoFrameDrawn); one
// window grab per run checks that the picture is really there. The opening
// is also split into its steps: the page built, the video output ready, the
// stream's headers read (a duration), the first picture drawn.
//
// Needs an X server with OpenGL, the test media and mpv:
//   scripts/make-test-media build/test-media
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/player_open_bench build/test-media [runs]
#include "core/config/app_paths.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"
#include "core/utils/detached.h"
#include "features/player/engine/i_player.h"
#include "features/player/engine/libmpv.h"
#include "features/player/engine/mpv_player.h"
#include "features/player/engine/mpv_video_item.h"
#include "features/player/engine/player_session.h"
#include "features/player/screen/player_view_model.h"

#include "support/media_file_server.h"
#include "support/player_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace morvet;

namespace {

double median(std::vector<double> values) {
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    std::sort(values.begin(), values.end());
    return values.empty() ? -1.0 : values[values.size() / 2];
}

// Runs the event loop until done() holds or timeoutMs passes; false on a time-out.
// Waits in the event loop (woken every 2 ms at the latest), so the waiting
// itself takes no processor time from what it measures.
bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(2);
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void spinFor(int ms) {
    QElapsedTimer waited;
    waited.start();
    spinUntil([&] { return waited.elapsed() >= ms; }, ms + 1000);
}

// The test pattern's colours are on screen: a strongly coloured point in the
// left quarter of the window, where no control lies over the picture.
bool showsPicture(const QImage &frame) {
    if (frame.isNull())
        return false;
    for (int row = 1; row <= 5; ++row) {
        const QColor c = frame.pixelColor(frame.width() / 4, frame.height() * row / 6);
        const int high = std::max({c.red(), c.green(), c.blue()});
        const int low = std::min({c.red(), c.green(), c.blue()});
        if (high - low > 80)
            return true;
    }
    return false;
}

double msSince(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e6; }

// The first swapped frame after the item drew a new picture, from a start
// set by the caller. The listeners live on a private object, so nothing
// reaches a finished measurement.
class FrameWatch {
public:
    FrameWatch(QQuickWindow &window, MpvVideoItem &item) {
        QObject::connect(&item, &MpvVideoItem::videoFrameDrawn, &m_context, [this] {
            if (m_armed && m_drawnMs < 0)
                m_drawnMs = msSince(m_clock);
        });
        QObject::connect(&window, &QQuickWindow::frameSwapped, &m_context, [this] {
            if (m_armed && m_drawnMs >= 0 && m_shownMs < 0)
                m_shownMs = msSince(m_clock);
        }, Qt::QueuedConnection);
    }
    void arm() {
        m_drawnMs = m_shownMs = -1;
        m_armed = true;
        m_clock.start();
    }
    bool shown() const { return m_shownMs >= 0; }
    double drawnMs() const { return m_drawnMs; }
    double shownMs() const { return m_shownMs; }
    double nowMs() const { return msSince(m_clock); }

private:
    QObject m_context;
    QElapsedTimer m_clock;
    bool m_armed = false;
    double m_drawnMs = -1;
    double m_shownMs = -1;
};

double mpvFirstFrameMs(const QString &url) {
    QElapsedTimer clock;
    QProcess mpv;
    clock.start();
    mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QStringLiteral("--vo=null"),
                                      QStringLiteral("--ao=null"), QStringLiteral("--frames=1"),
                                      QStringLiteral("--really-quiet"), url});
    if (!mpv.waitForFinished(30'000) || mpv.exitCode() != 0)
        return -1;
    return msSince(clock);
}

PlayerArgs movieArgs(const QString &url) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("bench");
    f.streamId = QStringLiteral("1");
    f.name = QStringLiteral("Bench movie");
    f.streamUrl = url;
    f.kind = MediaKind::Movie;
    return {MediaItem(std::move(f)), false, 0, std::nullopt};
}

MpvVideoItem *videoItemIn(QQuickItem *item) {
    if (auto *video = qobject_cast<MpvVideoItem *>(item))
        return video;
    for (QQuickItem *child : item->childItems()) {
        if (MpvVideoItem *video = videoItemIn(child))
            return video;
    }
    return nullptr;
}

MpvVideoItem *videoItemOf(QQuickWindow &window) { return videoItemIn(window.contentItem()); }

// This thread's time on a processor and waiting for one, in nanoseconds
// (the kernel's scheduler statistics; zeros where there are none).
struct ThreadTimes {
    qint64 onCpuNs = 0;
    qint64 waitingNs = 0;
};

ThreadTimes threadTimes() {
    ThreadTimes times;
    if (FILE *f = std::fopen("/proc/thread-self/schedstat", "r")) {
        long long cpu = 0, wait = 0;
        if (std::fscanf(f, "%lld %lld", &cpu, &wait) == 2)
            times = {cpu, wait};
        std::fclose(f);
    }
    return times;
}

// The longest gap between the ticks of a 1-ms timer while it runs, and how
// much of it this thread spent working, and waiting for a processor (the
// machine's load) rather than for something of its own.
class StallWatch {
public:
    StallWatch() {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const ThreadTimes times = threadTimes();
            if (m_last >= 0 && now - m_last > m_worstNs) {
                m_worstNs = now - m_last;
                m_worstCpuNs = times.onCpuNs - m_lastTimes.onCpuNs;
                m_worstWaitNs = times.waitingNs - m_lastTimes.waitingNs;
            }
            m_last = now;
            m_lastTimes = times;
        });
        m_clock.start();
        m_timer.start();
    }
    double worstMs() const { return double(m_worstNs) / 1e6; }
    QString worstText() const {
        return QStringLiteral("%1 (working %2, waiting for a processor %3)")
            .arg(worstMs(), 0, 'f', 1)
            .arg(double(m_worstCpuNs) / 1e6, 0, 'f', 1)
            .arg(double(m_worstWaitNs) / 1e6, 0, 'f', 1);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    ThreadTimes m_lastTimes;
    qint64 m_worstNs = 0;
    qint64 m_worstCpuNs = 0;
    qint64 m_worstWaitNs = 0;
};

struct OpenRun {
    double page = -1;    // the page and its view model built, the open sent
    double output = -1;  // the video item's render context made
    double loaded = -1;  // a duration: the stream's headers read
    double drawn = -1;   // the first picture drawn
    double shown = -1;   // the frame with it swapped
    bool picture = false;
};

OpenRun openOnce(test::PlayerWindow &window, const QString &url) {
    OpenRun run;
    QElapsedTimer clock;
    clock.start();
    PlayerViewModel *screen = window.open(movieArgs(url));
    run.page = msSince(clock);
    MpvVideoItem *item = videoItemOf(window.window());
    if (!screen || !item)
        return run;
    auto *mpv = qobject_cast<MpvPlayer *>(&screen->session()->player());
    QObject context;
    if (mpv) {
        QObject::connect(mpv, &MpvPlayer::videoOutputReady, &context, [&] { run.output = msSince(clock); });
        QObject::connect(mpv, &IPlayer::durationChanged, &context, [&](qint64 ms) {
            if (ms > 0 && run.loaded < 0)
                run.loaded = msSince(clock);
        });
    }
    QObject::connect(item, &MpvVideoItem::videoFrameDrawn, &context, [&] {
        if (run.drawn < 0)
            run.drawn = msSince(clock);
    });
    QObject::connect(&window.window(), &QQuickWindow::frameSwapped, &context, [&] {
        if (run.drawn >= 0 && run.shown < 0)
            run.shown = msSince(clock);
    }, Qt::QueuedConnection);
    spinUntil([&] { return run.shown >= 0; }, 20'000);
    run.picture = run.shown >= 0 && showsPicture(window.window().grabWindow());
    return run;
}

void printRow(const char *what, double ms) { std::printf("%-58s %9.1f\n", what, ms); }

} // namespace

int main(int argc, char **argv) {
    test::PlayerWindow::prepareProcess();
    QGuiApplication app(argc, argv);
    if (argc < 2 || !QDir(QString::fromLocal8Bit(argv[1])).exists(QStringLiteral("movie.mp4"))) {
        std::fprintf(stderr, "usage: player_open_bench <folder of scripts/make-test-media> [runs] (under an X server)\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    QTemporaryDir scratch;
    AppPaths::setRootsForTesting(scratch.filePath(QStringLiteral("support")), scratch.filePath(QStringLiteral("docs")),
                                 scratch.filePath(QStringLiteral("cache")));
    AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
    startLibmpv();

    test::MediaFileServer media(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    const QString url = media.url(QStringLiteral("/movie.mp4")).toString();
    test::PlayerWindow window(QSize(960, 540));
    spinFor(500); // the window is up

    // 1. Opening to the first frame, against mpv on the same address, in turn.
    //    A first opening warms what any program warms once (QML, shaders).
    openOnce(window, url);
    window.close();
    spinFor(300);
    std::vector<double> mpvRuns, page, output, loaded, drawn, shown;
    int pictures = 0;
    for (int run = 0; run < runs; ++run) {
        mpvRuns.push_back(mpvFirstFrameMs(url));
        const OpenRun r = openOnce(window, url);
        page.push_back(r.page);
        output.push_back(r.output);
        loaded.push_back(r.loaded);
        drawn.push_back(r.drawn);
        shown.push_back(r.shown);
        pictures += r.picture ? 1 : 0;
        window.close();
        spinFor(300);
    }

    std::printf("%-58s %9s\n", QStringLiteral("figure (median of %1 runs, taken in turn)").arg(runs).toUtf8().constData(),
                "ms");
    printRow("mpv --vo=null --ao=null --frames=1 (with its start)", median(mpvRuns));
    printRow("Morvet: open to first frame on screen", median(shown));
    printRow("  of which: page and view model built", median(page));
    printRow("            video output ready", median(output));
    printRow("            stream headers read (duration known)", median(loaded));
    printRow("            first picture drawn", median(drawn));
    std::printf("%-58s %6d/%d\n", "  runs whose grab shows the picture", pictures, runs);
    std::fflush(stdout);

    // 2. A 10-second seek of the paused movie until the new picture is shown.
    PlayerViewModel *screen = window.open(movieArgs(url));
    MpvVideoItem *item = videoItemOf(window.window());
    if (!screen || !item ||
        !spinUntil([&] { return screen->session() && screen->session()->player().state().positionMs > 2000; },
                   20'000)) {
        std::fprintf(stderr, "the movie did not play\n");
        return 1;
    }
    IPlayer &player = screen->session()->player();
    spinUntil([&] { return !screen->controlsShown(); }, 10'000);
    runDetached(screen->session()->pauseByUser()); // the session undoes any other pause
    spinFor(500);
    std::vector<double> seekRuns;
    {
        FrameWatch watch(window.window(), *item);
        for (int run = 0; run < runs; ++run) {
            const qint64 target = (run % 2 ? 20'000 : 50'000) + 10'000;
            runDetached(player.seek(target - 10'000)); // from 10 s before
            spinFor(600);
            watch.arm();
            runDetached(player.seek(target));
            spinUntil([&] { return watch.shown(); }, 5'000);
            seekRuns.push_back(watch.shownMs());
            spinFor(300);
        }
    }
    printRow("Morvet: 10 s seek (paused) to the new frame on screen", median(seekRuns));
    std::fflush(stdout);

    // 3. Stalls of the user-interface thread: playing; seeking by the user
    //    every second; and a stretch with the periodic history write in it,
    //    then leaving (which writes the history again and ends the session).
    runDetached(screen->session()->playByUser());
    spinFor(1000);
    QString playingMs, seekingMs, historyMs;
    {
        StallWatch watch;
        spinFor(6000);
        playingMs = watch.worstText();
    }
    {
        StallWatch watch;
        for (int i = 0; i < 6; ++i) {
            screen->seekTo(i % 2 ? 5000 : 60'000);
            spinFor(1000);
        }
        seekingMs = watch.worstText();
    }
    QString leavingMs;
    {
        StallWatch watch;
        spinFor(11'000); // one periodic write falls in here
        historyMs = watch.worstText();
    }
    {
        StallWatch watch;
        screen->back(); // writes the history, silences the player, leaves the page
        spinFor(1500);
        leavingMs = watch.worstText();
    }
    window.close();
    spinFor(500);
    std::printf("%-58s %s\n", "Morvet: worst UI-thread gap while playing", qPrintable(playingMs));
    std::printf("%-58s %s\n", "Morvet: worst UI-thread gap while seeking", qPrintable(seekingMs));
    std::printf("%-58s %s\n", "Morvet: worst UI-thread gap with a periodic history write", qPrintable(historyMs));
    std::printf("%-58s %s\n", "Morvet: worst UI-thread gap while leaving (history written)", qPrintable(leavingMs));
    return 0;
}
