#pragma once

// The library stores in the AppScope, and who rebuilds whom:
//   - historyProvider and favoritesProvider build again when the demo mode
//     takes a new value; the source store invalidates both after a source
//     is refreshed or removed (call invalidate()).
//   - every change of watchlist items (deleteList, addItem, removeItem)
//     marks watchlistsContainingProvider and watchlistItemsProvider for
//     every argument; so does the removal of a source
//     (invalidateWatchlistItems()), which also invalidates the ratings.
//   - the TMDB API key store builds itself again after setKey and clear.
// The accessors are declared beside their stores; all are defined, and
// wired, in library_providers.cpp.

#include "features/library/adult_filter_notifier.h"
#include "features/library/favorites_notifier.h"
#include "features/library/history_notifier.h"
#include "features/library/tmdb_api_key_notifier.h"
#include "features/library/user_ratings_notifier.h"
#include "features/library/watchlists_notifier.h"

namespace morvet {

} // namespace morvet
