/*
 * Builds the data behind a series' screens as coroutines run by providers. One build reads the
 * item and its source and asks the panel for the detail; the other puts TMDB titles into the
 * cached detail. Both detail families go through one map of running requests, so two screens that
 * open the same series together wait on a single panel call. The page's family differs from the
 * plain one in passing store as true. The families and the map live in one state object fetched
 * from the current AppScope.
 */
#include "features/series/series_detail_providers.h"

#include "core/state/app_scope.h"
#include "core/state/family.h"
#include "core/state/turn_queue.h"
#include "features/sources/source_providers.h"
#include "features/tmdb/tmdb_lookup_args.h"
#include "features/tmdb/tmdb_providers.h"
#include "features/vod/movie_detail_providers.h"
#include "shared/detail_provider.h"

#include <QHash>

#include <exception>

namespace morvet {

namespace {

using SeriesProvider = DetailProvider<std::optional<SeriesDetail>>;
using PersistProvider = DetailProvider<bool>;

// Each input that a build reads has a slot of its own: a detail build uses ItemSlot and
// SourceSlot, the title persisting uses ItemSlot and TmdbSlot.
enum Slot { ItemSlot, SourceSlot, TmdbSlot };

// The panel requests in flight, by item id.
struct SeriesFlights {
    struct Flight {
        Completion done;
        std::optional<SeriesDetail> result;
        std::exception_ptr failure;
    };
    QHash<QString, std::shared_ptr<Flight>> running;
};

// The first caller for an item id makes the request and later ones wait for its outcome. Lookup
// and insert have no co_await between them, so no second request can start in the gap. The
// parameters are values because the coroutine may outlive the caller's arguments once it suspends.
QCoro::Task<std::optional<SeriesDetail>> sharedSeriesDetail(std::shared_ptr<SeriesFlights> flights,
                                                            IptvSourcePtr source, MediaItem item) {
    if (const std::shared_ptr<SeriesFlights::Flight> running = flights->running.value(item.id())) {
        const QFuture<void> done = running->done.future();
        co_await done;
        if (running->failure)
            std::rethrow_exception(running->failure);
        // A copy: co_return may move from what it is given, and the flight's
        // result is shared by every waiter.
        std::optional<SeriesDetail> shared = running->result;
        co_return shared;
    }
    const auto flight = std::make_shared<SeriesFlights::Flight>();
    flights->running.insert(item.id(), flight);
    try {
        auto asking = sourceRepository().seriesDetail(source, item);
        flight->result = co_await asking;
    } catch (...) {
        // The failure is kept instead of leaving at once: that would skip the removal and finish()
        // below, so waiters would stay suspended and later callers would join a dead flight.
        flight->failure = std::current_exception();
    }
    // Removed before finish(), so a caller arriving after the waiters are released starts a fresh
    // request.
    if (flights->running.value(item.id()) == flight)
        flights->running.remove(item.id());
    // The result or failure must be set by now, as the waiters read them as soon as they resume.
    flight->done.finish();
    if (flight->failure)
        std::rethrow_exception(flight->failure);
    std::optional<SeriesDetail> mine = flight->result;
    co_return mine;
}

bool namesSomething(const MediaDetail &detail) {
    return !detail.cast.isEmpty() || !detail.directors.isEmpty() || !detail.genres.isEmpty();
}

SeriesDetail emptyDetailOf(const MediaItem &item) { return SeriesDetail{item, MediaDetail(), {}}; }

QCoro::Task<std::optional<SeriesDetail>> buildSeriesDetail(SeriesProvider::Inputs self, std::shared_ptr<SeriesFlights> flights,
                                                           QString sourceId, QString streamId, bool store) {
    const QString id = MediaItem::makeId(sourceId, streamId, MediaKind::Series);
    auto readingItem = self.read(ItemSlot, mediaItemByIdProvider(id));
    const std::optional<MediaItem> item = co_await readingItem;
    auto readingSource = self.read(SourceSlot, sourceByIdProvider(sourceId));
    const IptvSourcePtr source = co_await readingSource;
    if (!item || !source)
        co_return std::nullopt;

    auto asking = sharedSeriesDetail(std::move(flights), source, *item);
    const std::optional<SeriesDetail> fetched = co_await asking;
    // Kept apart from the nullopt above: the series page shows nullopt as "missing", but an empty
    // detail of a known item as "ready".
    if (!fetched)
        co_return emptyDetailOf(*item);
    // The store is awaited, so the page gets its detail after the write has ended. A detail with
    // no cast, directors or genres is still returned, just not written.
    if (store && namesSomething(fetched->detail)) {
        auto storing = storeFetchedDetail(*item, fetched->detail);
        co_await storing;
    }
    co_return fetched;
}

QCoro::Task<bool> buildPersistSeriesTitles(PersistProvider::Inputs self, SeriesDetailArgs args) {
    const QString id = MediaItem::makeId(args.sourceId, args.id, MediaKind::Series);
    auto readingItem = self.read(ItemSlot, mediaItemByIdProvider(id));
    const std::optional<MediaItem> item = co_await readingItem;
    if (!item)
        co_return false;

    // The panel's detail is cached first on a first visit.
    {
        auto waiting = self.settle(seriesDetailProvider(args));
        co_await waiting;
    }

    auto readingTmdb = self.read(TmdbSlot, tmdbDetailProvider(TmdbLookupArgs::fromItem(*item)));
    const std::optional<TmdbDetail> tmdb = co_await readingTmdb;
    if (!tmdb)
        co_return false;

    SourceRepository &repository = sourceRepository();
    // The plain reference does not keep the repository alive across the co_await below, so this
    // token is taken first and checked before the repository is used again.
    const std::weak_ptr<const bool> living = repository.lifetime();
    auto readingCache = repository.cachedDetail(id);
    const std::optional<MediaDetail> cached = co_await readingCache;
    const std::optional<MediaDetail> titled = detailWithTmdbTitles(cached, tmdb->originalTitle, tmdb->title);
    if (!titled)
        co_return false;
    SourceRepository::ensureAlive(living);
    auto storing = repository.putDetail(*item, *titled);
    co_await storing;
    co_return true;
}

// The factories capture this, so the object must stay at one address. Each detail provider gets
// its own copy of the flights pointer, which lets a running build keep the map alive by itself.
struct SeriesDetailState {
    std::shared_ptr<SeriesFlights> flights = std::make_shared<SeriesFlights>();
    Family<SeriesDetailArgs, SeriesProvider> details{
        [this](const SeriesDetailArgs &args) {
            return makeProvider(new SeriesProvider([args, flights = flights](SeriesProvider::Inputs self) {
                return buildSeriesDetail(self, flights, args.sourceId, args.id, false);
            }));
        },
        Lifetime::AutoDispose};
    Family<SeriesPageArgs, SeriesProvider> pages{
        [this](const SeriesPageArgs &args) {
            return makeProvider(new SeriesProvider([args, flights = flights](SeriesProvider::Inputs self) {
                return buildSeriesDetail(self, flights, args.sourceId, args.id, true);
            }));
        },
        Lifetime::AutoDispose};
    Family<SeriesDetailArgs, PersistProvider> titles{
        [](const SeriesDetailArgs &args) {
            return makeProvider(
                new PersistProvider([args](PersistProvider::Inputs self) { return buildPersistSeriesTitles(self, args); }));
        },
        Lifetime::AutoDispose};
};

SeriesDetailState &seriesDetailState() {
    return AppScope::current().service<SeriesDetailState>([] { return std::make_unique<SeriesDetailState>(); });
}

} // namespace

SeriesDetailProviderPtr seriesDetailProvider(const SeriesDetailArgs &args) { return seriesDetailState().details.get(args); }

void invalidateSeriesDetails() { seriesDetailState().details.invalidateAll(); }

SeriesDetailProviderPtr seriesPageDetailProvider(const SeriesPageArgs &args) { return seriesDetailState().pages.get(args); }

std::shared_ptr<AsyncProvider<bool>> persistTmdbSeriesTitlesProvider(const SeriesDetailArgs &args) {
    return seriesDetailState().titles.get(args);
}

} // namespace morvet
