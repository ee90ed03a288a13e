#pragma once

// The movie detail page's data, and who rebuilds whom (all wired in
// movie_detail_providers.cpp):
//   - movieDetailProvider serves the detail cache first and asks the panel
//     only when nothing is cached; a panel detail is stored, added to the
//     related-titles index when that is ready, and cachedDetailsMapProvider
//     is invalidated. It builds again when its catalogue item or source
//     takes a new value, and on invalidateMovieDetails() (after a manual TMDB
//     match or its removal).
//   - persistTmdbTitlesProvider writes the TMDB original and localised
//     titles into the cached detail; it builds again when the item or its
//     TMDB detail takes a new value.
// Both families are disposed when their last holder lets go.

#include "core/state/provider.h"
#include "features/sources/media_detail.h"
#include "features/sources/media_item.h"

#include <QHashFunctions>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

struct MovieDetailArgs {
    QString sourceId;
    QString streamId;
    bool operator==(const MovieDetailArgs &) const = default;
    friend size_t qHash(const MovieDetailArgs &a, size_t seed = 0) { return qHashMulti(seed, a.sourceId, a.streamId); }
};

using MovieDetailProviderPtr = std::shared_ptr<AsyncProvider<std::optional<MediaDetail>>>;
// The movie's detail: the cached one, else the panel's; none for an item or
// source that is not there, or when the panel gives none (an M3U or direct
// source, a failed request).
MovieDetailProviderPtr movieDetailProvider(const MovieDetailArgs &args);
void invalidateMovieDetails();

// Yields whether it wrote the titles.
using PersistTitlesProviderPtr = std::shared_ptr<AsyncProvider<bool>>;
PersistTitlesProviderPtr persistTmdbTitlesProvider(const MovieDetailArgs &args);

// Shared by the movie and series detail providers.
//
// Stores a detail fetched from a panel: the detail cache, the related-titles
// index when it is ready, then a reload of the cached-details map.
QCoro::Task<> storeFetchedDetail(MediaItem item, MediaDetail detail);
// The cached detail of the item with its two titles replaced by the TMDB
// original title and title, trimmed (a blank one stored as empty, a missing
// one as none); none when neither TMDB title has text, when nothing is
// cached, or when the cached titles are those already.
std::optional<MediaDetail> detailWithTmdbTitles(const std::optional<MediaDetail> &cached, const QString &tmdbOriginal,
                                                const QString &tmdbTitle);

} // namespace morvet
