/*
 * Fills the gaps in items without a poster from the details stored under their ids, the list form
 * keeping order and length.
 */
#include "features/recommendations/artwork_fill.h"

namespace morvet {

MediaItem withDetailArtwork(const MediaItem &item, const DetailsById &details) {
    if (!item.logoUrl().isEmpty())
        return item;
    const auto found = details.constFind(item.id());
    if (found == details.constEnd() || (found->coverUrl.isEmpty() && found->backdropUrl.isEmpty()))
        return item;
    MediaItem::Changes changes;
    // Reached when at least one address is there: with only a backdrop, the logo stays empty and
    // the backdrop is still taken.
    changes.logoUrl = found->coverUrl.isEmpty() ? item.logoUrl() : found->coverUrl;
    changes.backdropUrl = found->backdropUrl.isEmpty() ? item.backdropUrl() : found->backdropUrl;
    return item.copyWith(changes);
}

MediaItemList withDetailArtwork(const MediaItemList &items, const DetailsById &details) {
    MediaItemList out;
    out.reserve(items.size());
    for (const MediaItem &item : items)
        out.append(withDetailArtwork(item, details));
    return out;
}

} // namespace morvet
