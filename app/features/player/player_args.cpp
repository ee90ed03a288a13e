/*
 * Converts between the route's location and the player's arguments. Item, live flag and start
 * position pass both ways; a queue exists only when the location carries a series.
 */
#include "features/player/player_args.h"

namespace morvet {

PlayerArgs PlayerArgs::from(const PlayerLocation &location) {
    PlayerArgs args{.item = location.item, .isLive = location.isLive, .startMs = location.startMs};
    if (location.series)
        args.queue = SeriesQueue{*location.series};
    return args;
}

PlayerLocation PlayerArgs::location() const {
    PlayerLocation location{.item = item, .isLive = isLive, .startMs = startMs};
    if (queue)
        location.series = static_cast<const PlayerSeries &>(*queue);
    return location;
}

} // namespace morvet
