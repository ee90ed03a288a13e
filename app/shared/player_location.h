#pragma once

#include "features/sources/media_item.h"
#include "features/sources/series_episode.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace morvet {

class Router;

// The series an episode plays in: the series' source, stream id, name and
// cover, all its episodes in the series' order and the position of the one
// to play. The player steps through it for the next and previous episode.
struct PlayerSeries {
    QString seriesStreamId;
    QString sourceId;
    QString seriesName;
    std::optional<QString> seriesCover; // the detail's cover, else the series item's logo
    QList<SeriesEpisode> episodes;
    int index = 0;

    bool operator==(const PlayerSeries &) const = default;
};

// What a screen opens the player with, the "/player" route's extra value:
// the item to play (its stream address is opened), whether it is a live
// channel (reconnect rules) rather than a movie or episode (opening
// watchdog, resume positions), where to start (0: from the beginning) and,
// for an episode, its series with the episode as the position. Only the
// player's own folder knows what the screen makes of it.
struct PlayerLocation {
    MediaItem item;
    bool isLive = false;
    qint64 startMs = 0;
    std::optional<PlayerSeries> series;

    // A live channel from its start.
    static PlayerLocation live(const MediaItem &channel) { return {.item = channel, .isLive = true}; }

    // The item is compared as a record (the same record), the rest by value.
    bool operator==(const PlayerLocation &) const = default;
};

// The player's route.
inline const QString kPlayerRoute = QStringLiteral("/player");

// Opens the player at the location over the router's current page through
// Router::pushLocationOnce, so a second click inside the navigation guard
// opens nothing; false when the guard refused it.
bool openPlayer(Router &router, const PlayerLocation &location);

} // namespace morvet

Q_DECLARE_METATYPE(morvet::PlayerLocation)
