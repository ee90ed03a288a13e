/*
 * Hands out the library's stores and watchlist reads from the current AppScope, giving the scope a
 * maker for each. Wiring between stores is done inside the makers: a demo mode change invalidates
 * history and favourites, and a change of watchlist items invalidates both families of cached
 * reads. Those families live in one shared service, so the store's signal, the accessors and the
 * outside call all act on the same providers.
 */
#include "features/library/library_providers.h"

#include "core/db/app_database.h"
#include "core/demo/demo_mode.h"
#include "core/prefs/app_prefs_store.h"
#include "core/prefs/user_preferences.h"
#include "core/state/app_scope.h"
#include "core/state/scheduler.h"
#include "core/state/family.h"
#include "core/state/follow.h"

namespace morvet {

namespace {

// The two cached item reads of the watchlists, one provider per argument,
// kept while someone holds it.
struct WatchlistQueries {
    explicit WatchlistQueries(AppDatabase &db)
        : containing(
              [&db](const QString &contentId) {
                  // The identifier is captured by value because the builder runs after this call
                  // has returned. The database is captured by reference and must outlive the
                  // queries.
                  return makeProvider(new AsyncProvider<QSet<QString>>(
                      [&db, contentId] { return WatchlistsNotifier::readContaining(db, contentId); }));
              },
              Lifetime::AutoDispose),
          items(
              [&db](const WatchlistItemsArgs &args) {
                  // Only the list's identifier goes into the read, so nothing else in the
                  // arguments can change the result.
                  return makeProvider(new AsyncProvider<QList<WatchlistEntry>>(
                      [&db, id = args.watchlistId] { return WatchlistsNotifier::readItems(db, id); }));
              },
              Lifetime::AutoDispose) {}

    Family<QString, AsyncProvider<QSet<QString>>> containing;
    Family<WatchlistItemsArgs, AsyncProvider<QList<WatchlistEntry>>> items;
};

WatchlistQueries &watchlistQueries() {
    return AppScope::current().service<WatchlistQueries>(
        [] { return std::make_unique<WatchlistQueries>(database()); });
}

// Builds the store again whenever the demo mode takes a value other than
// the one it had (its own loading steps do not count).
template <class Store>
void followDemoMode(Store &store) {
    DemoModeNotifier &demo = demoModeProvider();
    // The store is also the follower's context object, since the callback uses it by reference.
    follow(demo, &store, [](const DemoModeState &state) { return state; },
           [&store](const DemoModeState &) { store.invalidate(); });
    // Nothing else in this function asks for the demo mode to be built.
    demo.ensureBuilt();
}

} // namespace

HistoryNotifier &historyProvider() {
    return AppScope::current().service<HistoryNotifier>([] {
        auto store = std::make_unique<HistoryNotifier>(database(), appClock());
        followDemoMode(*store);
        return store;
    });
}

FavoritesNotifier &favoritesProvider() {
    return AppScope::current().service<FavoritesNotifier>([] {
        auto store = std::make_unique<FavoritesNotifier>(database(), appClock());
        followDemoMode(*store);
        return store;
    });
}

// Unlike history and favourites, the ratings are not tied to the demo mode here.
UserRatingsNotifier &userRatingsProvider() {
    return AppScope::current().service<UserRatingsNotifier>(
        [] { return std::make_unique<UserRatingsNotifier>(database(), appClock()); });
}

WatchlistsNotifier &watchlistsProvider() {
    return AppScope::current().service<WatchlistsNotifier>([] {
        WatchlistQueries &queries = watchlistQueries();
        auto store = std::make_unique<WatchlistsNotifier>(database(), appClock());
        // Connected inside the maker, so that the connection comes with the store and not with
        // each call of the accessor. The signal's handler takes no argument, so every cached read
        // is marked, whichever list changed.
        QObject::connect(store.get(), &WatchlistsNotifier::itemsChanged, store.get(), [&queries] {
            queries.containing.invalidateAll();
            queries.items.invalidateAll();
        });
        return store;
    });
}

// The caller has to keep the pointer: the family drops a provider that nobody holds, and the next
// call would read again.
std::shared_ptr<AsyncProvider<QSet<QString>>> watchlistsContainingProvider(const QString &contentId) {
    return watchlistQueries().containing.get(contentId);
}

std::shared_ptr<AsyncProvider<QList<WatchlistEntry>>> watchlistItemsProvider(const WatchlistItemsArgs &args) {
    return watchlistQueries().items.get(args);
}

// The same marks as after itemsChanged, for item changes that did not come through the watchlists
// store.
void invalidateWatchlistItems() {
    WatchlistQueries &queries = watchlistQueries();
    queries.containing.invalidateAll();
    queries.items.invalidateAll();
}

AdultFilterNotifier &adultFilterProvider() {
    return AppScope::current().service<AdultFilterNotifier>(
        [] { return std::make_unique<AdultFilterNotifier>(appPrefsStore()); });
}

TmdbApiKeyNotifier &tmdbApiKeyProvider() {
    return AppScope::current().service<TmdbApiKeyNotifier>(
        [] { return std::make_unique<TmdbApiKeyNotifier>(userPreferences()); });
}

} // namespace morvet
