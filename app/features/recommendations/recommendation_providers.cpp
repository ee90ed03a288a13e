#include "features/recommendations/recommendation_providers.h"

#include "core/db/app_database.h"
#include "core/state/app_scope.h"
#include "core/state/family.h"
#include "core/state/scheduler.h"
#include "core/state/turn_queue.h"
#include "core/utils/app_error.h"
#include "features/library/library_providers.h"
#include "features/recommendations/artwork_fill.h"
#include "features/sources/source_providers.h"

#include <functional>
#include <vector>

namespace morvet {

namespace {

// Builds a provider again when one of its inputs changes after the
// provider's current build read it. read() is called at the start of every
// build; an input's own first load, started by that read, does not count
// (starting it signals its loading at once, inside the read).
class InputFollower {
public:
    // The inputs' generations as one build read them.
    using Reading = std::vector<quint64>;

    InputFollower(ProviderBase &target, QObject &context) : m_target(target), m_context(context) {}

    template <class T>
    void follow(AsyncProvider<T> &input) {
        AsyncProvider<T> *p = &input;
        m_inputs.push_back({[p] { p->state(); }, [p] { return p->generation(); }, 0, false});
        const size_t at = m_inputs.size() - 1;
        QObject::connect(p, &ProviderBase::changed, &m_context, [this, at] {
            const Input &input = m_inputs[at];
            if (m_built && !input.starting && input.now() != input.seen)
                m_target.invalidate();
        });
    }

    Reading read() {
        m_built = true;
        Reading reading;
        reading.reserve(m_inputs.size());
        for (Input &input : m_inputs) {
            input.starting = true;
            input.start();
            input.starting = false;
            input.seen = input.now();
            reading.push_back(input.seen);
        }
        return reading;
    }

    // Whether every input still has the generation the build read. When one
    // has moved on, the change has started a newer build.
    bool unchangedSince(const Reading &reading) const {
        for (size_t i = 0; i < m_inputs.size() && i < reading.size(); ++i) {
            if (m_inputs[i].now() != reading[i])
                return false;
        }
        return true;
    }

private:
    struct Input {
        std::function<void()> start;
        std::function<quint64()> now;
        quint64 seen;
        bool starting;
    };
    ProviderBase &m_target;
    QObject &m_context;
    std::vector<Input> m_inputs;
    bool m_built = false;
};

QCoro::Task<QSet<QString>> watchlistContentIds(AppDatabase &db) {
    auto query = db.select<WatchlistItem>();
    const std::vector<WatchlistItem> rows = co_await query;
    QSet<QString> ids;
    ids.reserve(qsizetype(rows.size()));
    for (const WatchlistItem &row : rows)
        ids.insert(row.contentId);
    co_return ids;
}

struct RecommendationState {
    RecommendationState();

    QCoro::Task<RelatedService *> buildIndex();
    // The index to read from: the one in use once the first build has been
    // swapped in, even while a newer one is being made (a long detail
    // backfill rebuilds it every few seconds, and a list waiting for the
    // rebuilds to settle would wait for the backfill's end). Before the first
    // build, waits for it; throws the build's error when it failed.
    QCoro::Task<RelatedService *> indexInUse();
    // After a build was swapped in: the lists made from the index before.
    void listsFollowBuild();
    QCoro::Task<MediaItemList> relatedItems(RelatedQuery query);
    QCoro::Task<MediaItemList> tagItems(TagBrowseQuery query);
    QCoro::Task<QList<RecommendedItem>> recommendations();
    void ensureAlive(const std::weak_ptr<const bool> &living) const {
        if (living.expired())
            throw AppError(QStringLiteral("The recommendations were closed"));
    }

    QObject context; // owns the connections
    RelatedService service;
    AsyncProvider<RelatedService *> index;
    Family<RelatedQuery, AsyncProvider<MediaItemList>> related;
    Family<TagBrowseQuery, AsyncProvider<MediaItemList>> tags;
    AsyncProvider<QList<RecommendedItem>> personal;
    InputFollower indexInputs;
    InputFollower personalInputs;
    // Finished once the service holds its first build, or a build failed.
    Completion firstBuild;
    int listedBuild = 0; // the service's build count the lists were made from
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
    std::unique_ptr<DetailBackfillController> backfill;
};

RecommendationState &recommendationState() {
    return AppScope::current().service<RecommendationState>([] { return std::make_unique<RecommendationState>(); });
}

RecommendationState::RecommendationState()
    : index([this] { return buildIndex(); }),
      related(
          [this](const RelatedQuery &query) {
              return makeProvider(new AsyncProvider<MediaItemList>([this, query] { return relatedItems(query); }));
          },
          Lifetime::KeepAlive),
      tags(
          [this](const TagBrowseQuery &query) {
              return makeProvider(new AsyncProvider<MediaItemList>([this, query] { return tagItems(query); }));
          },
          Lifetime::KeepAlive),
      personal([this] { return recommendations(); }), indexInputs(index, context), personalInputs(personal, context) {
    AsyncProvider<MediaItemList> &library = *libraryItemsProvider(LibraryItemsArgs{});
    AsyncProvider<DetailsById> &details = cachedDetailsMapProvider();
    indexInputs.follow(library);
    indexInputs.follow(details);

    personalInputs.follow(details);
    personalInputs.follow(library);
    personalInputs.follow(userRatingsProvider());
    personalInputs.follow(historyProvider());
    personalInputs.follow(favoritesProvider());
    personalInputs.follow(adultFilterProvider());
    // A watchlist change alone recomputes them too, so a title just put on a
    // list leaves the recommendations.
    WatchlistsNotifier &watchlists = watchlistsProvider();
    QObject::connect(&watchlists, &WatchlistsNotifier::itemsChanged, &context, [this] { personal.invalidate(); });

    backfill = std::make_unique<DetailBackfillController>(DetailBackfillController::Inputs{
        sourceRepository(), sourcesProvider(), service, appScheduler(),
        [] {
            std::shared_ptr<AsyncProvider<MediaItemList>> all = libraryItemsProvider(LibraryItemsArgs{});
            return all->future();
        },
        [] { cachedDetailsMapProvider().invalidate(); }});
    QObject::connect(backfill.get(), &DetailBackfillController::counterChanged, &context,
                     [this] { tags.invalidateAll(); });
}

QCoro::Task<RelatedService *> RecommendationState::buildIndex() {
    const std::weak_ptr<const bool> living = alive;
    const InputFollower::Reading reading = indexInputs.read();
    const quint64 readFrom = service.changeCount();
    std::shared_ptr<AsyncProvider<MediaItemList>> library = libraryItemsProvider(LibraryItemsArgs{});
    auto waitingItems = library->future();
    MediaItemList items = co_await waitingItems;
    ensureAlive(living);
    auto waitingDetails = cachedDetailsMapProvider().future();
    DetailsById details = co_await waitingDetails;
    ensureAlive(living);
    // A build whose inputs moved on meanwhile has been overtaken by the one
    // that change started; the newest inputs go to the service only. (Builds
    // can start inside one another, so the order in which they begin says
    // nothing about which one is the newest.)
    if (indexInputs.unchangedSince(reading)) {
        try {
            auto rebuilding = service.rebuild(std::move(items), std::move(details), readFrom);
            co_await rebuilding;
        } catch (...) {
            if (!living.expired())
                firstBuild.finish();
            throw;
        }
        ensureAlive(living);
        firstBuild.finish();
        listsFollowBuild();
    }
    co_return &service;
}

QCoro::Task<RelatedService *> RecommendationState::indexInUse() {
    const std::weak_ptr<const bool> living = alive;
    if (!service.ready()) {
        index.ensureBuilt();
        // The future, not the completion: one that goes with the state
        // releases its waiters.
        auto waiting = firstBuild.future();
        co_await waiting;
        ensureAlive(living);
        if (!service.ready()) {
            auto failed = index.future();
            co_return co_await failed;
        }
    }
    co_return &service;
}

void RecommendationState::listsFollowBuild() {
    // Several builds of the provider may wait on one swap; the lists are made
    // again once for it. Those asked for before the first build waited for it.
    const int builds = service.buildCount();
    if (builds == listedBuild)
        return;
    const bool first = listedBuild == 0;
    listedBuild = builds;
    if (first)
        return;
    related.invalidateAll();
    tags.invalidateAll();
}

QCoro::Task<MediaItemList> RecommendationState::relatedItems(RelatedQuery query) {
    const std::weak_ptr<const bool> living = alive;
    auto waitingIndex = indexInUse();
    RelatedService *built = co_await waitingIndex;
    ensureAlive(living);
    std::shared_ptr<AsyncProvider<std::optional<MediaItem>>> byId =
        mediaItemByIdProvider(MediaItem::makeId(query.sourceId, query.streamId, query.kind));
    auto waitingItem = byId->future();
    const std::optional<MediaItem> item = co_await waitingItem;
    ensureAlive(living);
    if (!item)
        co_return MediaItemList();
    std::shared_ptr<AsyncProvider<MediaItemList>> library = libraryItemsProvider(LibraryItemsArgs{});
    auto waitingItems = library->future();
    const MediaItemList all = co_await waitingItems;
    ensureAlive(living);
    const MediaItemList found = built->related(*item, all);
    auto waitingDetails = cachedDetailsMapProvider().future();
    const DetailsById details = co_await waitingDetails;
    ensureAlive(living);
    co_return withDetailArtwork(found, details);
}

QCoro::Task<MediaItemList> RecommendationState::tagItems(TagBrowseQuery query) {
    const std::weak_ptr<const bool> living = alive;
    auto waitingIndex = indexInUse();
    RelatedService *built = co_await waitingIndex;
    ensureAlive(living);
    std::shared_ptr<AsyncProvider<MediaItemList>> library = libraryItemsProvider(LibraryItemsArgs{});
    auto waitingItems = library->future();
    const MediaItemList all = co_await waitingItems;
    ensureAlive(living);
    co_return built->byTag(query.tag, query.tagType, all, query.exclude);
}

QCoro::Task<QList<RecommendedItem>> RecommendationState::recommendations() {
    const std::weak_ptr<const bool> living = alive;
    personalInputs.read();
    PersonalizedRecommender::Inputs in;
    auto waitingDetails = cachedDetailsMapProvider().future();
    in.details = co_await waitingDetails;
    ensureAlive(living);
    std::shared_ptr<AsyncProvider<MediaItemList>> library = libraryItemsProvider(LibraryItemsArgs{});
    auto waitingItems = library->future();
    in.items = co_await waitingItems;
    ensureAlive(living);
    auto waitingRatings = userRatingsProvider().future();
    in.ratings = co_await waitingRatings;
    ensureAlive(living);
    auto waitingHistory = historyProvider().future();
    in.history = co_await waitingHistory;
    ensureAlive(living);
    auto waitingFavourites = favoritesProvider().future();
    in.favourites = co_await waitingFavourites;
    ensureAlive(living);
    auto readingWatchlists = watchlistContentIds(database());
    in.watchlistIds = co_await readingWatchlists;
    ensureAlive(living);
    auto waitingFilter = adultFilterProvider().future();
    const AdultFilterState filter = co_await waitingFilter;
    ensureAlive(living);
    in.dropAdult = !filter.showAdult;
    auto computing = PersonalizedRecommender::compute(std::move(in));
    co_return co_await computing;
}

} // namespace

RelatedService &relatedService() { return recommendationState().service; }

AsyncProvider<RelatedService *> &relatedIndexProvider() { return recommendationState().index; }

void invalidateRelatedIndex() {
    if (AppScope::current().has<RecommendationState>())
        recommendationState().index.invalidate();
}

std::shared_ptr<AsyncProvider<MediaItemList>> relatedItemsProvider(const RelatedQuery &query) {
    return recommendationState().related.get(query);
}

void invalidateRelatedItems() { recommendationState().related.invalidateAll(); }

std::shared_ptr<AsyncProvider<MediaItemList>> tagBrowseProvider(const TagBrowseQuery &query) {
    return recommendationState().tags.get(query);
}

AsyncProvider<QList<RecommendedItem>> &personalizedRecommendationsProvider() { return recommendationState().personal; }

DetailBackfillController &detailBackfill() { return *recommendationState().backfill; }

} // namespace morvet
