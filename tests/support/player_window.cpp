#include "support/player_window.h"

#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "features/player/player_view_model.h"
#include "shared/widgets/image_effects.h"
#include "shared/widgets/net_image_provider.h"

#include <QQmlComponent>
#include <QQuickItem>

#include <clocale>
#include <cstdio>

namespace morvet::test {

PlayerWindow::PlayerWindow(QSize size) {
    AppTheme::loadFonts();
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine.addImageProvider(NetImageProvider::kProviderId, new NetImageProvider());
    m_engine.addImageProvider(ShadowImageProvider::kProviderId, new ShadowImageProvider());
    m_window.setColor(Qt::black);
    m_window.resize(size);
    m_window.show();
    m_window.requestActivate();
}

PlayerWindow::~PlayerWindow() { close(); }

void PlayerWindow::prepareProcess() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    std::setlocale(LC_NUMERIC, "C");
}

PlayerViewModel *PlayerWindow::open(const PlayerArgs &args) {
    close();
    Router &router = appRouter();
    router.go(QStringLiteral("/player"), QVariant::fromValue(args));
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Morvet/shared/widgets/RoutePage.qml")));
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("page"), Router::describe(router.stack().last())},
         {QStringLiteral("router"), QVariant::fromValue<QObject *>(&router)}});
    auto *page = qobject_cast<QQuickItem *>(made);
    if (!page) {
        delete made;
        std::fprintf(stderr, "player page did not build: %s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    m_page.reset(page);
    page->setParentItem(m_window.contentItem());
    page->setSize(m_window.size());
    QObject::connect(&m_window, &QWindow::widthChanged, page, [this, page] { page->setSize(m_window.size()); });
    QObject::connect(&m_window, &QWindow::heightChanged, page, [this, page] { page->setSize(m_window.size()); });
    page->forceActiveFocus();
    m_screen = page->findChild<PlayerViewModel *>();
    return m_screen;
}

void PlayerWindow::close() {
    m_screen = nullptr;
    m_page.reset();
}

} // namespace morvet::test
