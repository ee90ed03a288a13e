/*
 * Turns a stored row into a history entry and judges from its times how far it was watched and
 * whether it was skimmed.
 */
#include "features/library/history_entry.h"

#include "core/db/tables.h"

#include <algorithm>

namespace morvet {

double HistoryEntry::progress() const {
    const qint64 d = wholeMs(duration);
    if (d == 0)
        return 0.0;
    return std::clamp(double(wholeMs(position)) / double(d), 0.0, 1.0);
}

bool HistoryEntry::isSkimmed() const {
    const qint64 d = wholeMs(duration);
    const qint64 w = wholeMs(actualWatch);
    if (d <= 0)
        return false;
    if (seekForwardCount > 8)
        return true;
    // No measured watch time gives no verdict, whatever the position.
    if (w == 0)
        return false;
    // With 30 of 60 minutes watched (0.5) and the position at minute 45 (0.75), the entry is
    // skimmed; with 36 minutes watched it is not.
    if (double(w) / double(d) >= 0.6)
        return false;
    return progress() > 0.4;
}

HistoryEntry HistoryEntry::fromRow(const WatchHistoryData &row) {
    using std::chrono::milliseconds;
    return HistoryEntry{
        .contentId = row.contentId,
        .sourceId = row.sourceId,
        .parentId = row.parentId,
        .position = milliseconds(row.positionMs),
        .duration = milliseconds(row.durationMs),
        .lastWatchedAt = row.lastWatchedAt,
        .actualWatch = milliseconds(row.actualWatchMs),
        .seekForwardCount = row.seekForwardCount,
        .episodeLabel = row.episodeLabel,
        .categoryName = row.categoryName,
    };
}

} // namespace morvet
