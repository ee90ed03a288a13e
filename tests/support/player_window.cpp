/*
 * Builds the player's route page from QML in a plain Quick window, without the rest of the
 * program's shell. The constructor readies the engine and shows the window. open() then moves the
 * shared router to the player route, builds the page from the top of the router's stack, and
 * places it in a mirroring item that is kept from one open() to the next. The view model handed
 * out belongs to the page and lasts only until the next open() or close().
 */
#include "support/player_window.h"

#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "features/player/screen/player_view_model.h"
#include "shared/widgets/images/image_effects.h"
#include "shared/widgets/images/net_image_provider.h"

#include <QQmlComponent>
#include <QQuickItem>

#include <clocale>
#include <cstdio>

namespace morvet::test {

PlayerWindow::PlayerWindow(QSize size) {
    AppTheme::loadFonts();
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of its image providers, so they are not deleted here.
    m_engine.addImageProvider(NetImageProvider::kProviderId, new NetImageProvider());
    m_engine.addImageProvider(ShadowImageProvider::kProviderId, new ShadowImageProvider());
    m_window.setColor(Qt::black);
    m_window.resize(size);
    m_window.show();
    m_window.requestActivate();
}

// The page goes first; the members then go in reverse order, so the mirroring item also dies
// before the window and the engine it depends on.
PlayerWindow::~PlayerWindow() { close(); }

void PlayerWindow::prepareProcess() {
    // Context sharing must be set before the application object exists, and the graphics API
    // before the first Quick window starts its scene graph.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    std::setlocale(LC_NUMERIC, "C");
}

PlayerViewModel *PlayerWindow::open(const PlayerArgs &args) {
    // The old page is gone before the router moves, so two player pages never exist side by side.
    close();
    Router &router = appRouter();
    router.go(QStringLiteral("/player"), QVariant::fromValue(args.location()));
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Morvet/shared/widgets/shell/RoutePage.qml")));
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("page"), Router::describe(router.stack().last())},
         {QStringLiteral("router"), QVariant::fromValue<QObject *>(&router)}});
    auto *page = qobject_cast<QQuickItem *>(made);
    if (!page) {
        // The cast also fails for an object that is not an item, which would otherwise leak;
        // deleting null does nothing.
        delete made;
        std::fprintf(stderr, "player page did not build: %s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    // A parent item does not own its children, so the page is held here.
    m_page.reset(page);
    mirrorAsTheRootDoes();
    page->setParentItem(m_mirror ? m_mirror.get() : m_window.contentItem());
    page->setSize(m_window.size());
    // With the page as context object, the connection ends when the page is deleted, and the
    // captured pointer is not used after that.
    QObject::connect(&m_window, &QWindow::widthChanged, page, [this, page] { page->setSize(m_window.size()); });
    QObject::connect(&m_window, &QWindow::heightChanged, page, [this, page] { page->setSize(m_window.size()); });
    page->forceActiveFocus();
    m_screen = page->findChild<PlayerViewModel *>();
    return m_screen;
}

// The program's root view mirrors the window for a language read from the
// right: the page is shown in an item that does it, and the window's content
// item does it too, so the popups follow.
void PlayerWindow::mirrorAsTheRootDoes() {
    // Once made, the item serves later pages too; after a failed build the next open() tries
    // again.
    if (m_mirror)
        return;
    QQmlComponent component(&m_engine);
    // The item is created before it has a window, so the bindings give a null target until
    // Window.contentItem exists.
    component.setData(QByteArrayLiteral("import QtQuick\n"
                                        "import Morvet\n"
                                        "Item {\n"
                                        "    LayoutMirroring.enabled: Tr.rightToLeft\n"
                                        "    LayoutMirroring.childrenInherit: true\n"
                                        "    Binding { target: Window.contentItem ? Window.contentItem.LayoutMirroring : null;"
                                        " property: \"enabled\"; value: Tr.rightToLeft }\n"
                                        "    Binding { target: Window.contentItem ? Window.contentItem.LayoutMirroring : null;"
                                        " property: \"childrenInherit\"; value: true }\n"
                                        "}\n"),
                      QUrl(QStringLiteral("player_window_mirror.qml")));
    m_mirror.reset(qobject_cast<QQuickItem *>(component.create()));
    if (m_mirror) {
        QQuickItem *mirror = m_mirror.get();
        mirror->setParentItem(m_window.contentItem());
        mirror->setSize(m_window.size());
        QObject::connect(&m_window, &QWindow::widthChanged, mirror, [this, mirror] { mirror->setSize(m_window.size()); });
        QObject::connect(&m_window, &QWindow::heightChanged, mirror, [this, mirror] { mirror->setSize(m_window.size()); });
    } else
        std::fprintf(stderr, "mirroring did not build: %s\n", qPrintable(component.errorString()));
}

void PlayerWindow::close() {
    // The view model lives inside the page, so the pointer is cleared before the page is
    // destroyed.
    m_screen = nullptr;
    m_page.reset();
}

} // namespace morvet::test
