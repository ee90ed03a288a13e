#include "features/player/screen/watch_accounting.h"

#include <utility>

namespace morvet {

void WatchAccounting::report(qint64 positionMs, qint64 nowMs) {
    const std::optional<Report> previous = std::exchange(m_last, Report{positionMs, nowMs});
    if (!previous)
        return;
    const qint64 gap = nowMs - previous->atMs;
    if (gap > 2000 || gap < 0)
        return;
    const qint64 delta = positionMs - previous->positionMs;
    if (delta > gap + 1500) {
        ++m_totals.seekForwardCount;
        m_totals.seekForwardJumpMs += delta;
    } else if (delta < -500) {
        ++m_totals.seekBackwardCount;
        m_totals.seekBackwardJumpMs += -delta;
    } else if (delta >= 0) {
        m_totals.actualWatchMs += gap;
    }
}

WatchAccounting::Totals WatchAccounting::take() { return std::exchange(m_totals, Totals{}); }

} // namespace morvet
