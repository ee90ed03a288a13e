// What the "/player" route takes as its extra value: a PlayerArgs, or nothing
// (the page then says "No stream provided"). Anything else is a mistake of
// the caller, and the page shows the error instead of playing.
#include "core/router/router.h"
#include "features/player/player_args.h"

namespace morvet {

namespace {

bool isPlayerArgs(const QVariant &extra) { return extra.metaType() == QMetaType::fromType<PlayerArgs>(); }

[[maybe_unused]] const bool kPlayerRouteReader = [] {
    Router::setExtraReader(
        QStringLiteral("player"),
        {.check =
             [](const QVariant &extra) {
                 return isPlayerArgs(extra)
                            ? QString()
                            : QStringLiteral("\"/player\" expects PlayerArgs, got ") + QString::fromUtf8(extra.typeName());
             },
         .describe =
             [](const QVariant &extra) {
                 return QVariantMap{{QStringLiteral("playerTitle"), extra.value<PlayerArgs>().item.displayName()}};
             }});
    return true;
}();

} // namespace

} // namespace morvet
