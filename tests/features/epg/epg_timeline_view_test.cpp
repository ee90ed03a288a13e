// The guide timeline as QML lays it out, over 2,000 channels: only the rows
// and tiles in view are made, it opens at the current time with the ruler
// and the channel column following the grid, and a click on a programme
// opens the player; without a guide it shows its empty state.
#include "core/l10n/locale_notifier.h"
#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"
#include "core/state/scheduler.h"
#include "features/epg/epg_providers.h"
#include "shared/media_list_model.h"
#include "shared/player_location.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

constexpr int kChannels = 2000;

QDateTime local(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute, second));
}

MediaItemList channels() {
    MediaItemList list;
    for (int i = 0; i < kChannels; ++i) {
        MediaItem::Fields f;
        f.sourceId = QStringLiteral("s");
        f.streamId = QString::number(i);
        f.name = QStringLiteral("Channel %1").arg(i);
        f.epgChannelId = QStringLiteral("ch%1.tv").arg(i);
        f.streamUrl = QStringLiteral("http://127.0.0.1:9/live/%1.ts").arg(i);
        list.append(MediaItem(std::move(f)));
    }
    return list;
}

// An hour-long programme on every hour from the day before to the window's
// end, on every channel.
EpgSnapshot guide() {
    EpgGuideBuilder builder(QStringLiteral("s"));
    const qint64 from = local(13, 12, 0).toMSecsSinceEpoch();
    const qint64 to = local(16, 16, 0).toMSecsSinceEpoch();
    QStringList titles;
    for (qint64 t = from; t < to; t += 3'600'000)
        titles.append(QStringLiteral("Show at ") + QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm")));
    for (int i = 0; i < kChannels; ++i) {
        const QString id = QStringLiteral("ch%1.tv").arg(i);
        qsizetype n = 0;
        for (qint64 t = from; t < to; t += 3'600'000)
            builder.add(EpgProgram(id, titles[n++], {}, t, t + 3'600'000));
    }
    return EpgSnapshot::fromGuides({builder.finish()});
}

int countNamed(QQuickItem *from, const QString &name) {
    int n = from->objectName() == name && from->isVisible() ? 1 : 0;
    for (QQuickItem *child : from->childItems())
        n += countNamed(child, name);
    return n;
}

QQuickItem *findNamed(QQuickItem *from, const QString &name) {
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

QStringList texts(QQuickItem *from) {
    QStringList out;
    const QVariant text = from->property("text");
    if (from->isVisible() && text.isValid() && !text.toString().isEmpty())
        out.append(text.toString());
    for (QQuickItem *child : from->childItems())
        out.append(texts(child));
    return out;
}

class TimelineView : public morvet::test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        if (HasFatalFailure())
            return;
        auto scheduler = std::make_unique<ManualScheduler>(local(14, 14, 37, 20).toMSecsSinceEpoch());
        m_scheduler = scheduler.get();
        AppScope::current().override<Scheduler>(std::move(scheduler));
        await(localeProvider().future());
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window.resize(1700, 900);
        m_window.show();
        m_channels.setItems(channels());
    }
    void TearDown() override {
        m_view.reset();
        morvet::test::drainEvents();
        AppScopeTest::TearDown();
    }

    QQuickItem *open() {
        QQmlComponent component(&m_engine, QUrl("qrc:/qt/qml/Morvet/features/epg/EpgTimelineView.qml"));
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"channels", QVariant::fromValue<QObject *>(&m_channels)},
             {"router", QVariant::fromValue<QObject *>(&m_router)}}));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (!item)
            return nullptr;
        item->setParentItem(m_window.contentItem());
        item->setSize(QSizeF(1700, 900));
        m_view.reset(item);
        return item;
    }

    ManualScheduler *m_scheduler = nullptr;
    ManualClock m_navClock{1'000'000};
    NavThrottle m_throttle{m_navClock};
    Router m_router{m_throttle};
    MediaListModel m_channels;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_view;
};

} // namespace

TEST_F(TimelineView, MakesOnlyTheRowsAndTilesInViewAndOpensAtNow) {
    epgProvider().setData(guide());
    QQuickItem *view = open();
    ASSERT_TRUE(view);
    QQuickItem *grid = findNamed(view, "grid");
    ASSERT_TRUE(grid);
    ASSERT_TRUE(waitUntil([&] { return countNamed(view, "programTile") > 0; }));
    ASSERT_TRUE(waitUntil([&] { return grid->property("contentX").toInt() == 120; }))
        << grid->property("contentX").toInt(); // 14:07 at the left edge

    // About 14 rows fit in 860 pixels; the list keeps a few more ready.
    const int rows = countNamed(view, "timelineRow");
    EXPECT_GE(rows, 13);
    EXPECT_LE(rows, 30);
    EXPECT_LE(countNamed(view, "channelLabel"), 30);
    // Each row makes the tiles of the ten hours or so around the 1,500
    // pixels in view, not the 49 of the window.
    EXPECT_LE(countNamed(view, "programTile"), rows * 12);
    QQuickItem *line = findNamed(view, "nowLine");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->x(), 60 * 4 - 1);

    // Scrolled down a thousand rows and across a day: still only what is in
    // view, and the column follows.
    grid->setProperty("contentY", 1000 * 64);
    grid->setProperty("contentX", 24 * 240);
    morvet::test::drainEvents();
    EXPECT_LE(countNamed(view, "timelineRow"), 30);
    EXPECT_LE(countNamed(view, "programTile"), 30 * 12);
    QQuickItem *column = findNamed(view, "channelColumn");
    ASSERT_TRUE(column);
    EXPECT_EQ(column->property("contentY").toInt(), 1000 * 64);
    EXPECT_TRUE(texts(view).contains("Channel 1000"));

    // Back to the top, a click on the first visible tile of the first row
    // opens that channel.
    grid->setProperty("contentY", 0);
    grid->setProperty("contentX", 120);
    morvet::test::drainEvents();
    const QPointF where = grid->mapToScene(QPointF(60, 30)); // 14:22 on the first row: "Show at 14:00"
    QTest::mouseClick(&m_window, Qt::LeftButton, {}, where.toPoint());
    ASSERT_EQ(m_router.stack().size(), 2);
    EXPECT_EQ(m_router.stack().last().location, "/player");
    EXPECT_EQ(m_router.stack().last().extra.value<PlayerLocation>().item.streamUrl(), "http://127.0.0.1:9/live/0.ts");
}

TEST_F(TimelineView, WithoutAGuideItSaysSo) {
    epgProvider().setError("no guide");
    QQuickItem *view = open();
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return texts(view).contains(morvet::tr("live.noEpgFetchingMsg")); }))
        << texts(view).join(" | ").toStdString();
    EXPECT_TRUE(texts(view).contains(morvet::tr("live.noEpgTitle")));
    EXPECT_EQ(countNamed(view, "timelineRow"), 0);
    EXPECT_FALSE(findNamed(view, "timelineArea")->isVisible());
}

// The red line marks the current minute where the programmes are: at the
// open (14:37, with 14:07 at the grid's left edge) and after a scroll
// sideways, it stands as far from the programme on air as that programme's
// start lies from now. The programme on air that began left of the view keeps
// its title at the view's left edge.
TEST_F(TimelineView, TheNowLineMovesWithTheProgrammesAndTheTitleOnAirStaysReadable) {
    epgProvider().setData(guide());
    QQuickItem *view = open();
    ASSERT_TRUE(view);
    QQuickItem *grid = findNamed(view, "grid");
    ASSERT_TRUE(grid);
    ASSERT_TRUE(waitUntil([&] { return grid->property("contentX").toInt() == 120; }));
    QQuickItem *line = findNamed(view, "nowLine");
    ASSERT_TRUE(line);
    const auto lineInGrid = [&] { return line->mapToItem(grid, QPointF(0, 0)).x(); };
    // The tile "Show at 14:00" of the first row: it began 23 minutes into the window.
    const auto onAir = [&]() -> QQuickItem * {
        QQuickItem *row = findNamed(grid, "timelineRow");
        if (!row)
            return nullptr;
        for (QQuickItem *tile : row->childItems()) {
            if (tile->objectName() == "programTile" && tile->property("title").toString() == "Show at 14:00")
                return tile;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return onAir() != nullptr; }));

    EXPECT_EQ(lineInGrid(), 60 * 4 - 1 - 120); // 14:37 at 30 minutes from the left edge, not 15:07
    EXPECT_EQ(lineInGrid() - onAir()->mapToItem(grid, QPointF(0, 0)).x(), (60 - 23) * 4 - 1);
    const auto titleLeft = [&] {
        QQuickItem *title = findNamed(onAir(), "programTitle");
        return title ? title->mapToItem(grid, QPointF(0, 0)).x() : -1000.0;
    };
    EXPECT_GE(titleLeft(), 0); // in view, though the tile began before it
    EXPECT_LE(titleLeft(), 12);

    grid->setProperty("contentX", 40);
    morvet::test::drainEvents();
    EXPECT_EQ(lineInGrid(), 60 * 4 - 1 - 40);
    EXPECT_EQ(lineInGrid() - onAir()->mapToItem(grid, QPointF(0, 0)).x(), (60 - 23) * 4 - 1);
    EXPECT_EQ(titleLeft(), 92 - 40 + 8); // the tile's start is in view: the title stands there

    // The minute moves on: so does the line, by four pixels.
    m_scheduler->advance(40'000);
    morvet::test::drainEvents();
    EXPECT_EQ(lineInGrid(), 61 * 4 - 1 - 40);
}

// The banner describes the programme under the pointer: also when the rows
// move under a pointer at rest (a scroll, the grid back at now after the
// player), and it goes a moment after the pointer left the grid, or when the
// page is covered (the player opened over it).
TEST_F(TimelineView, TheBannerDescribesWhatIsUnderThePointerAndGoesWithIt) {
    epgProvider().setData(guide());
    QQuickItem *view = open();
    ASSERT_TRUE(view);
    view->setSize(QSizeF(1500, 800)); // room in the window beside the guide
    QQuickItem *grid = findNamed(view, "grid");
    QQuickItem *banner = findNamed(view, "hoverBanner");
    ASSERT_TRUE(grid && banner);
    ASSERT_TRUE(waitUntil([&] { return grid->property("contentX").toInt() == 120; }));
    const auto says = [&](const QString &channel) {
        return banner->property("shown").toBool() && texts(banner).contains(channel);
    };

    const QPoint where = grid->mapToScene(QPointF(60, 30)).toPoint(); // the first row, "Show at 14:00"
    const QPoint beside(1600, 850);
    QTest::mouseMove(&m_window, beside); // (a move to where the pointer already is is no move)
    QTest::mouseMove(&m_window, where);
    EXPECT_TRUE(waitUntil([&] { return says("Channel 0"); })) << texts(banner).join(" | ").toStdString();

    // Five rows further down, the pointer where it was.
    grid->setProperty("contentY", 5 * 64);
    EXPECT_TRUE(waitUntil([&] { return says("Channel 5"); })) << texts(banner).join(" | ").toStdString();

    // The pointer leaves the guide: the banner goes.
    QTest::mouseMove(&m_window, beside);
    morvet::test::drainEvents();
    m_scheduler->advance(1000);
    EXPECT_TRUE(waitUntil([&] { return !banner->property("shown").toBool(); }));

    // Back on a tile, then the page covered and shown again with the rows
    // moved: no word of the programme that was under the pointer before.
    QTest::mouseMove(&m_window, where);
    ASSERT_TRUE(waitUntil([&] { return says("Channel 5"); }));
    view->setVisible(false);
    morvet::test::drainEvents();
    m_scheduler->advance(1000);
    grid->setProperty("contentY", 9 * 64);
    view->setVisible(true);
    morvet::test::drainEvents();
    EXPECT_TRUE(waitUntil([&] { return !banner->property("shown").toBool() || says("Channel 9"); }, 1000))
        << texts(banner).join(" | ").toStdString();
    EXPECT_FALSE(says("Channel 5"));
}
