/*
 * Awaits the added steps one by one and ends at the first that throws, unless that step is guarded
 * and merely failed. The names, error text and exit code left in the members tell the caller how
 * it went.
 */
#include "startup_sequence.h"

#include "core/utils/detached.h"
#include "core/utils/log.h"

namespace morvet {

QCoro::Task<bool> StartupSequence::run() {
    for (const StartupStep &step : m_steps) {
        m_ran.append(step.name);
        QString error;
        try {
            co_await step.run();
            continue;
        } catch (const StartupStopped &stopped) {
            log::app(QStringLiteral("start-up ends at step \"") + step.name + QStringLiteral("\": ") +
                     stopped.message());
            m_stoppedWith = stopped.exitCode();
        } catch (...) {
            error = currentExceptionText();
        }
        // Asks whether a code is present, not for its value: exit code 0 stops too.
        if (m_stoppedWith)
            co_return false;
        m_failed.append(step.name);
        if (step.guarded) {
            log::app(step.failureLabel + QStringLiteral(" failed: ") + error);
            continue;
        }
        m_fatalError = error;
        handleUncaughtError(error);
        co_return false;
    }
    co_return true;
}

} // namespace morvet
