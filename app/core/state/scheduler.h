#pragma once

#include "core/state/clock.h"

#include <QObject>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>

namespace morvet {

// A running timer. Destroying the handle cancels it.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    TimerHandle(TimerHandle &&other) noexcept : m_cancel(std::exchange(other.m_cancel, nullptr)) {}
    TimerHandle &operator=(TimerHandle &&other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    TimerHandle(const TimerHandle &) = delete;
    TimerHandle &operator=(const TimerHandle &) = delete;
    ~TimerHandle() { cancel(); }

    void cancel() {
        if (m_cancel)
            std::exchange(m_cancel, nullptr)();
    }
    bool isSet() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// Where timers come from. The application uses QTimer underneath; tests use
// ManualScheduler and move time forward by hand instead of sleeping.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    virtual const Clock &clock() const = 0;

    // Runs callback once after delayMs.
    [[nodiscard]] virtual TimerHandle singleShot(qint64 delayMs, std::function<void()> callback) = 0;

    // Runs callback every intervalMs until the handle is dropped.
    [[nodiscard]] virtual TimerHandle periodic(qint64 intervalMs, std::function<void()> callback) = 0;

    // Completes after delayMs (from a coroutine: auto pause = scheduler.sleep(500); co_await pause;).
    QCoro::Task<> sleep(qint64 delayMs);
};

class QtScheduler final : public Scheduler {
public:
    const Clock &clock() const override { return m_clock; }
    TimerHandle singleShot(qint64 delayMs, std::function<void()> callback) override;
    TimerHandle periodic(qint64 intervalMs, std::function<void()> callback) override;

private:
    SystemClock m_clock;
};

// A scheduler for tests: nothing fires until advance() moves its clock.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(qint64 startMs = 1'700'000'000'000) : m_clock(startMs) {}

    const Clock &clock() const override { return m_clock; }
    ManualClock &manualClock() { return m_clock; }

    TimerHandle singleShot(qint64 delayMs, std::function<void()> callback) override;
    TimerHandle periodic(qint64 intervalMs, std::function<void()> callback) override;

    // Moves the clock forward by ms, firing every timer that falls due, in
    // time order (a periodic timer fires once per elapsed interval).
    void advance(qint64 ms);

    // Timers still waiting to fire.
    int pendingCount() const { return static_cast<int>(m_timers.size()); }

private:
    struct Timer {
        qint64 dueMs;
        qint64 intervalMs; // 0 for single shots
        std::shared_ptr<std::function<void()>> callback;
    };
    TimerHandle add(qint64 delayMs, qint64 intervalMs, std::function<void()> callback);

    ManualClock m_clock;
    std::map<quint64, Timer> m_timers;
    quint64 m_nextId = 1;
    // A handle may outlive the scheduler (a scope reset while an object
    // still holds its timer); cancelling it then does nothing.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

// The scheduler every timer of the program comes from: the AppScope's
// Scheduler (a QtScheduler unless a test put another one in place).
Scheduler &appScheduler();

// The time all logic reads: the AppScope's Clock when one was put
// in place, else the clock of appScheduler(), so a test that puts a
// ManualScheduler in place moves both.
const Clock &appClock();

} // namespace morvet
