#include "startup_steps.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/config/private_files.h"
#include "core/l10n/locale_notifier.h"
#include "core/l10n/translations.h"
#include "core/platform/single_instance.h"
#include "core/platform/window_chrome.h"
#include "core/platform/window_frame.h"
#include "core/prefs/legacy_storage_migration.h"
#include "core/prefs/storage_upgrade.h"
#include "core/router/router.h"
#include "core/state/settle.h"
#include "core/theme/app_theme.h"
#include "core/trailer/trailer_server.h"
#include "core/utils/app_error.h"
#include "core/utils/log.h"
#include "exit_controller.h"
#include "features/player/engine/libmpv.h"
#include "features/sources/source_providers.h"
#include "morvet_application.h"
#include "shared/widgets/images/image_effects.h"
#include "shared/widgets/images/net_image_provider.h"
#include "shared/widgets/notices/error_reporter.h"
#include "tavelo_app_state.h"

#include "app_version.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSslSocket>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroSignal>

#include <chrono>
#include <clocale>

namespace morvet {

namespace {

// How long after the first frame the player library is opened for this
// process (the first page has its rows by then).
constexpr int kLibmpvPreloadDelayMs = 3000;

QCoro::Task<> done() { co_return; }

const QUrl kRootViewUrl(QStringLiteral("qrc:/qt/qml/Morvet/TaveloApp.qml"));

// Runs the player library check on a worker; its outcome is an error text,
// empty when libmpv started.
QFuture<QString> startPlayerCheck(std::function<void()> check) {
    return QtConcurrent::run([check = std::move(check)] {
        try {
            check();
            return QString();
        } catch (...) {
            return currentExceptionText();
        }
    });
}

// Waits until the user's language is loaded (its loading never fails: a
// broken or missing file leaves the built-in texts). The files are small and
// local; should the documents folder hang, the view is made after a while all
// the same, its texts following the language once it arrives.
QCoro::Task<> waitForLanguage() {
    constexpr std::chrono::milliseconds kLongest{3000};
    auto settling = settledWithin(localeProvider(), kLongest);
    co_await settling;
}

QString qmlErrorsText(const QList<QQmlError> &errors) {
    QStringList lines;
    for (const QQmlError &error : errors)
        lines.append(error.toString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

StartupContext::StartupContext()
    : framelessSupported(&windowSystemMovesFramelessWindows), initialisePlayer(&initialiseLibmpv),
      askAboutDamage(LibraryDamage::windowAsker()) {}

StartupContext::~StartupContext() {
    // The player check may still be loading the library on its worker; the
    // process does not end under it.
    playerStarted.waitForFinished();
    // The view goes before the engine that made it.
    delete rootView.data();
    rootComponent.reset();
    state.reset();
    chrome.reset();
    window.reset();
    engine.reset();
}

void initialiseLibmpv() { LibmpvCheck::finish(); }

void applyApplicationIdentity() {
    // Named by the slug, without an organisation: Qt's own application
    // folders are then Morvet's (AppPaths).
    QGuiApplication::setOrganizationName(QString());
    QGuiApplication::setApplicationName(AppConfig::instance().slug);
    QGuiApplication::setApplicationDisplayName(AppConfig::instance().appName);
    // The desktop entry and the icon of the installed program.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(buildinfo::desktopId));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app-icon.png")));
}

StartupSequence buildStartupSequence(StartupContext &ctx) {
    StartupSequence sequence;
    StartupContext *c = &ctx;

    // 1. The engine binding: the QML engine, the fonts and the (hidden) window,
    //    so assets, plugins and the window can be used from here on. Work
    //    that nobody sees starts here and goes on in the background: a worker
    //    waits for the player library's check (the player step takes its
    //    outcome and fails there) and the root view's QML compiles (the root
    //    view step makes the view from it).
    sequence.add({QStringLiteral("binding"), false, {}, [c] {
        // libmpv only starts with C number formatting; the locale is
        // process-wide, so it is set here, before the worker runs.
        std::setlocale(LC_NUMERIC, "C");
        c->playerStarted = startPlayerCheck(c->initialisePlayer);
        // The TLS library, which the trailer server's set-up and the HTTP
        // client load, loads on a worker meanwhile too.
        QThreadPool::globalInstance()->start([] { QSslSocket::supportsSsl(); });
        AppTheme::loadFonts();
        c->engine = std::make_unique<QQmlEngine>();
        c->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        c->window = std::make_unique<QQuickWindow>();
        c->window->setColor(AppTheme::kBackground);
        c->rootComponent = std::make_unique<QQmlComponent>(c->engine.get());
        c->rootComponent->loadUrl(kRootViewUrl, QQmlComponent::Asynchronous);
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
        applyApplicationIdentity();
        return done();
    }});
    // 4. Errors while building or painting a view (a picture that cannot be
    //    loaded among them): one line of ours each, not the engine's own dump
    //    besides.
    sequence.add({QStringLiteral("errorHandler"), false, {}, [c] {
        c->engine->setOutputWarningsToStandardError(false);
        // A picture that does not decode is told by the image's own line;
        // the decoder's warning would be a second one.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*.warning=false"));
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
        ErrorReporter::instance().setPanelSource(QStringLiteral("qrc:/qt/qml/Morvet/shared/widgets/notices/ErrorPanel.qml"));
        return done();
    }});
    // 7. The player library; without it start-up ends here.
    sequence.add({QStringLiteral("player"), false, {}, [c]() -> QCoro::Task<> {
        if (!c->playerStarted.isValid())
            c->playerStarted = startPlayerCheck(c->initialisePlayer);
        QFuture<QString> started = c->playerStarted;
        const QString error = co_await started;
        if (!error.isEmpty())
            throw AppError(error);
    }});
    sequence.add({QStringLiteral("trailerServer"), true, QStringLiteral("trailer server start"),
                  [] { return TrailerServer::instance().start(); }});
    // 9. The former name's storage is carried over; then the files that
    //    earlier versions kept directly in the shared data folder move into
    //    Morvet's own; then every file and folder of the storage, carried
    //    over or made by an earlier version, is made owner-only (neither is
    //    part of the migration's failure).
    sequence.add({QStringLiteral("legacyMigration"), true, QStringLiteral("legacy migration"),
                  []() -> QCoro::Task<> {
                      std::exception_ptr failure;
                      try {
                          co_await LegacyStorageMigration::run();
                      } catch (...) {
                          failure = std::current_exception();
                      }
                      co_await StorageUpgrade::run();
                      co_await PrivateFiles::restrictStorageInBackground();
                      if (failure)
                          std::rethrow_exception(failure);
                  }});
    // One Morvet per data folder: a second start brings the first one's
    // window to the front and ends here, before it opens the library or
    // writes a setting. (The lock lies in the data folder, so the former
    // name's folder is carried over first: the migration acts only while
    // the data folder is not there.)
    sequence.add({QStringLiteral("instance"), false, {}, [c]() -> QCoro::Task<> {
        c->instance = std::make_unique<SingleInstance>(AppPaths::dataDir(), AppConfig::instance().slug);
        QObject::connect(c->instance.get(), &SingleInstance::raiseRequested, c->instance.get(), &raiseVisibleWindows);
        auto claiming = c->instance->claim();
        const SingleInstance::Claim claim = co_await claiming;
        if (claim == SingleInstance::Claim::HandedOver)
            throw StartupStopped(QStringLiteral("the running Morvet shows its window"), 0);
        if (claim == SingleInstance::Claim::Unreachable)
            throw AppError(QStringLiteral("another Morvet holds the data folder and does not answer"));
    }});
    sequence.add({QStringLiteral("ensureUserDir"), true, QStringLiteral("ensureUserDir"),
                  []() -> QCoro::Task<> { co_await Translations::ensureUserDir(); }});
    // 11. Window options. The window is shown and focused once the root view
    //     is in it, so that its first frame is the shell.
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
        // The title bar is hidden and the window buttons still shown: Morvet
        // draws its own strip and buttons, where the window system can move
        // and resize a window without its title bar; elsewhere the system
        // title bar stays.
        const bool frameless = c->framelessSupported && c->framelessSupported();
        if (!frameless)
            log::app(QStringLiteral("window: the window system (%1) cannot move a window without its title bar; "
                                    "the system title bar is used")
                         .arg(QGuiApplication::platformName()));
        c->chrome = std::make_unique<WindowChrome>(std::make_unique<WindowChromeTarget>(window), frameless);
        QPointer<QQuickWindow> guard(window);
        c->showWindow = [guard] {
            if (!guard)
                return;
            guard->show();
            guard->requestActivate();
        };
        return done();
    }});
    // The library file, opened and checked before the root view reads it: a
    // damaged one is shown, and the user starts with an empty library (the
    // file kept beside it) or quits.
    sequence.add({QStringLiteral("library"), false, {}, [c]() -> QCoro::Task<> {
        auto checking = LibraryDamage::checkAtStart(c->askAboutDamage);
        co_await checking;
    }});
    // 12. The root view inside the window, made once the user's language is
    //     loaded: the first frame shows words, never translation keys.
    sequence.add({QStringLiteral("rootView"), false, {}, [c]() -> QCoro::Task<> {
        c->exit = std::make_unique<ExitController>();
        if (c->handleSignals)
            c->exit->installSignalHandlers();
        // The automatic source refresh lives for the run (its own 900 s
        // timer); the root view reads the source list, whose first
        // non-empty value starts the "startup" refresh. The list, the
        // catalogue and the detail map that every first screen waits for are
        // asked for before the guide's load starts with the root view's
        // state, so their reads reach the database ahead of its bulk read.
        sourceAutoRefresh();
        sourcesProvider().ensureBuilt();
        cachedDetailsMapProvider().ensureBuilt();
        c->state = std::make_unique<TaveloAppState>(appRouter(), themeProvider(),
                                                    BackgroundActivities::guideHooks(), *c->exit);
        co_await waitForLanguage();
        QQmlComponent *component = c->rootComponent.get();
        if (!component)
            throw AppError(QStringLiteral("root view failed to build: no engine"));
        while (component->isLoading()) {
            auto compiled = qCoro(component, &QQmlComponent::statusChanged);
            co_await compiled;
        }
        QObject *made = component->createWithInitialProperties(
            {{QStringLiteral("app"), QVariant::fromValue(static_cast<QObject *>(c->state.get()))},
             {QStringLiteral("chrome"), QVariant::fromValue(static_cast<QObject *>(c->chrome.get()))}});
        auto *item = qobject_cast<QQuickItem *>(made);
        if (!item) {
            delete made;
            throw AppError(QStringLiteral("root view failed to build: ") + qmlErrorsText(component->errors()));
        }
        if (c->window) {
            item->setParentItem(c->window->contentItem());
            c->window->installEventFilter(c->exit.get());
            if (c->showWindow)
                QTimer::singleShot(0, c->window.get(), c->showWindow);
            // The player library for this process's own use, a while after
            // the first frame: the first playback then finds it loaded, and
            // its loading (which holds the dynamic loader, and so every Qt
            // plugin that the first page loads) does not hold up that page.
            QObject::connect(
                c->window.get(), &QQuickWindow::frameSwapped, c->window.get(),
                [window = c->window.get()] { QTimer::singleShot(kLibmpvPreloadDelayMs, window, [] { preloadLibmpv(); }); },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        }
        c->rootView = item;
    }});
    return sequence;
}

} // namespace morvet
