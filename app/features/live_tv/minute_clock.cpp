/*
 * Keeps a local time that is renewed once a minute.
 */
#include "features/live_tv/minute_clock.h"

#include "features/epg/epg_timeline.h"

namespace morvet {

MinuteClock::MinuteClock(Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_now(scheduler.clock().nowLocal()) {
    m_first = m_scheduler.singleShot(epgtimeline::firstTickDelayMs(m_now), [this] {
        tick();
        // Started from within the first tick, so the 60 s steps count from there, not from
        // creation.
        m_every = m_scheduler.periodic(60'000, [this] { tick(); });
    });
}

void MinuteClock::tick() {
    m_now = m_scheduler.clock().nowLocal();
    Q_EMIT ticked();
}

} // namespace morvet
