#pragma once

#include "core/state/clock.h"

#include <QElapsedTimer>

#include <optional>

namespace morvet {

// A clock that only moves forward: wall-clock time at start plus the time
// elapsed on the monotonic clock since. Setting the system clock back cannot
// make it jump.
class MonotonicClock final : public Clock {
public:
    MonotonicClock();
    qint64 nowMs() const override;

private:
    qint64 m_startMs;
    QElapsedTimer m_elapsed;
};

// Keeps a double click from opening a screen twice: a push is allowed when
// none was accepted yet or the last accepted one is at least 400 ms ago.
// Refused attempts do not move the window.
class NavThrottle {
public:
    static constexpr qint64 kWindowMs = 400;

    explicit NavThrottle(const Clock &clock);

    // The process-wide throttle, on the monotonic clock.
    static NavThrottle &instance();

    bool allow();

private:
    const Clock &m_clock;
    std::optional<qint64> m_lastAcceptedMs;
};

} // namespace morvet
