/*
 * Spaces out accepted pushes by comparing the clock's reading with the last accepted one.
 */
#include "core/router/nav_throttle.h"

#include <QDateTime>

namespace morvet {

MonotonicClock::MonotonicClock() : m_startMs(QDateTime::currentMSecsSinceEpoch()) { m_elapsed.start(); }

qint64 MonotonicClock::nowMs() const { return m_startMs + m_elapsed.elapsed(); }

NavThrottle::NavThrottle(const Clock &clock) : m_clock(clock) {}

NavThrottle &NavThrottle::instance() {
    // Declared before the throttle, which holds a reference to it, so it is destroyed after it.
    static MonotonicClock clock;
    static NavThrottle throttle(clock);
    return throttle;
}

bool NavThrottle::allow() {
    const qint64 now = m_clock.nowMs();
    // After an accept at 1000, 1399 is refused and 1400 passes.
    if (m_lastAcceptedMs && now - *m_lastAcceptedMs < kWindowMs)
        return false;
    m_lastAcceptedMs = now;
    return true;
}

} // namespace morvet
