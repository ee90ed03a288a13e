/*
 * Keeps the catalogue's providers together in one state object of the AppScope and connects them,
 * so that a change in one makes those that depend on it build again. A list of items is built by
 * waiting for the repository's snapshot, then for the detail map, and then filtering both into a
 * list on a worker thread. The result is remembered per kind together with its inputs. The free
 * functions further down hand out references or shared pointers into that state. SourceAutoRefresh
 * stands outside it and starts refreshes of the source list, once from the list itself and then
 * from a timer.
 */
#include "features/sources/source_providers.h"

#include "core/db/app_database.h"
#include "core/demo/demo_mode.h"
#include "core/network/http_client.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"
#include "core/state/family.h"
#include "core/state/follow.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/library/adult_content.h"
#include "features/library/library_providers.h"
#include "features/recommendations/recommendation_providers.h"

#include <QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace morvet {

namespace {

// The providers of the catalogue and their wiring, held in the AppScope.
struct SourceState {
    SourceState();

    QCoro::Task<IptvSourcePtr> sourceById(QString id);
    QCoro::Task<MediaItemList> libraryItems(std::optional<MediaKind> kind);
    QCoro::Task<AlternateTitlesById> alternateTitles();

    void afterAdd() { library.invalidateAll(); }
    void afterRemove() {
        library.invalidateAll();
        favoritesProvider().invalidate();
        historyProvider().invalidate();
        // The removal took the source's ratings and watchlist entries too.
        // (Its manual TMDB matches went as well; the matches in memory keep
        // them harmlessly, since no item of the source is looked up again,
        // and reading them again would make every open TMDB lookup start
        // over.)
        userRatingsProvider().invalidate();
        invalidateWatchlistItems();
        invalidateRelatedIndex();
    }
    void afterRefresh(const QString &sourceId) {
        library.invalidateAll();
        invalidateRelatedIndex();
        // Only this source's time is read again; the times of other sources did not change with
        // its refresh.
        lastUpdated.invalidate(sourceId);
        favoritesProvider().invalidate();
        historyProvider().invalidate();
    }
    bool showAdult() {
        const AdultFilterState *filter = adultFilterProvider().state().valueOrNull();
        return filter && filter->showAdult;
    }

    // The last list of each kind (none, live, movie, series) and what it was
    // made from: an unchanged input gives the same list without work.
    struct Derived {
        // Compared as a pointer, not by content: a snapshot that was replaced counts as new even
        // if it holds the same items.
        CatalogueSnapshotPtr snapshot;
        bool showAdult = false;
        // A copy that shares its data with the provider's map. The comparison asks whether the
        // data is still shared, which takes constant time however many details there are.
        DetailsById details;
        MediaItemList items;
    };
    // No kind takes slot 0 and a kind takes its enum value plus one, so the value 1 lands in slot
    // 2. The array has four slots, so a further MediaKind needs a larger one.
    static size_t slotOf(std::optional<MediaKind> kind) { return kind ? size_t(*kind) + 1 : 0; }

    // Members are made in the order they are declared here, and the constructor passes the
    // repository on to the notifier, so this one has to stay first.
    SourceRepository &repository;
    SourcesNotifier sources;
    Derived derived[4];
    Family<QString, AsyncProvider<IptvSourcePtr>> byId;
    Family<QString, AsyncProvider<std::optional<MediaItem>>> itemById;
    Family<QString, AsyncProvider<std::optional<QDateTime>>> lastUpdated;
    AsyncProvider<DetailsById> details;
    Family<LibraryItemsArgs, AsyncProvider<MediaItemList>> library;
    AsyncProvider<AlternateTitlesById> titles;
    // Declared last and therefore destroyed first: a coroutine that resumes while the other
    // members go finds its weak copy expired and does not touch them.
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
};

SourceState &sourceState() {
    return AppScope::current().service<SourceState>([] { return std::make_unique<SourceState>(); });
}

// The builders and connections below capture this, so the state has to stay at one address for its
// whole life. The constructor also starts work: it builds the demo mode and begins reading the
// catalogue.
SourceState::SourceState()
    : repository(sourceRepository()),
      sources(repository,
              {[this] { afterAdd(); }, [this] { afterRemove(); }, [this](const QString &id) { afterRefresh(id); }}),
      byId(
          [this](const QString &id) {
              // The id is captured by value because the builder runs again on each invalidation,
              // long after the reference it came from is gone.
              return makeProvider(new AsyncProvider<IptvSourcePtr>([this, id] { return sourceById(id); }));
          },
          Lifetime::AutoDispose),
      itemById(
          [this](const QString &id) {
              return makeProvider(
                  new AsyncProvider<std::optional<MediaItem>>([this, id] { return repository.cachedItem(id); }));
          },
          Lifetime::AutoDispose),
      lastUpdated(
          [this](const QString &id) {
              return makeProvider(
                  new AsyncProvider<std::optional<QDateTime>>([this, id] { return repository.lastUpdatedAt(id); }));
          },
          Lifetime::AutoDispose),
      details([this] { return repository.allDetailsById(); }),
      library(
          [this](const LibraryItemsArgs &args) {
              return makeProvider(
                  new AsyncProvider<MediaItemList>([this, kind = args.kind] { return libraryItems(kind); }));
          },
          Lifetime::KeepAlive),
      titles([this] { return alternateTitles(); }) {
    // The lookups by id follow the source list.
    QObject::connect(&sources, &ProviderBase::changed, &sources, [this] { byId.invalidateAll(); });

    // The lists follow the adult filter's effective setting (hidden until
    // the filter has a value) ...
    follow(
        adultFilterProvider(), &sources, [](const AdultFilterState &filter) { return filter.showAdult; },
        [this](bool) { library.invalidateAll(); }, false);
    // ... and a reload of the detail map (its first build is awaited by them).
    QObject::connect(&details, &ProviderBase::changed, &sources, [this] {
        // Generation 1 is the build that libraryItems() itself waits for, and invalidating the
        // lists then would restart the very build that is waiting. From generation 2 on, loading
        // means that the map is being read again, and the lists must follow it.
        if (details.state().isLoading() && details.generation() > 1)
            library.invalidateAll();
    });
    // The alternate titles follow the whole catalogue.
    QObject::connect(library.get(LibraryItemsArgs{}).get(), &ProviderBase::changed, &sources, [this] {
        // Looked up again by its key. A shared pointer captured here would be held by the
        // provider's own connection, and the provider would keep itself alive.
        std::shared_ptr<AsyncProvider<MediaItemList>> all = library.get(LibraryItemsArgs{});
        if (all->state().isLoading() && all->generation() > 1)
            titles.invalidate();
    });
    // A new demo-mode value builds the lists again.
    DemoModeNotifier &demo = demoModeProvider();
    follow(demo, &sources, [](const DemoModeState &state) { return state; }, [this](const DemoModeState &) {
        // The lists are invalidated directly as well, since the connection on the detail map
        // passes over that map's first build.
        sources.invalidate();
        details.invalidate();
        library.invalidateAll();
    });
    demo.ensureBuilt();
    // The catalogue is read once, now, off the UI thread.
    repository.catalogue().start();
}

// The id is taken by value so that it lives in the coroutine over the wait. A source list that
// failed to load passes its exception on, while an id that is not in the list gives null.
QCoro::Task<IptvSourcePtr> SourceState::sourceById(QString id) {
    auto waiting = sources.future();
    const QList<IptvSourcePtr> list = co_await waiting;
    for (const IptvSourcePtr &source : list) {
        if (source->id() == id)
            co_return source;
    }
    co_return IptvSourcePtr();
}

QCoro::Task<MediaItemList> SourceState::libraryItems(std::optional<MediaKind> kind) {
    // This weak copy lives in the coroutine, so it can be asked after each wait even when the
    // state, and with it the member, is gone.
    const std::weak_ptr<const bool> living = alive;
    auto reading = repository.catalogue().snapshot();
    const CatalogueSnapshotPtr snapshot = co_await reading;
    if (living.expired())
        throw AppError(QStringLiteral("The catalogue state was closed"));
    // Read between the two waits. If the setting changes later in this build, the follower set up
    // in the constructor invalidates the lists, so a list made with the old value is replaced.
    const bool show = showAdult();
    auto waiting = details.future();
    DetailsById map = co_await waiting;
    if (living.expired())
        throw AppError(QStringLiteral("The catalogue state was closed"));
    // A reference into the state: after the next wait it may be used only once the check of living
    // has passed.
    Derived &last = derived[slotOf(kind)];
    // A copy: co_return moves from a value that is not const, and this list
    // is kept for the next build.
    if (last.snapshot == snapshot && last.showAdult == show && last.details.isSharedWith(map))
        co_return MediaItemList(last.items);
    // The worker gets its own copies of the arguments. The snapshot and the map are shared, not
    // duplicated, and stay valid even if the state is closed in the meantime.
    QFuture<MediaItemList> shaping = QtConcurrent::run(&libraryItemsOf, snapshot, kind, show, map);
    MediaItemList items = co_await shaping;
    if (living.expired())
        throw AppError(QStringLiteral("The catalogue state was closed"));
    // Inputs and result are stored in one step after the last wait. When two builds of one kind
    // overlap, the later one to finish stays, and its list still belongs to the inputs stored
    // beside it.
    last = Derived{snapshot, show, std::move(map), items};
    co_return items;
}

// The list is not used for the result, which comes from the database. Without this call nobody
// might build the list, and the titles would then miss the changes they follow.
QCoro::Task<AlternateTitlesById> SourceState::alternateTitles() {
    library.get(LibraryItemsArgs{})->ensureBuilt(); // watched as the trigger
    auto reading = repository.allAlternateTitlesById();
    co_return co_await reading;
}

} // namespace

namespace {

// The item with the artwork of its cached detail, if that has any.
MediaItem withArtwork(const MediaItem &item, const DetailsById &details) {
    const auto found = details.constFind(item.id());
    if (found == details.constEnd() || (found->coverUrl.isEmpty() && found->backdropUrl.isEmpty()))
        return item;
    // Each address falls back on its own: a detail with a cover but no backdrop replaces the logo
    // and leaves the item its own backdrop.
    MediaItem::Changes changes;
    changes.logoUrl = found->coverUrl.isEmpty() ? item.logoUrl() : found->coverUrl;
    changes.backdropUrl = found->backdropUrl.isEmpty() ? item.backdropUrl() : found->backdropUrl;
    return item.copyWith(changes);
}

} // namespace

// Works on a plain list and therefore asks isAdult() for each item, where libraryItemsOf() reads
// the flags that the snapshot already holds.
MediaItemList filteredLibraryItems(MediaItemList items, bool showAdult, const DetailsById &details) {
    MediaItemList out;
    out.reserve(items.size());
    for (MediaItem &item : items) {
        if (!showAdult && isAdult(item))
            continue;
        // With no details the items can be moved out, because the list came by value. If the
        // caller still shares it, the loop over the non-const list detaches it first, and the
        // caller's list stays whole.
        out.append(details.isEmpty() ? std::move(item) : withArtwork(item, details));
    }
    return out;
}

MediaItemList libraryItemsOf(const CatalogueSnapshotPtr &snapshot, std::optional<MediaKind> kind, bool showAdult,
                             const DetailsById &details) {
    const CatalogueSnapshot &all = *snapshot;
    // Nothing to drop and nothing to lay over: the list is handed out shared, without a copy of
    // its items.
    if (!kind && showAdult && details.isEmpty())
        return all.items; // the snapshot's own list
    MediaItemList out;
    out.reserve(all.items.size());
    const qsizetype n = all.items.size();
    for (qsizetype i = 0; i < n; ++i) {
        const MediaItem &item = all.items.at(i);
        // The flags in adult run parallel to items, so item 7 is judged by flag 7. The index has
        // to be that of the snapshot, not the position in the shorter output list.
        if ((kind && item.kind() != *kind) || (!showAdult && all.adult[size_t(i)]))
            continue;
        out.append(details.isEmpty() ? item : withArtwork(item, details));
    }
    return out;
}

SourceRepository &sourceRepository() {
    return AppScope::current().service<SourceRepository>(
        [] { return std::make_unique<SourceRepository>(database(), httpClient(), secretStore()); });
}

SourcesNotifier &sourcesProvider() { return sourceState().sources; }

std::shared_ptr<AsyncProvider<IptvSourcePtr>> sourceByIdProvider(const QString &id) { return sourceState().byId.get(id); }

std::shared_ptr<AsyncProvider<std::optional<MediaItem>>> mediaItemByIdProvider(const QString &id) {
    return sourceState().itemById.get(id);
}

std::shared_ptr<AsyncProvider<std::optional<QDateTime>>> sourceLastUpdatedProvider(const QString &sourceId) {
    return sourceState().lastUpdated.get(sourceId);
}

AsyncProvider<DetailsById> &cachedDetailsMapProvider() { return sourceState().details; }

std::shared_ptr<AsyncProvider<MediaItemList>> libraryItemsProvider(const LibraryItemsArgs &args) {
    return sourceState().library.get(args);
}

AsyncProvider<AlternateTitlesById> &alternateTitlesProvider() { return sourceState().titles; }

// --- automatic refresh --------------------------------------------------------

SourceAutoRefresh::SourceAutoRefresh(SourcesNotifier &sources, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_sources(sources) {
    follow(
        sources, this,
        [](const AsyncValue<QList<IptvSourcePtr>> &state) {
            // A list that is loading or has failed without an earlier value counts as not listed,
            // just like an empty one.
            const QList<IptvSourcePtr> *list = state.valueOrNull();
            return list && !list->isEmpty();
        },
        [this](bool listed) {
            // The flag keeps the startup refresh to one per object. Going from no source to two
            // starts it; removing both and adding another later does not start it again.
            if (!listed || m_started)
                return;
            m_started = true;
            // Nobody awaits this task. A failing refreshAll() is caught and logged within
            // refresh() itself.
            runDetached(refresh(QStringLiteral("startup")));
        },
        false);
    m_timer = scheduler.periodic(kIntervalMs, [this] { runDetached(refresh(QStringLiteral("periodic"))); });
}

QCoro::Task<> SourceAutoRefresh::refresh(QString reason) {
    // The pointer leads into the notifier's state, which the refresh may replace, so it is read
    // here, before the first wait, and just the count is kept.
    const QList<IptvSourcePtr> *list = m_sources.state().valueOrNull();
    const qsizetype count = list ? list->size() : 0;
    if (count == 0)
        co_return;
    const QString what = QStringLiteral("auto-refresh (") + reason + QStringLiteral(") ");
    log::app(what + QStringLiteral("sources=") + QString::number(count));
    try {
        auto refreshing = m_sources.refreshAll();
        co_await refreshing;
    } catch (...) {
        log::app(what + QStringLiteral("error: ") + currentExceptionText() + QLatin1Char('\n'));
    }
}

SourceAutoRefresh &sourceAutoRefresh() {
    return AppScope::current().service<SourceAutoRefresh>([] {
        return std::make_unique<SourceAutoRefresh>(sourcesProvider(), appScheduler());
    });
}

} // namespace morvet
