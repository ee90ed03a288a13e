#pragma once

#include "features/sources/media_detail.h"
#include "features/tmdb/tmdb_records.h"

#include <QStringView>

#include <optional>

namespace morvet {

// The one place where a panel's detail (or the detail cache's) and the TMDB
// detail of the same title are combined. Artwork (cover, backdrop, backdrop
// list) and the certification come from TMDB in both modes, the running time
// always from the panel; every other field takes TMDB's value first when
// preferTmdb is set (the item has a manual match) and the panel's first
// otherwise, a panel rating counting only when above 0. Without a TMDB
// detail the panel detail comes back unchanged. Callers without a panel
// detail pass an empty one.
MediaDetail mergeWithTmdb(const MediaDetail &panel, const std::optional<TmdbDetail> &tmdb, bool preferTmdb);

// True when every code point is at most U+02AF (Latin scripts and IPA) or one
// of the en and em dash and the single quotation marks; the empty text is
// Latin.
bool isLatinish(QStringView text);

} // namespace morvet
