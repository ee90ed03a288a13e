/*
 * Pushes the player route with the location wrapped as its extra value.
 */
#include "shared/player_location.h"

#include "core/router/router.h"

namespace morvet {

bool openPlayer(Router &router, const PlayerLocation &location) {
    return router.pushLocationOnce(kPlayerRoute, QVariant::fromValue(location));
}

} // namespace morvet
