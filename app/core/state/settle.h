#pragma once

#include "core/state/provider.h"
#include "core/state/turn_queue.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroFuture>
#include <QCoroTask>

#include <chrono>
#include <memory>

namespace morvet {

// Starts the provider's build when nothing was built yet, then waits until
// it is no longer loading or the time is up, whichever comes first; true when
// it settled (on data or an error). A provider that goes meanwhile ends the
// wait (false). The provider may signal several times before the wait
// resumes, so its signals only finish one completion (qCoro on the signal
// would queue a resumption per signal, and the later ones would run on a
// wait already over).
template <class T>
QCoro::Task<bool> settledWithin(AsyncProvider<T> &provider, std::chrono::milliseconds longest) {
    const QPointer<AsyncProvider<T>> watched(&provider);
    provider.ensureBuilt();
    if (!provider.peek().isLoading())
        co_return true;
    const auto done = std::make_shared<Completion>();
    const QObject connections; // they end with the wait
    QObject::connect(&provider, &ProviderBase::changed, &connections, [done, watched] {
        if (!watched || !watched->peek().isLoading())
            done->finish();
    });
    QObject::connect(&provider, &QObject::destroyed, &connections, [done] { done->finish(); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &connections, [done] { done->finish(); });
    deadline.start(longest);
    const QFuture<void> finished = done->future();
    co_await finished;
    co_return watched && !watched->peek().isLoading();
}

} // namespace morvet
