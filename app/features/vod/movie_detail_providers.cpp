/*
 * Builds a movie's detail from the cache or its source, and in a second provider merges TMDB
 * titles into the cached copy. The second waits for the first to settle, so the cache is filled
 * before it is edited. Both are coroutines that can outlive the repository they started with, so
 * they hold a weak lifetime token across their waits. Providers are kept per source and stream id
 * in a state object belonging to the current AppScope.
 */
#include "features/vod/movie_detail_providers.h"

#include "core/state/app_scope.h"
#include "core/state/family.h"
#include "features/recommendations/recommendation_providers.h"
#include "features/sources/source_providers.h"
#include "features/tmdb/tmdb_lookup_args.h"
#include "features/tmdb/tmdb_providers.h"
#include "shared/detail_provider.h"

namespace morvet {

namespace {

using MovieDetailProvider = DetailProvider<std::optional<MediaDetail>>;
using PersistProvider = DetailProvider<bool>;

// Each input has its own number, because a read in a slot already used would replace the input
// followed there.
enum Slot { ItemSlot, SourceSlot, TmdbSlot };

// The arguments are taken by value so that the coroutine frame owns them; a reference could dangle
// after the first wait.
QCoro::Task<std::optional<MediaDetail>> buildMovieDetail(MovieDetailProvider::Inputs self, MovieDetailArgs args) {
    const QString id = MediaItem::makeId(args.sourceId, args.streamId, MediaKind::Movie);
    auto readingItem = self.read(ItemSlot, mediaItemByIdProvider(id));
    const std::optional<MediaItem> item = co_await readingItem;
    // Read before the item is tested, so that the source is followed even when the item is
    // missing.
    auto readingSource = self.read(SourceSlot, sourceByIdProvider(args.sourceId));
    const IptvSourcePtr source = co_await readingSource;
    if (!item || !source)
        co_return std::nullopt;

    SourceRepository &repository = sourceRepository();
    // Taken before the first wait: the reference does not keep the repository alive, so the token
    // is checked before it is used again.
    const std::weak_ptr<const bool> living = repository.lifetime();
    auto readingCache = repository.cachedDetail(id);
    std::optional<MediaDetail> cached = co_await readingCache;
    if (cached)
        co_return cached;

    SourceRepository::ensureAlive(living);
    auto asking = repository.movieDetail(source, *item);
    std::optional<MediaDetail> fetched = co_await asking;
    SourceRepository::ensureAlive(living);
    if (fetched) {
        // Awaited before the result is returned, so whoever waits for this provider finds the
        // storing finished. A result of none is not stored here.
        auto storing = storeFetchedDetail(*item, *fetched);
        co_await storing;
    }
    co_return fetched;
}

QCoro::Task<bool> buildPersistTitles(PersistProvider::Inputs self, MovieDetailArgs args) {
    const QString id = MediaItem::makeId(args.sourceId, args.streamId, MediaKind::Movie);
    auto readingItem = self.read(ItemSlot, mediaItemByIdProvider(id));
    const std::optional<MediaItem> item = co_await readingItem;
    if (!item)
        co_return false;

    // The panel's detail is cached first on a first visit.
    {
        // Only the order matters, and the value is not used. Without this wait the cache could
        // still be empty and the titles would not be written.
        auto waiting = self.settle(movieDetailProvider(args));
        co_await waiting;
    }

    auto readingTmdb = self.read(TmdbSlot, tmdbDetailProvider(TmdbLookupArgs::fromItem(*item)));
    const std::optional<TmdbDetail> tmdb = co_await readingTmdb;
    if (!tmdb)
        co_return false;

    SourceRepository &repository = sourceRepository();
    const std::weak_ptr<const bool> living = repository.lifetime();
    // Read after the TMDB wait, so the titles go into the entry as it is now rather than an older
    // copy.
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

struct MovieDetailState {
    Family<MovieDetailArgs, MovieDetailProvider> details{
        [](const MovieDetailArgs &args) {
            // The key is captured by copy, since the build runs again long after this call has
            // returned.
            return makeProvider(new MovieDetailProvider(
                [args](MovieDetailProvider::Inputs self) { return buildMovieDetail(self, args); }));
        },
        Lifetime::AutoDispose};
    Family<MovieDetailArgs, PersistProvider> titles{
        [](const MovieDetailArgs &args) {
            return makeProvider(
                new PersistProvider([args](PersistProvider::Inputs self) { return buildPersistTitles(self, args); }));
        },
        Lifetime::AutoDispose};
};

MovieDetailState &movieDetailState() {
    return AppScope::current().service<MovieDetailState>([] { return std::make_unique<MovieDetailState>(); });
}

// Keeps missing and blank apart: null stays null, "  " becomes an empty string, and " Heat "
// becomes "Heat".
QString trimmedTitle(const QString &title) {
    if (title.isNull())
        return {};
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("") : trimmed;
}

} // namespace

MovieDetailProviderPtr movieDetailProvider(const MovieDetailArgs &args) { return movieDetailState().details.get(args); }

void invalidateMovieDetails() { movieDetailState().details.invalidateAll(); }

PersistTitlesProviderPtr persistTmdbTitlesProvider(const MovieDetailArgs &args) {
    return movieDetailState().titles.get(args);
}

QCoro::Task<> storeFetchedDetail(MediaItem item, MediaDetail detail) {
    SourceRepository &repository = sourceRepository();
    const std::weak_ptr<const bool> living = repository.lifetime();
    try {
        auto storing = repository.putDetail(item, detail);
        co_await storing;
    } catch (const SourceGoneError &) {
        co_return; // the source was deleted while its panel answered
    }
    if (living.expired())
        co_return; // the run ended meanwhile: nothing left to tell
    RelatedService &related = relatedService();
    if (related.ready())
        related.addDetail(item, detail);
    // Comes after the store, so that the reload can see the new detail.
    cachedDetailsMapProvider().invalidate();
}

std::optional<MediaDetail> detailWithTmdbTitles(const std::optional<MediaDetail> &cached, const QString &tmdbOriginal,
                                                const QString &tmdbTitle) {
    const QString original = trimmedTitle(tmdbOriginal);
    const QString title = trimmedTitle(tmdbTitle);
    // One title with text is enough to go on, and the other then overwrites its cached counterpart
    // even when it is blank or missing.
    if (original.isEmpty() && title.isEmpty())
        return std::nullopt;
    if (!cached)
        return std::nullopt;
    // Stops a rebuild from writing the same titles again. QString treats null and empty as equal,
    // so going from missing to blank is no change.
    if (cached->originalTitle == original && cached->localizedTitle == title)
        return std::nullopt;
    MediaDetail titled = *cached;
    titled.originalTitle = original;
    titled.localizedTitle = title;
    return titled;
}

} // namespace morvet
