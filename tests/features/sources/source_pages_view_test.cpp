// The source screens as a person uses them, in the shell: the add page opens
// with its first field focused, a playlist typed into the M3U tab is saved,
// the page closes onto the list, which shows it, and the profile lists it.
#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/platform/secret_store.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"

#include "support/async.h"
#include "support/files.h"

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

class SourcePagesView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        AppScope::resetForTesting();
        AppPaths::setRootsForTesting(m_root.filePath("support"), m_root.filePath("docs"));
        AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
        await(localeProvider().future());

        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(m_engine.get(), &QQmlEngine::warnings, [this](const QList<QQmlError> &warnings) {
            for (const QQmlError &w : warnings)
                m_warnings << w.toString();
        });
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 800);
        m_router = std::make_unique<Router>(m_throttle);
        QQmlComponent component(m_engine.get(), QUrl("qrc:/qt/qml/Morvet/shared/widgets/shell/AppShell.qml"));
        m_shell = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"router", QVariant::fromValue(static_cast<QObject *>(m_router.get()))},
             {"appName", AppConfig::instance().appName}}));
        ASSERT_TRUE(m_shell) << component.errorString().toStdString();
        m_shell->setParentItem(m_window->contentItem());
        m_shell->setSize(QSizeF(1280, 800));
        m_window->show();
        m_window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }
    void TearDown() override {
        delete m_shell;
        m_window.reset();
        m_engine.reset();
        m_router.reset();
        AppScope::resetForTesting();
        morvet::test::drainEvents();
        AppPaths::setRootsForTesting({}, {});
    }

    static QQuickItem *search(QQuickItem *from, const std::function<bool(QQuickItem *)> &match) {
        if (!from || !from->isVisible())
            return nullptr;
        if (match(from))
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = search(child, match))
                return found;
        }
        return nullptr;
    }
    QQuickItem *named(const QString &name) const {
        return search(m_window->contentItem(), [&](QQuickItem *i) { return i->objectName() == name; });
    }
    QQuickItem *showing(const QString &text) const {
        return search(m_window->contentItem(), [&](QQuickItem *i) { return i->property("text").toString() == text; });
    }
    // The field (SourceFormField) the keyboard types into.
    QString focusedField() const {
        QQuickItem *item = m_window->activeFocusItem();
        return item && item->parentItem() ? item->parentItem()->objectName() : QString();
    }
    // True once the page stack has finished its transition (it takes no
    // clicks while it moves).
    bool settled() const {
        QQuickItem *stack = search(m_window->contentItem(), [](QQuickItem *i) { return i->inherits("QQuickStackView"); });
        return stack && !stack->property("busy").toBool();
    }
    void type(const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(m_window.get(), c.toLatin1());
    }
    void click(QQuickItem *item) {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    QTemporaryDir m_root;
    ManualClock m_clock;
    NavThrottle m_throttle{m_clock};
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<Router> m_router;
    QQuickItem *m_shell = nullptr;
    QStringList m_warnings;
};

} // namespace

TEST_F(SourcePagesView, AddAPlaylistFromTheKeyboardAndFindItOnTheListAndTheProfile) {
    const QString playlist = m_root.filePath("films.m3u");
    test::writeFile(playlist, "#EXTM3U\n#EXTINF:-1,One\nhttp://cdn.example/1.ts\n");

    m_router->go("/sources");
    ASSERT_TRUE(waitUntil([&] { return showing("No sources yet") != nullptr && settled(); }));
    click(named("emptyAdd"));
    ASSERT_TRUE(waitUntil([&] { return m_router->location() == "/sources/add" && settled(); }));
    EXPECT_TRUE(waitUntil([&] { return focusedField() == "xtreamName"; })) << focusedField().toStdString();

    // Tab goes down the form; a save without a user name says so.
    type("Panel");
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    EXPECT_EQ(focusedField(), "xtreamServer");
    type("http://panel.example");
    QTest::keyClick(m_window.get(), Qt::Key_Return); // the keyboard does not save
    click(named("save"));
    EXPECT_TRUE(waitUntil([&] { return showing("Enter the server address and the user name.") != nullptr; }));

    click(showing("M3U playlist"));
    EXPECT_TRUE(waitUntil([&] { return focusedField() == "m3uName"; })) << focusedField().toStdString();
    EXPECT_EQ(showing("Enter the server address and the user name."), nullptr);
    type("Films");
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    type(playlist);
    click(named("save"));

    ASSERT_TRUE(waitUntil([&] { return m_router->location() == "/sources"; }));
    ASSERT_TRUE(waitUntil([&] { return showing("Live TV 1") != nullptr; }));
    EXPECT_TRUE(showing("Films"));
    EXPECT_EQ(showing("Panel"), nullptr); // the Xtream tab's fields were ignored
    // The list shows whole again once the add page has gone.
    EXPECT_TRUE(waitUntil([&] { return named("sourceList") && named("sourceList")->parentItem()->opacity() == 1; }));
    for (QQuickItem *page = named("sourceList"); page; page = page->parentItem())
        EXPECT_EQ(page->opacity(), 1.0) << page->metaObject()->className();

    m_router->go("/profile");
    EXPECT_TRUE(waitUntil([&] {
        return showing("No panel account: this source is a playlist or a single stream.") != nullptr;
    }));
    EXPECT_TRUE(showing("M3U"));
    EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join("\n").toStdString();
}
