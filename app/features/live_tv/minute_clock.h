#pragma once

#include "core/state/scheduler.h"

#include <QDateTime>
#include <QObject>

namespace morvet {

// The current minute of a live view, shared by everything the view shows
// (every channel tile reads the one clock; none has a timer of its own).
// `now` is the local time at creation; the first tick comes just after the
// next whole minute (60 - the current second, fractions ignored), then one
// every 60 s, each setting `now` anew and signalling ticked(). The timers go
// with the clock, so a view that is gone is never touched.
class MinuteClock : public QObject {
    Q_OBJECT
public:
    explicit MinuteClock(Scheduler &scheduler, QObject *parent = nullptr);

    QDateTime now() const { return m_now; }
    qint64 nowMs() const { return m_now.toMSecsSinceEpoch(); }
    // Whole minutes since the epoch of now.
    qint64 minute() const { return m_now.toMSecsSinceEpoch() / 60000; }

Q_SIGNALS:
    void ticked();

private:
    void tick();

    Scheduler &m_scheduler;
    QDateTime m_now;
    TimerHandle m_first;
    TimerHandle m_every;
};

} // namespace morvet
