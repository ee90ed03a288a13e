#pragma once

#include "library_damage.h"
#include "startup_sequence.h"

#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace morvet {

class ExitController;
class SingleInstance;
class TaveloAppState;
class WindowChrome;

// What the start-up sequence builds and keeps for the run.
struct StartupContext {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    // The window's own title strip, edges and buttons (made by the window
    // step; without the system title bar only where the window system can
    // move and resize such a window).
    std::unique_ptr<WindowChrome> chrome;
    // Asked by the window step; tests put an answer in place.
    std::function<bool()> framelessSupported;
    std::unique_ptr<ExitController> exit;
    std::unique_ptr<TaveloAppState> state;
    QPointer<QQuickItem> rootView;
    // The root view's component, compiled from the binding step on, while
    // the steps before the root view run.
    std::unique_ptr<QQmlComponent> rootComponent;
    // Shows and focuses the window; set by the window step, called once the
    // root view is in the window.
    std::function<void()> showWindow;

    // The player library check; tests put a failing one in place. It runs on
    // a worker from the binding step on; the player step waits for its
    // outcome, an error text or nothing.
    std::function<void()> initialisePlayer;
    QFuture<QString> playerStarted;
    // Installs SIGTERM / SIGINT handling (off in tests).
    bool handleSignals = true;

    // This start's hold on the data folder (the instance step), for the run.
    std::unique_ptr<SingleInstance> instance;
    // Asks what to do with a damaged library file (the library step): the
    // window; tests answer in its place.
    LibraryDamage::Asker askAboutDamage;

    StartupContext();
    ~StartupContext();
};

// The player library check (LibmpvCheck::finish): libmpv opened and a silent
// core made (config=no, load-scripts=no, ytdl=no, input-default-bindings=no,
// null outputs) in the copy of the process that appMain started, or here
// when there is none. Throws AppError when libmpv cannot start. Blocking.
void initialiseLibmpv();

// The application's names for Qt and the desktop (from AppConfig: the slug
// names Qt's application folders), its desktop file name and its window icon.
void applyApplicationIdentity();

// The start-up sequence, in its fixed order:
//  binding, imageCache, config, errorHandler, asyncErrorHandler, errorView,
//  player, trailerServer*, legacyMigration*, instance, ensureUserDir*,
//  window*, library, rootView
// (* guarded).
StartupSequence buildStartupSequence(StartupContext &context);

} // namespace morvet
