#include "app_main.h"

#include "core/config/app_config.h"
#include "core/platform/platform_plugins.h"
#include "core/platform/window_frame.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>

namespace morvet {

namespace {

void placeWindow(QQuickWindow *window) {
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRectF frame = initialWindowFrame(screen ? QRectF(screen->availableGeometry()) : QRectF());
    window->setMinimumSize(kWindowMinimumSize.toSize());
    window->setGeometry(frame.toRect());
}

} // namespace

int appMain(int argc, char **argv) {
    const std::vector<int> registered = registerPlatformPlugins();
    Q_UNUSED(registered);

    QGuiApplication app(argc, argv);
    AppConfig::load();
    QGuiApplication::setApplicationName(AppConfig::instance().slug);
    QGuiApplication::setApplicationDisplayName(AppConfig::instance().appName);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app,
                     [](QObject *object, const QUrl &) {
                         if (auto *window = qobject_cast<QQuickWindow *>(object)) {
                             window->setTitle(AppConfig::instance().appName);
                             placeWindow(window);
                             window->show();
                         }
                     });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Morvet/TaveloApp.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}

} // namespace morvet
