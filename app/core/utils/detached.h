#pragma once

#include <QString>

#include <QCoroTask>

namespace morvet {

// Reports an error that escaped every caller (an event handler or a detached
// coroutine): "[<appName>] QEventDispatcher error: <error>" (+ newline and the
// stack when there is one). The process goes on.
void handleUncaughtError(const QString &error, const QString &stack = {});
// The text of the exception in flight (call from a catch block).
QString currentExceptionText();

// Runs a coroutine nobody waits for; an escaping error reaches
// handleUncaughtError instead of vanishing.
void runDetached(QCoro::Task<> task);

} // namespace morvet
