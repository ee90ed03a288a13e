#pragma once

// Helpers to drive coroutines and the event loop from a test.
#include "core/state/turn_queue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <QCoroSignal>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace morvet::test {

namespace detail {
template <class T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error, bool &done) {
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr &error, bool &done) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
// Blocks in the event loop until an event arrives, at least every pollMs
// (so a condition that no event announces is still seen). The overload of
// processEvents with a time limit never waits: it returns at once when no
// event is pending, and a loop around it burns a core.
class EventWait {
public:
    explicit EventWait(int pollMs) {
        m_wake.setTimerType(Qt::CoarseTimer);
        m_wake.start(pollMs);
    }
    void once() { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); }

private:
    QTimer m_wake;
};
inline void spinUntil(const bool &done) {
    EventWait wait(50);
    while (!done)
        wait.once();
}
} // namespace detail

// Runs the event loop until the task has finished and returns its result,
// rethrowing its exception. (QCoro::waitFor never returns when the task
// throws, and needs a default-constructible result.)
template <class T>
T await(QCoro::Task<T> &&task) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::capture<T>(std::move(task), result, error, done);
    detail::spinUntil(done);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
inline void await(QCoro::Task<> &&task) {
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::captureVoid(std::move(task), error, done);
    detail::spinUntil(done);
    if (error)
        std::rethrow_exception(error);
}

// Processes events until condition holds or timeoutMs passes; returns the
// final value of condition.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    detail::EventWait wait(10);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        wait.once();
    }
    return true;
}

// Lets queued work (deleteLater, queued signals) run.
inline void drainEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A wait that ends when the test says so, to hold a build, a transaction or
// a request open while the test arranges what happens meanwhile.
// The wait also ends when the gate goes.
struct Gate {
    QTimer signal;
    bool open = false;
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
    QCoro::Task<> wait() {
        const std::weak_ptr<const bool> living = alive;
        while (!open) {
            auto released = nextTimeout(&signal);
            co_await released;
            if (living.expired())
                co_return;
        }
    }
    void release() {
        open = true;
        signal.start(0);
    }
};

} // namespace morvet::test
