#pragma once

#include "features/recommendations/related_index.h"

namespace morvet {

// An item without a poster (empty logo address) takes the cover and the
// backdrop of its cached detail, each only when it is not empty; an item
// with a poster, without a detail or with a detail that has neither comes
// back unchanged.
MediaItem withDetailArtwork(const MediaItem &item, const DetailsById &details);
MediaItemList withDetailArtwork(const MediaItemList &items, const DetailsById &details);

} // namespace morvet
