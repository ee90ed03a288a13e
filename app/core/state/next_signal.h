#pragma once

#include "core/state/turn_queue.h"

#include <QFuture>
#include <QObject>

#include <QCoroFuture>
#include <QCoroTask>

#include <memory>

namespace morvet {

// Waits for the sender's next emission of the signal, or for the sender's
// end; true when the signal came. Use it rather than qCoro(sender, &signal):
// QCoro's signal awaiter is never resumed once its sender is gone (the
// waiting frame stays suspended for good), a second emission before the wait
// resumes runs on an awaiter that is over, and a signal's private tag is bound
// as a null pointer. Here the signal only finishes a completion, and the wait
// resumes once, from the event loop.
//
// A caller that needs the signal's arguments connects its own slot, with the
// sender as context, before it waits:
//
//   QObject::connect(waiter, &Waiter::done, waiter, [result](const QVariant &v) { *result = v; });
//   auto answered = nextSignal(waiter, &Waiter::done);
//   co_await answered;
template <class Sender, class Signal>
QCoro::Task<bool> nextSignal(Sender *sender, Signal signal) {
    if (!sender)
        co_return false;
    const auto fired = std::make_shared<Completion>();
    const auto came = std::make_shared<bool>(false);
    const QObject connections; // they end with the wait
    QObject::connect(sender, signal, &connections, [fired, came] {
        *came = true;
        fired->finish();
    });
    QObject::connect(sender, &QObject::destroyed, &connections, [fired] { fired->finish(); });
    const QFuture<void> waiting = fired->future();
    co_await waiting;
    co_return *came;
}

} // namespace morvet
