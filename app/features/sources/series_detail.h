#pragma once

#include "features/sources/media_detail.h"
#include "features/sources/media_item.h"
#include "features/sources/series_episode.h"

#include <QList>

#include <utility>

namespace morvet {

// A series with its detail and its episodes in the panel's order.
struct SeriesDetail {
    MediaItem item;
    MediaDetail detail;
    QList<SeriesEpisode> episodes;

    using Season = std::pair<int, QList<SeriesEpisode>>;

    // The episodes by season: seasons in the order in which they first occur
    // in episodes, each season's episodes sorted by episode number
    // (ascending; equal numbers keep their order). Computed on every call.
    QList<Season> bySeason() const;
};

} // namespace morvet
