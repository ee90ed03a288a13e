#pragma once

// A series' panel data for its screens, and who rebuilds whom (all wired in
// series_detail_providers.cpp):
//   - seriesDetailProvider (the home rows, the title persisting) never
//     writes; it builds again when its item or source takes a new value and
//     on invalidateSeriesDetails() (after a manual TMDB match or its
//     removal);
//   - seriesPageDetailProvider (the series page alone) also stores a panel
//     detail that names a cast member, a director or a genre: the detail
//     cache, the related-titles index when it is ready, then a reload of
//     cachedDetailsMapProvider; invalidateSeriesDetails() leaves it alone;
//   - persistTmdbSeriesTitlesProvider writes the TMDB titles into the cached
//     detail; it builds again when the item or its TMDB detail changes.
// Screens asking for the same series at the same time share one panel
// request. The families are disposed when their last holder lets go.

#include "core/state/provider.h"
#include "features/sources/series_detail.h"

#include <QHashFunctions>
#include <QString>

#include <memory>
#include <optional>

namespace morvet {

struct SeriesDetailArgs {
    QString sourceId;
    QString id; // the series' stream id
    bool operator==(const SeriesDetailArgs &) const = default;
    friend size_t qHash(const SeriesDetailArgs &a, size_t seed = 0) { return qHashMulti(seed, a.sourceId, a.id); }
};

// The key of the series page's own provider; never equal to a
// SeriesDetailArgs (another type).
struct SeriesPageArgs {
    QString sourceId;
    QString id;
    bool operator==(const SeriesPageArgs &) const = default;
};

using SeriesDetailProviderPtr = std::shared_ptr<AsyncProvider<std::optional<SeriesDetail>>>;
// None for an item or source that is not there; the empty detail of the item
// when the panel gives none (an M3U or direct source); a failed panel
// request is an error.
SeriesDetailProviderPtr seriesDetailProvider(const SeriesDetailArgs &args);
void invalidateSeriesDetails();
SeriesDetailProviderPtr seriesPageDetailProvider(const SeriesPageArgs &args);

// Yields whether it wrote the titles.
std::shared_ptr<AsyncProvider<bool>> persistTmdbSeriesTitlesProvider(const SeriesDetailArgs &args);

} // namespace morvet
