// The navigation shell as a person uses it: rail or bottom bar by width,
// clicks that move between pages, the "more" sheet.
#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/platform/secret_store.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// Drives the shell's QML in a real window: a test sets a size, sends mouse clicks to items found
// by object name, and reads the result from the router's location or from what is visible. The
// fixture creates the shell from its resource file and hands it the router as an initial property.
// A test that clicks must resize first, because click positions come from the laid-out geometry.
// The last test uses only the engine, to compile the module's views.
class AppShellView : public morvet::test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        // A fatal assertion in the base only leaves the base's own SetUp, so this one has to check
        // for it and stop as well.
        if (HasFatalFailure())
            return;
        await(localeProvider().future());

        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window = std::make_unique<QQuickWindow>();
        m_router = std::make_unique<Router>(m_throttle);
        QQmlComponent component(m_engine.get(), QUrl("qrc:/qt/qml/Morvet/shared/widgets/shell/AppShell.qml"));
        QObject *made = component.createWithInitialProperties(
            {{"router", QVariant::fromValue(static_cast<QObject *>(m_router.get()))},
             {"appName", AppConfig::instance().appName},
             {"versionLine", "v0.1.0 (1)"}});
        m_shell = qobject_cast<QQuickItem *>(made);
        ASSERT_TRUE(m_shell) << component.errorString().toStdString();
        m_shell->setParentItem(m_window->contentItem());
        m_window->show();
    }
    void TearDown() override {
        // The shell goes while the window, engine and router still exist, and the router goes
        // last, so no binding meets a dead router. After a SetUp that stopped early the pointers
        // are null and these lines do nothing.
        delete m_shell;
        m_window.reset();
        m_engine.reset();
        m_router.reset();
        AppScopeTest::TearDown();
    }

    // The shell is not anchored to the window, so both get the size; the events then let the
    // layout switch before a test looks.
    void resize(int width, int height = 800) {
        m_window->resize(width, height);
        m_shell->setSize(QSizeF(width, height));
        morvet::test::drainEvents();
    }
    // Searches the visual tree (Repeater and popup items are not QObject
    // children of the view that shows them).
    static QQuickItem *search(QQuickItem *from, const QString &name) {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = search(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *find(const QString &name) const { return search(m_shell, name); }
    QQuickItem *findInWindow(const QString &name) const {
        // Climbs to the topmost item so that the search also covers popups, which hang off the
        // window and not off the shell.
        QQuickItem *top = m_window->contentItem();
        while (top->parentItem())
            top = top->parentItem();
        return search(top, name);
    }
    void click(QQuickItem *item) {
        // Ends only this helper when the item is missing; the calling test goes on and fails at
        // its next check.
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
        morvet::test::drainEvents();
    }

    // The clock comes before the throttle that is built from it, and both before the router that
    // uses the throttle.
    ManualClock m_clock;
    NavThrottle m_throttle{m_clock};
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<Router> m_router;
    QQuickItem *m_shell = nullptr;
};

} // namespace

TEST_F(AppShellView, RailFrom720BottomBarBelow) {
    // 720 is the first width with the rail, 719 the last with the bottom bar.
    resize(720);
    ASSERT_TRUE(find("sideRail"));
    EXPECT_TRUE(find("sideRail")->isVisible());
    EXPECT_FALSE(find("bottomBar")->isVisible());
    EXPECT_TRUE(find("rail:/profile"));

    resize(719);
    EXPECT_FALSE(find("sideRail")->isVisible());
    EXPECT_TRUE(find("bottomBar")->isVisible());
}

TEST_F(AppShellView, ClickingTheRailMovesBetweenPages) {
    resize(1280);
    click(find("rail:/live"));
    EXPECT_EQ(m_router->location(), "/live");
    click(find("rail:/settings"));
    EXPECT_EQ(m_router->location(), "/settings");
    click(find("rail:/profile"));
    EXPECT_EQ(m_router->location(), "/profile");
    EXPECT_EQ(m_router->stack().size(), 1); // go replaces, it does not stack
}

TEST_F(AppShellView, BottomBarAndMoreSheet) {
    resize(600);
    click(find("bar:3"));
    EXPECT_EQ(m_router->location(), "/series");
    click(find("bar:5"));
    QQuickItem *history = nullptr;
    // The sheet's items can appear some time after the click, so the wait asks for one that
    // exists, is visible and has a height.
    ASSERT_TRUE(waitUntil([&] {
        history = findInWindow("more:/history");
        return history && history->isVisible() && history->height() > 0;
    }));
    QTest::qWait(300); // the sheet slides in
    // Looked up again after the slide, so the click is aimed at the final position.
    click(findInWindow("more:/history"));
    EXPECT_EQ(m_router->location(), "/history");
}

TEST_F(AppShellView, EveryViewOfTheModuleCompiles) {
    QDirIterator it(QStringLiteral(":/qt/qml/Morvet"), {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    int compiled = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        // The iterator gives paths that begin with ":/", and the "qrc" in front turns them into
        // URLs. The views are compiled but not created, so required properties do not matter here.
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc") + path));
        EXPECT_TRUE(component.isReady()) << path.toStdString() << ": " << component.errorString().toStdString();
        ++compiled;
    }
    // Guards against a wrong resource path, with which the loop would find nothing and pass.
    EXPECT_GT(compiled, 10);
}
