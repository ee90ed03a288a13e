/*
 * Supplies the timers and the clock that the rest of the program asks for, in a QTimer form and a
 * hand-driven form. Both forms return a handle whose cancel function holds only a weak link to its
 * timer, so cancelling after the timer has gone does nothing. Sleeping is built on top of the
 * single shot: its callback starts a zero-length QTimer, and that timer's timeout resumes the
 * coroutine. In the hand-driven form, callbacks run inside advance(), on the caller's stack.
 */
#include "core/state/scheduler.h"

#include "core/state/app_scope.h"
#include "core/state/timer_or_release.h"
#include "core/state/turn_queue.h"

#include <QFuture>
#include <QPointer>
#include <QTimer>


namespace morvet {

Scheduler &appScheduler() {
    return AppScope::current().service<Scheduler>([] { return std::make_unique<QtScheduler>(); });
}

const Clock &appClock() {
    AppScope &scope = AppScope::current();
    if (scope.has<Clock>())
        return scope.service<Clock>([] { return std::make_unique<SystemClock>(); });
    return appScheduler().clock();
}

namespace {
// A callback that runs at most once: when called, else when it goes.
class RunOnce {
public:
    explicit RunOnce(std::function<void()> callback) : m_callback(std::move(callback)) {}
    RunOnce(const RunOnce &) = delete;
    RunOnce &operator=(const RunOnce &) = delete;
    ~RunOnce() { run(); }
    void run() {
        // The member is emptied before the call, so a nested run() or the destructor finds nothing
        // left to call.
        if (m_callback)
            std::exchange(m_callback, nullptr)();
    }

private:
    std::function<void()> m_callback;
};
} // namespace

// The timer's callback owns the RunOnce, so dropping an unfired timer still runs the callback,
// from the destructor. Under ManualScheduler that happens inside the handle's cancel().
TimerHandle singleShotOrRelease(Scheduler &scheduler, qint64 delayMs, std::function<void()> callback) {
    auto once = std::make_shared<RunOnce>(std::move(callback));
    return scheduler.singleShot(delayMs, [once] { once->run(); });
}

QCoro::Task<> Scheduler::sleep(qint64 delayMs) {
    // A private object carries the wake-up signal, so the coroutine resumes
    // from the event loop and never from inside the caller's stack.
    auto waker = std::make_unique<QTimer>();
    waker->setSingleShot(true);
    const QPointer<QTimer> wake(waker.get());
    // A scheduler destroyed in mid-sleep also wakes the sleeper, which would otherwise stay
    // suspended. The QPointer covers a release that comes after the waker is gone.
    TimerHandle handle = singleShotOrRelease(*this, delayMs, [wake] {
        if (wake && !wake->isActive())
            wake->start(0);
    });
    auto woken = nextTimeout(waker.get());
    co_await woken;
}

TimerHandle QtScheduler::singleShot(qint64 delayMs, std::function<void()> callback) {
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, cb = std::move(callback)] {
        // Deletion waits for the event loop, so the timer and this lambda outlive cb().
        timer->deleteLater();
        cb();
    });
    timer->start(static_cast<int>(std::max<qint64>(0, delayMs)));
    QPointer<QTimer> guard(timer);
    return TimerHandle([guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    });
}

TimerHandle QtScheduler::periodic(qint64 intervalMs, std::function<void()> callback) {
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, std::move(callback));
    timer->start(static_cast<int>(std::max<qint64>(1, intervalMs)));
    QPointer<QTimer> guard(timer);
    return TimerHandle([guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    });
}

TimerHandle ManualScheduler::add(qint64 delayMs, qint64 intervalMs, std::function<void()> callback) {
    const quint64 id = m_nextId++;
    m_timers.emplace(id, Timer{m_clock.nowMs() + std::max<qint64>(0, delayMs), intervalMs,
                               std::make_shared<std::function<void()>>(std::move(callback))});
    return TimerHandle([this, id, living = std::weak_ptr<const bool>(m_alive)] {
        if (!living.expired())
            m_timers.erase(id);
    });
}

TimerHandle ManualScheduler::singleShot(qint64 delayMs, std::function<void()> callback) {
    return add(delayMs, 0, std::move(callback));
}

TimerHandle ManualScheduler::periodic(qint64 intervalMs, std::function<void()> callback) {
    // An interval of 0 would mark a single shot, so periodic(0) repeats every 1 ms, first due at
    // the current time.
    return add(intervalMs, std::max<qint64>(1, intervalMs), std::move(callback));
}

// From time 0, with a periodic timer of 100 and a single shot of 250, advance(300) fires at 100,
// 200, 250 and 300, and callbacks read those times from the clock.
void ManualScheduler::advance(qint64 ms) {
    const qint64 target = m_clock.nowMs() + ms;
    for (;;) {
        // The earliest due timer; ties fire in the order they were created.
        auto next = m_timers.end();
        // Each round searches afresh because a callback may add or cancel timers.
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.dueMs <= target && (next == m_timers.end() || it->second.dueMs < next->second.dueMs))
                next = it;
        }
        if (next == m_timers.end())
            break;
        m_clock.setMs(std::max(m_clock.nowMs(), next->second.dueMs));
        auto callback = next->second.callback; // keep alive while it runs
        // Rescheduled or erased before the call, since the callback may cancel its own timer and
        // leave this iterator dangling.
        if (next->second.intervalMs > 0)
            next->second.dueMs += next->second.intervalMs;
        else
            m_timers.erase(next);
        (*callback)();
    }
    m_clock.setMs(target);
}

} // namespace morvet
