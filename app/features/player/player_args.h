#pragma once

#include "features/player/series_queue.h"
#include "features/sources/media_item.h"
#include "shared/player_location.h"

#include <optional>

namespace morvet {

// What the player screen plays, made from the "/player" route's
// PlayerLocation: the item to play (its stream address is opened), whether
// it is a live channel (reconnect rules) rather than a movie or episode
// (opening watchdog, resume positions), where to start (0: from the
// beginning) and, for an episode, the episodes of its series with the one
// playing as the queue's index.
struct PlayerArgs {
    MediaItem item;
    bool isLive = false;
    qint64 startMs = 0;
    std::optional<SeriesQueue> queue;

    // What the screen plays for a location.
    static PlayerArgs from(const PlayerLocation &location);
    // The location that opens these (the series as the queue holds it).
    PlayerLocation location() const;

    // The item is compared as a record (the same record), the rest by value.
    bool operator==(const PlayerArgs &) const = default;
};

} // namespace morvet
