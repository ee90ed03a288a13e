// The player screen as a user feels it: from opening a movie served by a
// loopback media server to its first frame on screen, against mpv's own
// "--vo=null --ao=null --frames=1" on the same address (process start
// included for mpv); a 10-second seek on a loopback file until the new frame
// is on screen; and the longest stall of the user-interface thread while
// playing, seeking and writing the watch history.
//
// Needs an X server with OpenGL and the test media:
//   scripts/make-test-media build/test-media
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/player_open_bench build/test-media
#include "core/config/app_paths.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"
#include "core/utils/detached.h"
#include "features/player/i_player.h"
#include "features/player/libmpv.h"
#include "features/player/player_session.h"
#include "features/player/player_view_model.h"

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
#include <vector>

using namespace morvet;

namespace {

constexpr int kRuns = 5;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Runs the event loop until done() holds or timeoutMs passes; false on a time-out.
bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}

// The test pattern's colours are on screen: a strongly coloured point in the
// left quarter of the window, where no control lies over the picture (the
// shading, the veil and the controls are grey and white).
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

// Milliseconds from now until a frame swapped onto the window satisfies
// accept (given the window's content), or -1 after timeoutMs.
double msUntilFrame(QQuickWindow &window, const std::function<bool(const QImage &)> &accept, int timeoutMs,
                    const std::function<void()> &start) {
    QElapsedTimer clock;
    bool seen = false;
    double at = -1;
    const QMetaObject::Connection swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (seen)
            return;
        if (accept(window.grabWindow())) {
            seen = true;
            at = double(clock.nsecsElapsed()) / 1e6;
        }
    }, Qt::QueuedConnection);
    clock.start();
    start();
    window.update();
    spinUntil([&] { return seen; }, timeoutMs);
    QObject::disconnect(swapped);
    return at;
}

double mpvFirstFrameMs(const QString &url) {
    QElapsedTimer clock;
    QProcess mpv;
    clock.start();
    mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QStringLiteral("--vo=null"),
                                      QStringLiteral("--ao=null"), QStringLiteral("--frames=1"),
                                      QStringLiteral("--really-quiet"), url});
    if (!mpv.waitForFinished(30'000) || mpv.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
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

// The longest gap between the ticks of a 1-ms timer while it runs.
class StallWatch {
public:
    StallWatch() {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_worstNs = std::max(m_worstNs, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    double worstMs() const { return double(m_worstNs) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_worstNs = 0;
};

} // namespace

int main(int argc, char **argv) {
    test::PlayerWindow::prepareProcess();
    QGuiApplication app(argc, argv);
    if (argc < 2 || !QDir(QString::fromLocal8Bit(argv[1])).exists(QStringLiteral("movie.mp4"))) {
        std::fprintf(stderr, "usage: player_open_bench <folder of scripts/make-test-media> (under an X server)\n");
        return 2;
    }
    QTemporaryDir scratch;
    AppPaths::setRootsForTesting(scratch.filePath(QStringLiteral("support")), scratch.filePath(QStringLiteral("docs")),
                                 scratch.filePath(QStringLiteral("cache")));
    AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
    startLibmpv();

    test::MediaFileServer media(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    const QString url = media.url(QStringLiteral("/movie.mp4")).toString();
    test::PlayerWindow window(QSize(960, 540));
    spinFor(500); // the window is up

    // 1. Opening to the first frame, against mpv on the same address.
    std::vector<double> mpvRuns, morvetRuns;
    for (int run = 0; run < kRuns; ++run) {
        mpvRuns.push_back(mpvFirstFrameMs(url));
        const double ms = msUntilFrame(window.window(), showsPicture, 20'000, [&] { window.open(movieArgs(url)); });
        morvetRuns.push_back(ms);
        window.close();
        spinFor(300);
    }

    std::printf("%-52s %10s\n", "figure (median of 5 runs)", "ms");
    std::printf("%-52s %10.1f\n", "mpv --vo=null --ao=null --frames=1 (with start)", median(mpvRuns));
    std::printf("%-52s %10.1f\n", "Morvet: open to first frame on screen", median(morvetRuns));
    std::fflush(stdout);

    // 2. A 10-second seek of the paused movie until the new frame is shown.
    PlayerViewModel *screen = window.open(movieArgs(url));
    if (!screen || !spinUntil([&] { return screen->session() && screen->session()->player().state().positionMs > 2000; },
                              20'000)) {
        std::fprintf(stderr, "the movie did not play (%s)\n", screen ? "no position" : "no screen");
        return 1;
    }
    IPlayer &player = screen->session()->player();
    // Hidden controls (3 s after the opening) leave only the picture to change.
    spinUntil([&] { return !screen->controlsShown(); }, 10'000);
    std::vector<double> seekRuns;
    for (int run = 0; run < kRuns; ++run) {
        runDetached(player.pause());
        spinFor(400);
        const QImage before = window.window().grabWindow();
        const qint64 target = player.state().positionMs + 10'000;
        seekRuns.push_back(msUntilFrame(
            window.window(), [&](const QImage &frame) { return frame != before; }, 5'000,
            [&] { runDetached(player.seek(target)); }));
        runDetached(player.seek(1000));
        spinFor(300);
    }

    // 3. Stalls of the user-interface thread: 12 s of play (one history
    //    write falls in them) with a user seek every 2 s.
    runDetached(player.play());
    double worstMs = 0;
    {
        StallWatch watch;
        for (int i = 0; i < 6; ++i) {
            spinFor(2000);
            screen->seekTo(i % 2 ? 5000 : 60'000);
        }
        worstMs = watch.worstMs();
    }
    window.close();
    spinFor(500);

    std::printf("%-52s %10.1f\n", "Morvet: 10 s seek to new frame on screen", median(seekRuns));
    std::printf("%-52s %10.1f\n", "Morvet: worst UI-thread gap (play, seek, history)", worstMs);
    return 0;
}
