// The guide timeline over 2,000 channels with an hour-long programme on
// every hour of four days: the first frame, then scrolling down the
// channels and across the window a step at a time, each step up to the
// rendered frame on an offscreen window. Prints each phase's time per
// frame (mean, 95th percentile, worst) and how many rows and tiles exist.
// Each frame is rendered in software and read back: the first line, a
// scroll of one pixel, is that cost alone.
//
//   epg_timeline_bench [channels] [steps]
#include "core/config/app_paths.h"
#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"
#include "core/state/scheduler.h"
#include "features/epg/epg_providers.h"
#include "shared/media_list_model.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace morvet;

namespace {

// Walks the whole tree below the item. isVisible is also false under a hidden parent, so items
// kept but not shown are left out of the count.
int countNamed(QQuickItem *from, const char *name) {
    int n = from->objectName() == QLatin1String(name) && from->isVisible() ? 1 : 0;
    for (QQuickItem *child : from->childItems())
        n += countNamed(child, name);
    return n;
}

// Searches depth first and gives the first match, hidden or not, or null when there is none.
QQuickItem *findNamed(QQuickItem *from, const char *name) {
    if (from->objectName() == QLatin1String(name))
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// The events come first, so changes they bring are in the frame that is then rendered; the time
// covers both. grabWindow returns only once the image is there, so no rendering is left for the
// next call.
double frame(QQuickWindow &window) {
    QElapsedTimer t;
    t.start();
    QCoreApplication::processEvents();
    const QImage image = window.grabWindow(); // polish, sync and render
    (void)image;
    return double(t.nsecsElapsed()) / 1e6;
}

// Sorts its own copy for the percentile and the worst. For 30 frames the percentile index is 28,
// the second slowest. Rows and tiles are counted now, as the phase left them, not as an average.
// The list must not be empty.
void print(const char *what, std::vector<double> ms, QQuickItem *view) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms)
        sum += m;
    std::printf("%-28s frames %5zu  mean %6.2f ms  p95 %6.2f ms  worst %6.2f ms  rows %3d  tiles %4d\n", what,
                ms.size(), sum / double(ms.size()), ms[size_t(double(ms.size()) * 0.95)], ms.back(),
                countNamed(view, "timelineRow"), countNamed(view, "programTile"));
}

} // namespace

int main(int argc, char **argv) {
    // Must be set before the application object is made, since that is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int channels = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 300;
    QTemporaryDir home;
    AppPaths::setRootsForTesting(home.filePath("support"), home.filePath("docs"));

    MediaItemList items;
    EpgGuideBuilder builder(QStringLiteral("s"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Rounds down to the full hour and goes back a day, so the 96 programmes of a channel run from
    // 24 hours before the current hour to 72 hours after its start.
    const qint64 from = now - now % 3'600'000 - 24 * 3'600'000;
    for (int i = 0; i < channels; ++i) {
        MediaItem::Fields f;
        f.sourceId = QStringLiteral("s");
        f.streamId = QString::number(i);
        f.name = QStringLiteral("Channel %1 with a longer name").arg(i);
        f.epgChannelId = QStringLiteral("ch%1").arg(i);
        // Copied now because the fields are moved into the item before the programmes are added;
        // the same id ties the two together.
        const QString guideId = f.epgChannelId;
        items.append(MediaItem(std::move(f)));
        for (qint64 t = from; t < from + 96 * 3'600'000; t += 3'600'000)
            builder.add(EpgProgram(guideId, QStringLiteral("Programme at %1 on %2").arg(t).arg(i), {}, t,
                                   t + 3'600'000));
    }
    // The guide is in place before the view exists, so building it is not part of the first
    // frame's time.
    epgProvider().setData(EpgSnapshot::fromGuides({builder.finish()}));
    MediaListModel model;
    model.setItems(items);
    NavThrottle throttle(appClock());
    Router router(throttle);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.resize(1700, 1000);
    window.show();
    // Started before the component is made, so the time includes loading the QML as well as
    // creating the view.
    QElapsedTimer opened;
    opened.start();
    QQmlComponent component(&engine, QUrl("qrc:/qt/qml/Morvet/features/epg/EpgTimelineView.qml"));
    auto *view = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{"channels", QVariant::fromValue<QObject *>(&model)}, {"router", QVariant::fromValue<QObject *>(&router)}}));
    // Null when the QML fails to load or its root is not a QQuickItem.
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    // This sets only the visual parent; the view is still owned here and deleted at the end.
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(1700, 1000));
    // Tiles need not be there in the first frame, so frames are drawn until one is visible.
    while (countNamed(view, "programTile") == 0)
        frame(window);
    std::printf("%d channels, %lld programmes: first frame with tiles after %.1f ms\n", channels,
                qlonglong(epgProvider().state().valueOrNull()->programCount()), double(opened.nsecsElapsed()) / 1e6);

    QQuickItem *grid = findNamed(view, "grid");
    std::vector<double> still; // what a frame costs to render and read back, with nothing changed
    for (int i = 0; i < 30; ++i) {
        view->update();
        // Going between 0 and 1 changes the picture each time while the visible rows stay nearly
        // the same.
        grid->setProperty("contentY", i % 2);
        still.push_back(frame(window));
    }
    print("one pixel (render only)", still, view);
    std::vector<double> down;
    for (int i = 0; i < steps; ++i) {
        // Three rows of 64 px make 192 px a step: the first frame is at 192, the 300th at 57,600.
        grid->setProperty("contentY", (i + 1) * 64 * 3);
        down.push_back(frame(window));
    }
    print("down, 3 rows a frame", down, view);
    std::vector<double> across;
    for (int i = 0; i < steps; ++i) {
        // The remainder keeps the offset below 10,260: step 256 is at 10,240 and step 257 wraps
        // round to 20.
        grid->setProperty("contentX", (i * 40) % (11760 - 1500));
        across.push_back(frame(window));
    }
    print("across, 10 minutes a frame", across, view);
    std::vector<double> jump;
    for (int i = 0; i < steps / 10; ++i) {
        // The large factors scatter the positions: with 2,000 channels the steps go to rows 0,
        // 997, 1994, 991, so hardly any row can be kept from one frame to the next.
        grid->setProperty("contentY", (i * 997 % channels) * 64);
        grid->setProperty("contentX", (i * 2371) % (11760 - 1500));
        jump.push_back(frame(window));
    }
    print("jumps anywhere", jump, view);
    // The view goes first, while the model, router and engine it uses still exist.
    delete view;
    AppScope::resetForTesting();
    return 0;
}
