// What the "/player" route takes as its extra value: a PlayerLocation, or
// nothing (the page then says "No stream provided"). Anything else is a
// mistake of the caller, and the page shows the error instead of playing.
#include "core/router/router.h"
#include "shared/player_location.h"

namespace morvet {

namespace {

bool isPlayerLocation(const QVariant &extra) { return extra.metaType() == QMetaType::fromType<PlayerLocation>(); }

[[maybe_unused]] const bool kPlayerRouteReader = [] {
    Router::setExtraReader(
        QStringLiteral("player"),
        {.check =
             [](const QVariant &extra) {
                 return isPlayerLocation(extra)
                            ? QString()
                            : QStringLiteral("\"/player\" expects a PlayerLocation, got ") + QString::fromUtf8(extra.typeName());
             },
         .describe =
             [](const QVariant &extra) {
                 return QVariantMap{{QStringLiteral("playerTitle"), extra.value<PlayerLocation>().item.displayName()}};
             }});
    return true;
}();

} // namespace

} // namespace morvet
