#pragma once

#include "features/sources/media_item.h"

#include <functional>
#include <memory>
#include <optional>

namespace morvet {

class PlayerSession;

// What the player screen's parts (downloads, screenshots) read of the
// screen: whether it is still shown, its session and the item playing.
struct PlayerScreenLink {
    std::function<bool()> shown;
    std::function<std::shared_ptr<PlayerSession>()> session;
    std::function<std::optional<MediaItem>()> item;
    std::function<bool()> isLive;
};

} // namespace morvet
