// The home page on the UI thread over the home benchmarks' library (150,000
// items, a guide of about 1,000,000 programmes): the longest gap between
// the ticks of a 5 ms timer while the view model builds the rows and the
// page makes them, and while it builds them again after a history change
// and after a favourites change; then the frames (processed events,
// rendered in software and read back; wall and UI-thread CPU time) while
// the hero pages turn and while the stack scrolls down and up again. The
// stack is HomePage.qml's: a list of HomeRow under the hero carousel;
// artwork addresses lead to a closed port on
// 127.0.0.1, so the images fail at once as a missing picture would (their
// log lines are not printed).
//
//   home_page_bench [scroll steps]
#include "home_bench_data.h"

#include "core/config/app_paths.h"
#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"
#include "core/state/scheduler.h"
#include "features/home/home_view_model.h"
#include "features/home/series_episodes_cache.h"
#include "shared/widgets/images/image_effects.h"
#include "shared/widgets/images/net_image_provider.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace morvet;

namespace {

template <class T>
std::shared_ptr<AsyncProvider<T>> held(T value) {
    return std::make_shared<AsyncProvider<T>>(typename AsyncProvider<T>::Held{std::move(value)});
}

QQuickItem *findNamed(QQuickItem *from, const char *name) {
    if (from->objectName() == QLatin1String(name))
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One frame's wall time and the UI thread's CPU time in it (on a loaded
// machine the wall time also holds the waits for a processor).
struct Frame {
    double ms;
    double cpuMs;
};

Frame frame(QQuickWindow &window) {
    QElapsedTimer t;
    const double cpuAt = threadCpuMs();
    t.start();
    QCoreApplication::processEvents();
    const QImage image = window.grabWindow(); // polish, sync and render
    (void)image;
    return {double(t.nsecsElapsed()) / 1e6, threadCpuMs() - cpuAt};
}

void printFrames(const char *what, const std::vector<Frame> &frames) {
    std::vector<double> ms;
    double worstCpu = 0;
    double sum = 0;
    for (const Frame &f : frames) {
        ms.push_back(f.ms);
        sum += f.ms;
        worstCpu = std::max(worstCpu, f.cpuMs);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s frames %4zu  mean %6.2f ms  p95 %6.2f ms  worst %6.2f ms (CPU %6.2f ms)\n", what, ms.size(),
                sum / double(ms.size()), ms[size_t(double(ms.size()) * 0.95)], ms.back(), worstCpu);
}

// What the UI thread did while a change went through: the longest time
// between two ticks of a 5 ms timer without the frames rendered in it (the
// offscreen window renders in software on this thread; a window on a
// graphics card renders on a thread of its own), the same counted in the
// thread's own CPU time (on a loaded machine the wall time also holds the
// waits for a processor), and the longest of those renders.
struct Busy {
    double longestMs = 0;
    double longestCpuMs = 0;
    double longestRenderMs = 0;
};

// Runs the event loop, rendering a frame whenever the page asks for one,
// until done() holds and the frames it asked for are drawn.
Busy whileBusy(QQuickWindow &window, const std::function<bool()> &done) {
    Busy busy;
    QElapsedTimer clock;
    double cpuAt = threadCpuMs();
    QElapsedTimer rendering;
    double renderStartCpu = 0;
    double renderedMs = 0;    // since the last tick
    double renderedCpuMs = 0; // the same in CPU time
    const auto tick = [&] {
        const double cpu = threadCpuMs();
        busy.longestMs = std::max(busy.longestMs, double(clock.nsecsElapsed()) / 1e6 - renderedMs);
        busy.longestCpuMs = std::max(busy.longestCpuMs, cpu - cpuAt - renderedCpuMs);
        clock.restart();
        cpuAt = cpu;
        renderedMs = renderedCpuMs = 0;
    };
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    QObject::connect(&window, &QQuickWindow::beforeRendering, &ticker, [&] {
        rendering.start();
        renderStartCpu = threadCpuMs();
    });
    QObject::connect(&window, &QQuickWindow::afterRendering, &ticker, [&] {
        const double ms = double(rendering.nsecsElapsed()) / 1e6;
        renderedMs += ms;
        renderedCpuMs += threadCpuMs() - renderStartCpu;
        busy.longestRenderMs = std::max(busy.longestRenderMs, ms);
    });
    QElapsedTimer limit;
    limit.start();
    ticker.start();
    clock.start();
    // Until done, and then for the frames that the last change asks for.
    QElapsedTimer after;
    while (limit.elapsed() < 120'000 && (!done() || !after.isValid() || after.elapsed() < 200)) {
        if (done() && !after.isValid())
            after.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        window.requestUpdate();
    }
    return busy;
}

void printBusy(const char *what, const Busy &busy) {
    std::printf("%-34s longest UI-thread gap %5.1f ms (CPU %5.1f ms)   longest software render %5.1f ms\n", what,
                busy.longestMs, busy.longestCpuMs, busy.longestRenderMs);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QGuiApplication app(argc, argv);
    const int steps = argc > 1 ? std::atoi(argv[1]) : 200;
    QTemporaryDir home;
    AppPaths::setRootsForTesting(home.filePath("support"), home.filePath("docs"));

    const QDateTime now = QDateTime::currentDateTime();
    const bench::HomeLibrary lib = bench::homeLibrary(now, QStringLiteral("http://127.0.0.1:1/artwork"));
    const IptvSourcePtr source = std::make_shared<DirectUrlSource>(
        QStringLiteral("src0"), QStringLiteral("S"), QDateTime::currentDateTimeUtc(), QStringLiteral("http://127.0.0.1/x.ts"));
    auto sources = held(QList<IptvSourcePtr>{source});
    auto movies = held(lib.movies);
    auto series = held(lib.series);
    auto live = held(lib.live);
    auto history = held(lib.history);
    auto favourites = held(lib.favourites);
    auto recommendations = held(QList<RecommendedItem>{});
    auto guide = held(lib.guide);
    SeriesEpisodesCache episodes([](MediaItem) -> QCoro::Task<std::optional<QList<SeriesEpisode>>> {
        co_return QList<SeriesEpisode>{};
    });
    HomeViewModel::Inputs inputs;
    inputs.sources = sources.get();
    inputs.movies = movies;
    inputs.series = series;
    inputs.live = live;
    inputs.history = history.get();
    inputs.favourites = favourites.get();
    inputs.recommendations = recommendations.get();
    inputs.guide = guide.get();
    inputs.episodes = &episodes;

    NavThrottle throttle(appClock());
    Router router(throttle);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(NetImageProvider::kProviderId, new NetImageProvider());
    engine.addImageProvider(ShadowImageProvider::kProviderId, new ShadowImageProvider());
    QQuickWindow window;
    window.resize(1920, 1080);
    window.show();

    // HomePage.qml's stack over a view model with these inputs.
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Morvet
HeaderedListView {
    id: stack
    required property HomeViewModel vm
    cacheBuffer: 400
    boundsBehavior: Flickable.DragOverBounds
    bottomMargin: 30
    model: stack.vm.rows
    headerContent: Component {
        HeroCarousel {
            width: stack.width
            items: stack.vm.hero
        }
    }
    delegate: HomeRow { width: stack.width }
}
)",
                      QUrl(QStringLiteral("qrc:/qt/qml/Morvet/bench/HomeStack.qml")));

    // The window's first frames (its set-up) before the page.
    for (int i = 0; i < 3; ++i)
        frame(window);

    QElapsedTimer opened;
    opened.start();
    HomeViewModel vm(inputs);
    vm.setRouter(&router);
    auto *view = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{"vm", QVariant::fromValue<QObject *>(&vm)}}));
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(1920, 1080));

    Busy busy = whileBusy(window, [&] { return vm.builds() >= 1 && !vm.building(); });
    std::printf("%d rows in place after %.0f ms\n", vm.rows()->rowCount(), double(opened.nsecsElapsed()) / 1e6);
    printBusy("first build", busy);

    // A watched title and a new favourite, each a new list.
    QList<HistoryEntry> watched = lib.history;
    watched.prepend(lib.history.last());
    history->setData(watched);
    const int before = vm.builds();
    printBusy("rebuild after a history change", whileBusy(window, [&] { return vm.builds() > before && !vm.building(); }));
    FavoriteSet more = lib.favourites;
    more.add(lib.movies.at(5).id());
    favourites->setData(more);
    const int again = vm.builds();
    printBusy("rebuild after a favourites change", whileBusy(window, [&] { return vm.builds() > again && !vm.building(); }));

    // The hero pages turn: each turn animates for 360 ms.
    QQuickItem *pager = findNamed(view, "heroPager");
    std::vector<Frame> turning;
    for (int turn = 0; pager && turn < 10; ++turn) {
        const int count = pager->property("count").toInt();
        pager->setProperty("currentIndex", (pager->property("currentIndex").toInt() + 1) % std::max(1, count));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 400)
            turning.push_back(frame(window));
    }
    if (!turning.empty())
        printFrames("hero turning", turning);

    // Scrolling down the stack and back up, 40 px a frame.
    std::vector<Frame> scrolling;
    // (The list makes its rows as they come into view: its height is known
    // once it has been down once.)
    const double top = view->property("originY").toDouble();
    for (double y = top; y < top + view->property("contentHeight").toDouble() - view->height(); y += 400) {
        view->setProperty("contentY", y);
        frame(window);
    }
    const double bottom = std::max(0.0, view->property("contentHeight").toDouble() - view->height());
    view->setProperty("contentY", top);
    frame(window);
    for (int i = 0; i < steps; ++i) {
        const double y = std::fmod(double(i) * 40.0, 2 * bottom + 1);
        view->setProperty("contentY", top + (y <= bottom ? y : 2 * bottom - y));
        scrolling.push_back(frame(window));
    }
    printFrames("scrolling, 40 px a frame", scrolling);
    delete view;
    AppScope::resetForTesting();
    return 0;
}
