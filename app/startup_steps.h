#pragma once

#include "startup_sequence.h"

#include <QPointer>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace morvet {

class ExitController;
class TaveloAppState;

// What the start-up sequence builds and keeps for the run.
struct StartupContext {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<ExitController> exit;
    std::unique_ptr<TaveloAppState> state;
    QPointer<QQuickItem> rootView;

    // The player library check; tests put a failing one in place.
    std::function<void()> initialisePlayer;
    // Installs SIGTERM / SIGINT handling (off in tests).
    bool handleSignals = true;

    StartupContext();
    ~StartupContext();
};

// Creates and initialises a libmpv handle (config=no, load-scripts=no,
// ytdl=no, input-default-bindings=no) and destroys it again. Throws AppError
// when libmpv cannot start.
void initialiseLibmpv();

// The start-up sequence, in its fixed order:
//  binding, imageCache, config, errorHandler, asyncErrorHandler, errorView,
//  player, trailerServer*, legacyMigration*, ensureUserDir*, window*, rootView
// (* guarded).
StartupSequence buildStartupSequence(StartupContext &context);

} // namespace morvet
