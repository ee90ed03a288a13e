#include "startup_steps.h"

#include "core/config/app_config.h"
#include "core/l10n/translations.h"
#include "core/platform/window_frame.h"
#include "core/prefs/legacy_storage_migration.h"
#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "core/trailer/trailer_server.h"
#include "core/utils/app_error.h"
#include "exit_controller.h"
#include "features/sources/source_providers.h"
#include "morvet_application.h"
#include "shared/widgets/error_reporter.h"
#include "shared/widgets/image_effects.h"
#include "shared/widgets/net_image_provider.h"
#include "tavelo_app_state.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <mpv/client.h>

#include <clocale>

namespace morvet {

namespace {

QCoro::Task<> done() { co_return; }

QString qmlErrorsText(const QList<QQmlError> &errors) {
    QStringList lines;
    for (const QQmlError &error : errors)
        lines.append(error.toString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

StartupContext::StartupContext() : initialisePlayer(&initialiseLibmpv) {}

StartupContext::~StartupContext() {
    // The view goes before the engine that made it.
    delete rootView.data();
    state.reset();
    window.reset();
    engine.reset();
}

void initialiseLibmpv() {
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *handle = mpv_create();
    if (!handle)
        throw AppError(QStringLiteral("libmpv initialisation failed: mpv_create gave no handle"));
    for (const auto &[name, value] : {std::pair{"config", "no"}, std::pair{"load-scripts", "no"},
                                      std::pair{"ytdl", "no"}, std::pair{"input-default-bindings", "no"},
                                      std::pair{"vo", "null"}, std::pair{"ao", "null"}}) {
        mpv_set_option_string(handle, name, value);
    }
    const int status = mpv_initialize(handle);
    mpv_terminate_destroy(handle);
    if (status < 0) {
        throw AppError(QStringLiteral("libmpv initialisation failed: ") + QString::fromUtf8(mpv_error_string(status)));
    }
}

StartupSequence buildStartupSequence(StartupContext &ctx) {
    StartupSequence sequence;
    StartupContext *c = &ctx;

    // 1. The engine binding: the QML engine, the fonts and the (hidden) window,
    //    so assets, plugins and the window can be used from here on.
    sequence.add({QStringLiteral("binding"), false, {}, [c] {
        AppTheme::loadFonts();
        c->engine = std::make_unique<QQmlEngine>();
        c->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        c->window = std::make_unique<QQuickWindow>();
        c->window->setColor(AppTheme::kBackground);
        return done();
    }});
    // 2. The decoded-image cache, held by the network image provider.
    sequence.add({QStringLiteral("imageCache"), false, {}, [c] {
        NetImageCache::instance().setLimits(NetImageCache::kDefaultMaxImages, NetImageCache::kDefaultMaxBytes);
        c->engine->addImageProvider(NetImageProvider::kProviderId, new NetImageProvider());
        c->engine->addImageProvider(ShadowImageProvider::kProviderId, new ShadowImageProvider());
        return done();
    }});
    // 3. The application's name; every log prefix from here on uses it.
    sequence.add({QStringLiteral("config"), false, {}, [] {
        AppConfig::load();
        QGuiApplication::setApplicationName(AppConfig::instance().slug);
        QGuiApplication::setApplicationDisplayName(AppConfig::instance().appName);
        return done();
    }});
    // 4. Errors while building or painting a view: the engine's own dump on
    //    standard error, then one line of ours.
    sequence.add({QStringLiteral("errorHandler"), false, {}, [c] {
        c->engine->setOutputWarningsToStandardError(true);
        QObject::connect(c->engine.get(), &QQmlEngine::warnings, c->engine.get(),
                         [](const QList<QQmlError> &warnings) {
                             for (const QQmlError &warning : warnings)
                                 ErrorReporter::instance().reportBuildError(warning.toString());
                         });
        return done();
    }});
    // 5. Errors that escape an event handler are reported and the loop goes on.
    sequence.add({QStringLiteral("asyncErrorHandler"), false, {}, [] {
        MorvetApplication::setCatchUncaught(true);
        return done();
    }});
    // 6. The view that replaces a screen part that failed to build.
    sequence.add({QStringLiteral("errorView"), false, {}, [] {
        ErrorReporter::instance().setPanelSource(QStringLiteral("qrc:/qt/qml/Morvet/shared/widgets/ErrorPanel.qml"));
        return done();
    }});
    // 7. The player library; without it start-up ends here.
    sequence.add({QStringLiteral("player"), false, {}, [c] {
        c->initialisePlayer();
        return done();
    }});
    sequence.add({QStringLiteral("trailerServer"), true, QStringLiteral("trailer server start"),
                  [] { return TrailerServer::instance().start(); }});
    sequence.add({QStringLiteral("legacyMigration"), true, QStringLiteral("legacy migration"),
                  [] { return LegacyStorageMigration::run(); }});
    sequence.add({QStringLiteral("ensureUserDir"), true, QStringLiteral("ensureUserDir"),
                  []() -> QCoro::Task<> { co_await Translations::ensureUserDir(); }});
    // 11. Window options; the window is shown and focused from the event loop.
    sequence.add({QStringLiteral("window"), true, QStringLiteral("QQuickWindow init"), [c] {
        QQuickWindow *window = c->window.get();
        if (!window)
            throw AppError(QStringLiteral("no window"));
        const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        window->setTitle(AppConfig::instance().appName);
        window->setColor(AppTheme::kBackground);
        window->setMinimumSize(kWindowMinimumSize.toSize());
        window->setGeometry(
            initialWindowFrame(screen ? QRectF(screen->availableGeometry()) : QRectF()).toRect());
        // The window keeps its system title bar here: Linux window managers
        // draw the window buttons only inside it.
        QPointer<QQuickWindow> guard(window);
        QTimer::singleShot(0, window, [guard] {
            if (!guard)
                return;
            guard->show();
            guard->requestActivate();
        });
        return done();
    }});
    // 12. The root view inside the window.
    sequence.add({QStringLiteral("rootView"), false, {}, [c] {
        c->exit = std::make_unique<ExitController>();
        if (c->handleSignals)
            c->exit->installSignalHandlers();
        c->state = std::make_unique<TaveloAppState>(appRouterProvider(), themeProvider(),
                                                    BackgroundActivities::noOpHooks(), *c->exit);
        // The automatic source refresh lives for the run (its own 900 s
        // timer); the root view reads the source list, whose first
        // non-empty value starts the "startup" refresh.
        sourceAutoRefreshProvider();
        sourcesProvider().state();
        QQmlComponent component(c->engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Morvet/TaveloApp.qml")));
        QObject *made = component.createWithInitialProperties(
            {{QStringLiteral("app"), QVariant::fromValue(static_cast<QObject *>(c->state.get()))}});
        auto *item = qobject_cast<QQuickItem *>(made);
        if (!item) {
            delete made;
            throw AppError(QStringLiteral("root view failed to build: ") + qmlErrorsText(component.errors()));
        }
        if (c->window) {
            item->setParentItem(c->window->contentItem());
            c->window->installEventFilter(c->exit.get());
        }
        c->rootView = item;
        return done();
    }});
    return sequence;
}

} // namespace morvet
