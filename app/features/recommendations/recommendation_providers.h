#pragma once

// Related titles, the tag lists, the personal recommendations and the
// detail backfill in the AppScope, and who rebuilds whom (all wired in
// recommendation_providers.cpp):
//   - relatedIndexProvider builds the index again when the library items
//     (all kinds) or the cached details take a new value, and when a source
//     is refreshed or removed (the source state invalidates it); builds
//     asked for while one runs are coalesced into one;
//   - every relatedItemsProvider and tagBrowseProvider member builds again
//     when the index is rebuilt; the tag lists also when the backfill's
//     counter rises; invalidateRelatedItems() rebuilds every related list
//     (after a manual TMDB match or its removal);
//   - personalizedRecommendationsProvider builds again when the cached
//     details, the library items, the ratings, the history, the favourites,
//     the adult filter or the items of any watchlist change.
// Every provider here is kept for the run once first used.

#include "core/state/provider.h"
#include "features/recommendations/detail_backfill_controller.h"
#include "features/recommendations/personalized_recommender.h"
#include "features/recommendations/related_service.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace morvet {

// The item whose related titles are wanted.
struct RelatedQuery {
    QString sourceId;
    QString streamId;
    MediaKind kind = MediaKind::Movie;
    bool operator==(const RelatedQuery &) const = default;
    friend size_t qHash(const RelatedQuery &q, size_t seed = 0) {
        return qHashMulti(seed, q.sourceId, q.streamId, int(q.kind));
    }
};

// A tag list: the tag, its type ("genre", "cast", "dir" or "cat") and the id
// of an item to leave out.
struct TagBrowseQuery {
    QString tag;
    QString tagType;
    std::optional<QString> exclude;
    bool operator==(const TagBrowseQuery &) const = default;
    friend size_t qHash(const TagBrowseQuery &q, size_t seed = 0) {
        return qHashMulti(seed, q.tag, q.tagType, q.exclude.has_value(), q.exclude.value_or(QString()));
    }
};

// The one related-titles service, created empty.
RelatedService &relatedService();
// The service once it holds a build of the current library and details.
AsyncProvider<RelatedService *> &relatedIndexProvider();
// Marks the index for rebuilding (nothing when it was never asked for).
void invalidateRelatedIndex();
// The related titles of an item among all library items, artwork filled from
// the cached details; empty when the item is not in the catalogue.
std::shared_ptr<AsyncProvider<MediaItemList>> relatedItemsProvider(const RelatedQuery &query);
void invalidateRelatedItems();
// The library items carrying a tag, heaviest first (no artwork fill).
std::shared_ptr<AsyncProvider<MediaItemList>> tagBrowseProvider(const TagBrowseQuery &query);
// Up to 30 personal recommendations, best first.
AsyncProvider<QList<RecommendedItem>> &personalizedRecommendationsProvider();
// The one detail backfill; its timers come from the AppScope's Scheduler.
DetailBackfillController &detailBackfill();

} // namespace morvet
