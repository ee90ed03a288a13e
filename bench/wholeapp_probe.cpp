// The program as it ships (the host's heap tuning and open-file limit, then
// appMain), with a watcher inside that writes what the whole-app benchmark
// (wholeapp_bench.py) measures to a file of its own. The program itself is
// not changed: the watcher only reads its window, its view model and its log
// lines, and asks for source refreshes as a person would.
//
//   wholeapp_probe --figures FILE [--timeline FILE] [--refreshes N] [--settle-ms N]
//                  [program options...]
//
// Each figure is one JSON line in FILE:
//   {"event":"first_frame", "mono_ms":..}  the window's first frame
//   {"event":"home_page", "mono_ms":..}    the home page's view model exists
//   {"event":"lists_ready", "mono_ms":..}  its three catalogue lists first hold data
//   {"event":"guide_ready", "mono_ms":..}  the guide first holds data
//   {"event":"first_rows", "mono_ms":..}   the first frame that shows home rows
//   {"event":"home_drawn", "mono_ms":.., "cpu_ms":.., "rss_mb":..}
//                                           the first frame whose rows were made from
//                                           the whole catalogue and the stored guide
//   {"event":"settled", "rss_mb":.., "startup_refresh":bool, "guide_fetch":bool}
//                                           the start-up's refresh and guide fetch
//                                           have ended, the process is idle and the
//                                           program's heap trim has run since
//   {"event":"refresh", "index":i, "ms":.., "gap_ms":.., "rss_mb":..}
//                                           one full refresh of every source, until idle
//                                           (ms); the memory once the heap trim has run
//   {"event":"gap", "from_ms":.., "to_ms":..}
//                                           a stretch of more than 30 ms in which the UI
//                                           thread did not run its timer (during the refreshes)
//   {"event":"done"}
// mono_ms is CLOCK_MONOTONIC in milliseconds, the clock the script reads
// before it starts the process; cpu_ms the CPU time of all the process's
// threads so far. rss_mb is the resident memory (VmRSS); beside
// it the heap's bytes in use and free (heap_used_mb, heap_free_mb) and the
// decoded images kept in memory (images_mb). With --timeline, every log line
// of the program is also written to that file after its CLOCK_MONOTONIC time.
#include "app_main.h"
#include "core/router/router.h"
#include "core/state/provider.h"
#include "core/utils/detached.h"
#include "core/utils/heap_trim.h"
#include "core/utils/log.h"
#include "features/epg/epg_notifier.h"
#include "features/epg/epg_providers.h"
#include "features/home/home_view_model.h"
#include "features/sources/catalogue.h"
#include "features/sources/source_providers.h"
#include "features/sources/source_repository.h"
#include "features/sources/sources_notifier.h"
#include "heap_tuning.h"
#include "open_file_limit.h"
#include "shared/widgets/images/net_image_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTask>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace morvet;

namespace {

struct Options {
    QString figures;
    QString timeline; // the program's log lines, each after its CLOCK_MONOTONIC time
    int refreshes = 10;
    int settleMs = 1000;
};
Options g_options;

std::atomic<int> g_startupRefreshesEnded{0};
std::atomic<int> g_guideFetchesEnded{0};

double monotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double rssMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// The C library's heap: bytes in use and bytes free inside it (mapped, so
// counted in the resident memory once touched, but not given back).
struct Heap {
    double usedMb = 0;
    double freeMb = 0;
};
Heap heap() {
    const struct mallinfo2 info = mallinfo2();
    return {double(info.uordblks + info.hblkhd) / 1048576.0, double(info.fordblks) / 1048576.0};
}

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Resident memory, the heap and the decoded images kept in memory.
QJsonObject memory() {
    const Heap h = heap();
    return {{"rss_mb", rssMb()},
            {"heap_used_mb", h.usedMb},
            {"heap_free_mb", h.freeMb},
            {"images_mb", double(NetImageCache::instance().memoryBytes()) / 1048576.0}};
}

QJsonObject with(QJsonObject o, const QJsonObject &more) {
    for (auto it = more.begin(); it != more.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

void figure(QJsonObject o) {
    QFile file(g_options.figures);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
}

// The program's own log lines go on to standard output unchanged; the ends
// of the start-up's refresh and guide fetch are noted on the way.
void watchLine(const QString &line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (!g_options.timeline.isEmpty()) {
        static QMutex mutex;
        const QMutexLocker locker(&mutex);
        QFile file(g_options.timeline);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(QByteArray::number(monotonicMs(), 'f', 1) + ' ' + bytes + '\n');
    }
    if (line.contains(QLatin1StringView("refreshSource invalidations done")) ||
        line.contains(QLatin1StringView("refreshSource error:")))
        g_startupRefreshesEnded.fetch_add(1);
    if (line.contains(QLatin1StringView("EPG fetched source=")) ||
        line.contains(QLatin1StringView("EPG fetch failed for ")) ||
        line.contains(QLatin1StringView("EPG refresh failed:")))
        g_guideFetchesEnded.fetch_add(1);
}

QCoro::Task<> pause(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await qCoro(&timer, &QTimer::timeout);
}

// The longest stretch in which a 5 ms timer on the UI thread could not run.
// Each stretch above kNotedGapMs is written down too (CLOCK_MONOTONIC), to be
// matched with a profile of the UI thread.
class GapMeter {
public:
    static constexpr double kNotedGapMs = 30;

    GapMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = monotonicMs();
            m_longest = std::max(m_longest, now - m_last);
            if (now - m_last > kNotedGapMs)
                figure({{"event", "gap"}, {"from_ms", m_last}, {"to_ms", now}});
            m_last = now;
        });
        m_timer.start(5);
        reset();
    }
    void reset() {
        m_last = monotonicMs();
        m_longest = 0;
    }
    double longestMs() const { return std::max(m_longest, monotonicMs() - m_last); }

private:
    QTimer m_timer;
    double m_last = 0;
    double m_longest = 0;
};

// The home page's view model anywhere under an item: among the children of
// objects and of items (the root view is an item of the window, not a child
// object of it).
HomeViewModel *findHome(QObject *object, QSet<QObject *> &seen) {
    if (!object || seen.contains(object))
        return nullptr;
    seen.insert(object);
    if (auto *home = qobject_cast<HomeViewModel *>(object))
        return home;
    for (QObject *child : object->children()) {
        if (HomeViewModel *home = findHome(child, seen))
            return home;
    }
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        for (QQuickItem *child : item->childItems()) {
            if (HomeViewModel *home = findHome(child, seen))
                return home;
        }
    }
    return nullptr;
}

template <class T>
bool settledWithData(const AsyncProvider<T> &provider) {
    const AsyncValue<T> &state = provider.peek();
    return state.hasValue() && !state.isLoading();
}

class Probe : public QObject {
public:
    Probe() {
        connect(&m_look, &QTimer::timeout, this, &Probe::lookForWindow);
        m_look.start(20);
        // A home that never shows ends the run.
        QTimer::singleShot(600'000, this, [this] {
            if (m_stage == 2)
                return;
            figure({{"event", "failed"}, {"stage", m_stage}});
            QCoreApplication::exit(3);
        });
    }

private:
    void lookForWindow() {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            auto *quick = qobject_cast<QQuickWindow *>(window);
            if (!quick || !quick->contentItem())
                continue;
            if (!m_framed) {
                m_framed = true;
                connect(
                    quick, &QQuickWindow::frameSwapped, this,
                    [] { figure({{"event", "first_frame"}, {"mono_ms", monotonicMs()}}); },
                    static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
            }
            QSet<QObject *> seen;
            HomeViewModel *home = findHome(quick->contentItem(), seen);
            if (!home)
                continue;
            m_look.stop();
            m_window = quick;
            m_home = home;
            m_lists = {libraryItemsProvider(LibraryItemsArgs{MediaKind::Movie}),
                       libraryItemsProvider(LibraryItemsArgs{MediaKind::Series}),
                       libraryItemsProvider(LibraryItemsArgs{MediaKind::Live})};
            figure({{"event", "home_page"}, {"mono_ms", monotonicMs()}});
            // When the inputs of the rows first hold data.
            for (ProviderBase *provider : std::initializer_list<ProviderBase *>{
                     m_lists[0].get(), m_lists[1].get(), m_lists[2].get(), &epgProvider()})
                connect(provider, &ProviderBase::changed, this, &Probe::inputsChanged);
            inputsChanged();
            // What a frame shows is decided before it synchronises (UI
            // thread); when it is on the screen, the render thread says so.
            connect(quick, &QQuickWindow::afterAnimating, this, &Probe::beforeFrame, Qt::DirectConnection);
            connect(quick, &QQuickWindow::frameSwapped, quick, [this] { frameSwapped(); }, Qt::DirectConnection);
            quick->update();
            return;
        }
    }

    void inputsChanged() {
        const auto now = monotonicMs();
        if (!m_listsNoted && std::all_of(m_lists.begin(), m_lists.end(), [](const auto &list) {
                return settledWithData(*list);
            })) {
            m_listsNoted = true;
            figure({{"event", "lists_ready"}, {"mono_ms", now}});
        }
        if (!m_guideNoted && epgProvider().peek().hasValue()) {
            m_guideNoted = true;
            figure({{"event", "guide_ready"}, {"mono_ms", now}});
        }
    }

    bool showsRows() const { return m_home && m_home->state() == u"rows" && m_home->rows()->rowCount() > 0; }

    bool showsWholeHome() const {
        if (!showsRows() || m_home->building())
            return false;
        for (const auto &list : m_lists) {
            if (!settledWithData(*list) || list->peek().valueOrNull()->isEmpty())
                return false;
        }
        return epgProvider().peek().hasValue();
    }

    void beforeFrame() {
        if (m_stage == 0 && showsRows())
            m_armed.store(1);
        else if (m_stage == 1 && showsWholeHome())
            m_armed.store(2);
    }

    // On the render thread.
    void frameSwapped() {
        const int armed = m_armed.exchange(0);
        if (armed == 0)
            return;
        const double at = monotonicMs();
        QMetaObject::invokeMethod(this, [this, armed, at] { shown(armed, at); }, Qt::QueuedConnection);
    }

    void shown(int what, double at) {
        if (what == 1 && m_stage == 0) {
            figure({{"event", "first_rows"}, {"mono_ms", at}});
            m_stage = 1;
            if (m_window)
                m_window->update();
        }
        if (what == 2 && m_stage == 1) {
            figure(with({{"event", "home_drawn"}, {"mono_ms", at}, {"cpu_ms", cpuMs()}}, memory()));
            m_stage = 2;
            runDetached(afterHome());
        }
        if (m_stage == 1 && m_window)
            m_window->update();
    }

    // Until the process has used under 5 % of one core for a second (at
    // most a minute), after whatever the caller waited for.
    static QCoro::Task<> idle() {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const double before = cpuMs();
            auto resting = pause(1000);
            co_await resting;
            if (cpuMs() - before < 50 || waited.elapsed() > 60'000)
                co_return;
        }
    }

    // Until the program's own heap trim has run since `trimsBefore` (it
    // runs once its releases have been quiet for a while), at most 20 s:
    // what stays resident after that is what lasts.
    static QCoro::Task<> trimmedSince(int trimsBefore) {
        QElapsedTimer waited;
        waited.start();
        while (heapTrim().trims() == trimsBefore && waited.elapsed() < 20'000) {
            auto waiting = pause(100);
            co_await waiting;
        }
        auto trimming = pause(200); // the trim itself runs on a worker
        co_await trimming;
    }

    QCoro::Task<> homeAndCatalogueSettled() {
        auto snapshot = sourceRepository().catalogue().snapshot();
        co_await snapshot;
        while (m_home && m_home->building()) {
            auto waiting = pause(20);
            co_await waiting;
        }
    }

    QCoro::Task<> afterHome() {
        // The start-up's own refresh of every source and its guide fetch.
        const QList<IptvSourcePtr> *listed = sourcesProvider().peek().valueOrNull();
        const int sources = listed ? int(listed->size()) : 0;
        QElapsedTimer waited;
        waited.start();
        while ((g_startupRefreshesEnded.load() < sources || g_guideFetchesEnded.load() < sources) &&
               waited.elapsed() < 600'000) {
            auto waiting = pause(50);
            co_await waiting;
        }
        const int trimsBeforeSettling = heapTrim().trims();
        auto settling = homeAndCatalogueSettled();
        co_await settling;
        auto resting = idle();
        co_await resting;
        auto trimmed = trimmedSince(trimsBeforeSettling);
        co_await trimmed;
        figure(with({{"event", "settled"},
                     {"startup_refresh", g_startupRefreshesEnded.load() >= sources},
                     {"guide_fetch", g_guideFetchesEnded.load() >= sources}},
                    memory()));

        GapMeter gaps;
        for (int i = 1; i <= g_options.refreshes; ++i) {
            gaps.reset();
            const int trimsBefore = heapTrim().trims();
            const double start = monotonicMs();
            auto refreshing = sourcesProvider().refreshAll();
            co_await refreshing;
            auto settled = homeAndCatalogueSettled();
            co_await settled;
            const double ms = monotonicMs() - start;
            const double gap = gaps.longestMs();
            auto after = pause(g_options.settleMs);
            co_await after;
            auto quiet = idle();
            co_await quiet;
            auto trimmed = trimmedSince(trimsBefore);
            co_await trimmed;
            figure(with({{"event", "refresh"}, {"index", i}, {"ms", ms}, {"gap_ms", gap}}, memory()));
        }
        figure({{"event", "done"}});
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QTimer m_look;
    QPointer<QQuickWindow> m_window;
    QPointer<HomeViewModel> m_home;
    std::vector<std::shared_ptr<AsyncProvider<MediaItemList>>> m_lists;
    bool m_framed = false;
    bool m_listsNoted = false;
    bool m_guideNoted = false;
    int m_stage = 0; // 0: no rows yet, 1: rows shown, 2: the whole home shown
    std::atomic<int> m_armed{0};
};

void installProbe() {
    log::setSinkForTesting(&watchLine);
    new Probe(); // lives for the run
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

int main(int argc, char **argv) {
    // The probe's options are taken out; the rest goes to the program.
    std::vector<char *> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--figures") == 0 && hasValue)
            g_options.figures = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--timeline") == 0 && hasValue)
            g_options.timeline = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--refreshes") == 0 && hasValue)
            g_options.refreshes = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--settle-ms") == 0 && hasValue)
            g_options.settleMs = std::atoi(argv[++i]);
        else
            args.push_back(argv[i]);
    }
    if (g_options.figures.isEmpty()) {
        std::fprintf(stderr, "usage: wholeapp_probe --figures FILE [--refreshes N] [--settle-ms N]\n");
        return 2;
    }
    args.push_back(nullptr);
    morvet::host::tuneHeap();
    morvet::host::raiseOpenFileLimit();
    return morvet::appMain(int(args.size()) - 1, args.data());
}
