#include "app_main.h"

#include "core/platform/platform_plugins.h"
#include "core/utils/detached.h"
#include "core/utils/local_time_zone.h"
#include "core/utils/log.h"
#include "features/player/engine/libmpv.h"
#include "morvet_application.h"
#include "start_failure.h"
#include "startup_steps.h"

#include <QQuickStyle>
#include <QTimer>

namespace morvet {

namespace {

QCoro::Task<> startUp(StartupContext &context, StartupSequence &sequence) {
    const bool reached = co_await sequence.run();
    if (const std::optional<int> status = sequence.stoppedWith()) {
        QCoreApplication::exit(*status); // ended on purpose: nothing to report
        co_return;
    }
    if (!reached) {
        log::app(QStringLiteral("start-up stopped at step \"") + sequence.ran().last() +
                 QStringLiteral("\": ") + sequence.fatalError());
        // The user sees why, and the program ends once they close the window.
        QCoro::Task<bool> showing = StartFailure::show(sequence.ran().last(), sequence.fatalError());
        co_await showing;
        QCoreApplication::exit(1);
        co_return;
    }
    Q_UNUSED(context);
}

} // namespace

int appMain(int argc, char **argv) {
    pinLocalTimeZone(); // before any thread exists
    // The player step's check runs in a copy of the process, made here while
    // the process still has a single thread; the step waits for its outcome.
    LibmpvCheck::start();
    const std::vector<int> registered = registerPlatformPlugins();
    Q_UNUSED(registered);

    MorvetApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The window's close is held back by the exit hook; the exit tasks decide
    // when the loop ends.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    StartupContext context;
    StartupSequence sequence = buildStartupSequence(context);
    // Start inside the event loop, so that a failed start-up can end it.
    QTimer::singleShot(0, &app, [&] { runDetached(startUp(context, sequence)); });
    return QGuiApplication::exec();
}

} // namespace morvet
