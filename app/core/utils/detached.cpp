/*
 * Runs tasks nobody awaits and logs whatever exception ends them.
 */
#include "core/utils/detached.h"

#include "core/utils/app_error.h"
#include "core/utils/log.h"

#include <exception>

namespace morvet {

void handleUncaughtError(const QString &error, const QString &stack) {
    QString line = QStringLiteral("QEventDispatcher error: ") + error;
    if (!stack.isEmpty())
        line += QLatin1Char('\n') + stack;
    log::app(line);
}

QString currentExceptionText() {
    try {
        // Rethrows the exception in flight, so call this only inside a catch block; elsewhere it
        // would terminate the program.
        throw;
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

namespace {
QCoro::Task<> guard(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        handleUncaughtError(currentExceptionText());
    }
}
} // namespace

// guard() takes the task by value, keeping it in its own coroutine frame after this returns.
void runDetached(QCoro::Task<> task) { guard(std::move(task)); }

} // namespace morvet
