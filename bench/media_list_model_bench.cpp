// The catalogue list model over 150,000 items (40,000 channels, 100,000
// movies, 10,000 series): a new snapshot, filter changes, favourite toggles,
// and the same in a GridView on an offscreen window, up to the next frame.
// Every step prints its time and how many allocations it made (this program
// counts every call of malloc and its siblings), and whether the model and
// the view still share the caller's snapshot.
//
//   media_list_model_bench [items] [rounds]
#include "shared/media_list_model.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Every allocation of the process, C++ and Qt's containers alike, goes
// through malloc and its siblings: counted here, served by glibc.
extern "C" {
// glibc exports these entry points but no header declares them. The wrappers below must call them
// by these names, since calling malloc itself would recurse without end.
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *p, std::size_t size);
void *__libc_memalign(std::size_t align, std::size_t size);
void __libc_free(void *p);
}

namespace {
// Atomic because worker threads allocate too. Relaxed order is enough, as only the total matters
// and no other data is published through it. Constant initialisation makes it usable by
// allocations that run before main.
std::atomic<long long> g_allocations{0};
void counted() { g_allocations.fetch_add(1, std::memory_order_relaxed); }
} // namespace

extern "C" {
// Defined in the program itself, this replaces the library's malloc for the whole process, shared
// libraries included. Nothing on the counting path may allocate, or it would call itself.
void *malloc(std::size_t size) {
    counted();
    return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size) {
    counted();
    return __libc_calloc(count, size);
}
// Counts as one allocation even when the block grows in place, so a container that grows step by
// step shows up here.
void *realloc(void *p, std::size_t size) {
    counted();
    return __libc_realloc(p, size);
}
void *memalign(std::size_t align, std::size_t size) {
    counted();
    return __libc_memalign(align, size);
}
void *aligned_alloc(std::size_t align, std::size_t size) {
    counted();
    return __libc_memalign(align, size);
}
// The block goes out through the pointer and the return value is the error code, so a null block
// is turned into ENOMEM.
int posix_memalign(void **out, std::size_t align, std::size_t size) {
    counted();
    *out = __libc_memalign(align, size);
    return *out ? 0 : ENOMEM;
}
// Replaced together with the others so that each block returns to the allocator that served it.
// Frees are not counted.
void free(void *p) { __libc_free(p); }
}

using namespace morvet;

namespace {

// The position alone decides an item's kind and texts, so the same count gives the same catalogue
// in each run.
MediaItemList catalogue(int count) {
    MediaItemList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        MediaItem::Fields f;
        f.sourceId = QStringLiteral("6f1c2a9e-source");
        f.streamId = QString::number(100000 + i);
        // The first 4/15 are channels and the last 1/15 series. With 150,000 items, positions
        // below 40,000 are live, those from 140,000 on are series, and the rest are movies.
        const bool live = i < count * 4 / 15;
        const bool series = !live && i >= count * 14 / 15;
        f.kind = live ? MediaKind::Live : series ? MediaKind::Series : MediaKind::Movie;
        f.name = live ? QStringLiteral("UK: Channel %1 HD").arg(i) : QStringLiteral("Movie title number %1").arg(i);
        f.logoUrl = QStringLiteral("http://logos.example.net/picons/%1.png").arg(i);
        if (!live) {
            // Years run from 1980 to 2024 and ratings from 0.0 to 8.9. Channels keep the defaults
            // of both.
            f.year = 1980 + i % 45;
            f.rating = (i % 90) / 10.0;
        }
        items.append(MediaItem(std::move(f)));
    }
    return items;
}

// Filters as a screen's view model computes them off the UI thread.
MediaListModel::Rows rowsWhere(const MediaItemList &items, const std::function<bool(const MediaItem &)> &keep) {
    // Rows hold ascending positions in items, not items, so they are valid only together with the
    // very list they were computed from.
    MediaListModel::Rows rows;
    rows.reserve(items.size());
    for (qint32 p = 0; p < items.size(); ++p) {
        if (keep(items.at(p)))
            rows.append(p);
    }
    return rows;
}

struct Measure {
    double ms = 0;
    long long allocations = 0;
};

// The braces evaluate from left to right, so the clock is read before the counter. The counter is
// process-wide: whatever other threads allocate during the step is included.
template <class F>
Measure measure(F &&step) {
    const long long before = g_allocations.load();
    QElapsedTimer timer;
    timer.start();
    step();
    return {timer.nsecsElapsed() / 1e6, g_allocations.load() - before};
}

void print(const char *what, const Measure &m, qsizetype items) {
    std::printf("%-58s %9.2f ms %10lld allocations (%.4f per item)\n", what, m.ms, m.allocations,
                double(m.allocations) / double(std::max<qsizetype>(items, 1)));
}

// Takes the runs by value because it sorts them, and needs at least one. With 20 runs the median
// is index 10, the upper of the two middle ones. The allocation figure is the highest of all runs,
// not that of the median run.
void printRounds(const char *what, std::vector<Measure> runs, qsizetype items) {
    std::sort(runs.begin(), runs.end(), [](const Measure &a, const Measure &b) { return a.ms < b.ms; });
    long long most = 0;
    for (const Measure &m : runs)
        most = std::max(most, m.allocations);
    std::printf("%-58s best %7.2f  median %7.2f  worst %7.2f ms %6lld allocations at most (%.4f per item)\n", what,
                runs.front().ms, runs[runs.size() / 2].ms, runs.back().ms, most,
                double(most) / double(std::max<qsizetype>(items, 1)));
}

// Runs the event loop until the window has shown a new frame.
double untilNextFrame(QQuickWindow &window) {
    bool swapped = false;
    // With the window as context the lambda runs in the window's thread. It writes to a local
    // variable, so the connection has to be cut before returning.
    const QMetaObject::Connection c =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
    QElapsedTimer timer;
    timer.start();
    window.requestUpdate();
    // Gives up after 10 seconds without an error, so a figure near 10,000 ms means that no frame
    // came.
    while (!swapped && timer.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    QObject::disconnect(c);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    // Both variables have to be set before the application object exists, because it loads the
    // platform plugin in its constructor. A value set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The application has already removed Qt's own options from the list, so the positions hold.
    // The favourites below reach position count / 2 + 1393, so a smaller catalogue still needs at
    // least 2,788 items.
    const int count = args.size() > 1 ? args[1].toInt() : 150'000;
    const int rounds = args.size() > 2 ? args[2].toInt() : 20;

    // Const and alive until the end of main, so no access here can detach it and its data pointer
    // can be compared with the model's at the end.
    const MediaItemList snapshot = catalogue(count);
    std::printf("Catalogue list model: %d items, %d rounds per figure\n\n", count, rounds);

    QElapsedTimer filtering;
    filtering.start();
    // Later steps pick these by index: 0 movies, 1 channels, 2 names with a 7, 3 everything. For
    // 150,000 items, filters 0, 1 and 3 give 100,000, 40,000 and 150,000 rows.
    const std::vector<MediaListModel::Rows> filters = {
        rowsWhere(snapshot, [](const MediaItem &i) { return i.kind() == MediaKind::Movie; }),
        rowsWhere(snapshot, [](const MediaItem &i) { return i.kind() == MediaKind::Live; }),
        rowsWhere(snapshot, [](const MediaItem &i) { return i.name().contains(u'7'); }),
        rowsWhere(snapshot, [](const MediaItem &) { return true; }),
    };
    std::printf("(the four filters' rows computed in %.1f ms on one thread, as a view model would off the UI "
                "thread: %lld, %lld, %lld and %lld rows)\n\n",
                filtering.nsecsElapsed() / 1e6, (long long)filters[0].size(), (long long)filters[1].size(),
                (long long)filters[2].size(), (long long)filters[3].size());

    std::printf("Model alone\n");
    {
        MediaListModel model;
        print("new snapshot (reset)", measure([&] { model.setItems(snapshot); }), count);
        std::vector<Measure> runs;
        for (int r = 0; r < rounds; ++r) {
            // Going round the four filters means that two rounds in a row never set the same rows.
            const MediaListModel::Rows &rows = filters[r % filters.size()];
            runs.push_back(measure([&] { model.setItems(snapshot, rows); }));
        }
        printRounds("filter change (reset)", runs, count);
        FavoriteSet favourites;
        // Every seventh item from the middle on: positions 75,000 to 76,393 of 150,000, all of
        // them movies and so all among the rows of filters[0].
        for (int i = 0; i < 200; ++i)
            favourites.add(snapshot.at(count / 2 + i * 7).id());
        // Empties the model first, then fills it and clears the favourites, so both measurements
        // below start from the same state. It runs outside measure() and adds nothing to the
        // figures.
        const auto anotherSnapshot = [&] {
            model.setItems({});
            model.setItems(snapshot, filters[0]);
            model.setFavourites({});
        };
        anotherSnapshot();
        print("favourites at once after a new snapshot (one range signal)",
              measure([&] { model.setFavourites(favourites); }), count);
        anotherSnapshot();
        // Waiting here also keeps the worker's allocations out of the next figure, since the
        // counter covers all threads.
        QThreadPool::globalInstance()->waitForDone(); // the lookup is built on a worker meanwhile
        print("favourites later after a new snapshot (the worker's lookup)",
              measure([&] { model.setFavourites(favourites); }), count);
        model.setItems(snapshot, filters[2]);
        // Offset 1 is not a multiple of 7, so this id is new to the set. With 150,000 items it is
        // number 75001, whose name contains a 7 and therefore passes the filter just set.
        favourites.add(snapshot.at(count / 2 + 1).id());
        print("first favourite toggle after a filter change (row lookup)",
              measure([&] { model.setFavourites(favourites); }), count);
        runs.clear();
        for (int r = 0; r < rounds; ++r) {
            const QString id = snapshot.at(count / 2 + 3 + r).id();
            // Each round starts again from the same base set, so it drops the id of the round
            // before and adds its own. Offsets 7, 14 and so on are already in the base, and those
            // rounds only drop one.
            FavoriteSet next = favourites;
            next.add(id);
            runs.push_back(measure([&] { model.setFavourites(next); }));
        }
        printRounds("favourite toggle among 200 favourites", runs, count);
        // Equal data pointers mean that both lists use the same storage. constData() is used
        // because it never detaches.
        std::printf("%-58s %s\n", "snapshot shared with the caller",
                    model.items().constData() == snapshot.constData() ? "yes (no copy)" : "NO");
    }

    std::printf("\nIn a GridView (offscreen window 1280 x 800, software renderer), up to the next frame\n");
    {
        QQmlEngine engine;
        // Declared before the window and the grid, so it is destroyed after them. The context
        // property only refers to the model and does not own it.
        MediaListModel model;
        engine.rootContext()->setContextProperty("catalogue", &model);
        QQuickWindow window;
        window.resize(1280, 800);
        QQmlComponent component(&engine);
        // The required properties are filled from the model's roles of the same names. The window
        // fits 8 columns and begins 4 rows, which makes 32 cells in view.
        component.setData(R"(
            import QtQuick
            GridView {
                width: 1280; height: 800
                cellWidth: 160; cellHeight: 240
                reuseItems: true
                model: catalogue
                delegate: Rectangle {
                    required property string name
                    required property string poster
                    required property bool favourite
                    width: 150; height: 230
                    color: favourite ? "#14B8A6" : "#1F1F27"
                    Text { anchors.centerIn: parent; width: parent.width - 8; elide: Text.ElideRight
                           text: parent.name; color: "white" }
                }
            })",
                          QUrl());
        std::unique_ptr<QQuickItem> grid(qobject_cast<QQuickItem *>(component.create()));
        if (!grid) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        // This places the grid in the scene but does not pass on ownership, which stays with the
        // unique_ptr. The grid is destroyed before the window.
        grid->setParentItem(window.contentItem());
        window.show();
        // A first small list, so that fonts and caches are warm.
        model.setItems(snapshot.mid(0, 100));
        untilNextFrame(window);

        Measure shown = measure([&] {
            model.setItems(snapshot);
            untilNextFrame(window);
        });
        print("new snapshot to the first frame", shown, count);
        // The first number is the length of the list, the second the child items that exist under
        // the view's content item.
        std::printf("%-58s %d (delegates: %lld)\n", "items the GridView counts", grid->property("count").toInt(),
                    (long long)grid->property("contentItem").value<QQuickItem *>()->childItems().size());

        std::vector<Measure> runs;
        for (int r = 0; r < rounds; ++r) {
            const MediaListModel::Rows &rows = filters[r % filters.size()];
            runs.push_back(measure([&] {
                model.setItems(snapshot, rows);
                untilNextFrame(window);
            }));
        }
        printRounds("filter change to the next frame", runs, count);
        // Drops the last round's filter, so that position r in the snapshot is also cell r in the
        // view.
        model.setItems(snapshot);
        untilNextFrame(window);
        FavoriteSet favourites;
        model.setFavourites(favourites);
        runs.clear();
        for (int r = 0; r < rounds; ++r) {
            // The set grows by one id per round here. The default 20 rounds stay within the 32
            // cells in view; from the 33rd round on the row would lie below the window.
            favourites.add(snapshot.at(r).id()); // a row on screen
            runs.push_back(measure([&] {
                model.setFavourites(favourites);
                untilNextFrame(window);
            }));
        }
        printRounds("favourite toggle on a visible row to the next frame", runs, count);

        model.setItems(snapshot);
        untilNextFrame(window);
        // Called by name because the grid is known here only as a QQuickItem. The call lies
        // outside the measured step, which covers just the wait for the frame.
        QMetaObject::invokeMethod(grid.get(), "positionViewAtEnd");
        print("scrolled to the last of the items, to the next frame", measure([&] { untilNextFrame(window); }),
              count);
        std::printf("%-58s %s\n", "snapshot shared with the caller",
                    model.items().constData() == snapshot.constData() ? "yes (no copy)" : "NO");
    }
    return 0;
}
