#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace morvet {

struct WatchHistoryData;

// One watched title or episode of one source. An entry is identified by
// (contentId, sourceId); it has no value equality of its own.
struct HistoryEntry {
    using Duration = std::chrono::microseconds;

    // A catalogue item "<source id>|<stream id>" or an episode
    // "<source id>|ep-<episode id>".
    QString contentId;
    QString sourceId;
    // For an episode, its series item "<source id>|<series stream id>".
    std::optional<QString> parentId;
    Duration position{0};
    Duration duration{0}; // 0 for a live channel
    QDateTime lastWatchedAt;
    Duration actualWatch{0}; // summed over all saves
    qint64 seekForwardCount = 0;
    std::optional<QString> episodeLabel; // "S2E5"
    std::optional<QString> categoryName;

    // Position / duration in whole milliseconds, clamped to [0, 1]; 0 when
    // the duration is 0.
    double progress() const;

    // Jumped through rather than watched: 9 or more forward jumps, or less
    // than 60 % of the length really watched while the position is past 40 %.
    bool isSkimmed() const;

    static HistoryEntry fromRow(const WatchHistoryData &row);
};

// Whole milliseconds of a duration, truncated toward zero.
inline qint64 wholeMs(HistoryEntry::Duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

} // namespace morvet
