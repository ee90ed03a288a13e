#pragma once

#include <QMetaType>
#include <QString>

namespace morvet {

// What the "/player" route is opened with, passed as the route's extra value.
// A small stand-in until the player screen defines the full record (the
// catalogue item, the series queue); it only has to travel through the router.
struct PlayerArgs {
    QString title;
    QString streamUrl;
    bool isLive = false;
    qint64 startPositionMs = 0;

    bool operator==(const PlayerArgs &) const = default;
};

} // namespace morvet

Q_DECLARE_METATYPE(morvet::PlayerArgs)
