#pragma once

// The browser's own collections over the list it shows, as positions in
// that list, in the order shown. Pure: they run on a worker for big lists.

#include "features/library/favorite_set.h"
#include "features/sources/media_item.h"
#include "shared/widgets/browse/category_browse_data.h"

#include <QDateTime>

#include <optional>

namespace morvet {

struct VodCollections {
    static constexpr int kNewestLimit = 120;
    static constexpr int kRecentlyAddedLimit = 80;

    // The items whose identifier is among the favourites, in list order.
    static BrowseRows favourites(const MediaItemList &items, const FavoriteSet &favourites);
    // Rated at least 7 and below 10 (no rating counts as 0), best first;
    // never an adult title.
    static BrowseRows topRated(const MediaItemList &items);
    // The most recent production years (see extractYear), none later than
    // now's year nor added after now; at most 120.
    static BrowseRows newest(const MediaItemList &items, const QDateTime &now);
    // The most recently added (with the year field as the second key), none
    // added after now nor of a year later than now's; at most 80.
    static BrowseRows recentlyAdded(const MediaItemList &items, const QDateTime &now);

    // The item's year, else four digits in parentheses in its name (the first
    // such match only) when they lie from 1900 to 2100.
    static std::optional<int> extractYear(const MediaItem &item);

    // A local date-time as milliseconds on a local clock, read from its date
    // and time of day: no time-zone lookup for the local-time values the
    // catalogue holds (which would cost more than the whole collection),
    // good for ordering and for comparing with now.
    static qint64 localMs(const QDateTime &time);
};

} // namespace morvet
