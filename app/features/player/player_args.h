#pragma once

#include "features/player/series_queue.h"
#include "features/sources/media_item.h"

#include <QMetaType>

#include <optional>

namespace morvet {

// What the "/player" route is opened with, as the route's extra value: the
// item to play (its stream address is opened), whether it is a live channel
// (reconnect rules) rather than a movie or episode (opening watchdog, resume
// positions), where to start (0: from the beginning) and, for an episode, the
// episodes of its series with the one playing as the queue's index.
struct PlayerArgs {
    MediaItem item;
    bool isLive = false;
    qint64 startMs = 0;
    std::optional<SeriesQueue> queue;

    // The item is compared as a record (the same record), the rest by value.
    bool operator==(const PlayerArgs &) const = default;
};

} // namespace morvet

Q_DECLARE_METATYPE(morvet::PlayerArgs)
