#pragma once

// The catalogue's shared state in the AppScope, and who rebuilds whom (all
// wired in source_providers.cpp):
//   - addSource: sourcesProvider, every libraryItemsProvider;
//   - removeSource: every libraryItemsProvider, favoritesProvider,
//     historyProvider, userRatingsProvider, the watchlist item reads,
//     relatedIndexProvider;
//   - refreshSource: every libraryItemsProvider, relatedIndexProvider,
//     sourceLastUpdatedProvider of the source, favoritesProvider,
//     historyProvider;
//   - sourceByIdProvider follows sourcesProvider;
//   - libraryItemsProvider follows the adult filter's setting and a reload of
//     cachedDetailsMapProvider (which the detail pages invalidate after they
//     store a detail); its lists come from the catalogue snapshot
//     (SourceRepository::catalogue(), read once when this state is made and
//     replaced by every load and removal), made on a worker, and a rebuild
//     whose snapshot, filter setting and detail map are unchanged gives the
//     list it gave before;
//   - alternateTitlesProvider follows libraryItemsProvider for all kinds;
//   - sourcesProvider, cachedDetailsMapProvider and libraryItemsProvider
//     build again when the demo mode takes a new value.
// The lookups by id and the last-update times are kept per argument while a
// holder (the view model that shows them) keeps its shared pointer; the
// others are kept for the run once first used.

#include "core/state/provider.h"
#include "core/state/scheduler.h"
#include "features/sources/media_detail.h"
#include "features/sources/media_item.h"
#include "features/sources/source_repository.h"
#include "features/sources/sources_notifier.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace morvet {

struct LibraryItemsArgs {
    std::optional<MediaKind> kind; // none: every kind
    bool operator==(const LibraryItemsArgs &) const = default;
};

using DetailsById = QHash<QString, MediaDetail>;
using AlternateTitlesById = QHash<QString, AlternateTitles>;

SourceRepository &sourceRepository();
SourcesNotifier &sourcesProvider();
// The source with that id, or null.
std::shared_ptr<AsyncProvider<IptvSourcePtr>> sourceByIdProvider(const QString &id);
std::shared_ptr<AsyncProvider<std::optional<MediaItem>>> mediaItemByIdProvider(const QString &id);
std::shared_ptr<AsyncProvider<std::optional<QDateTime>>> sourceLastUpdatedProvider(const QString &sourceId);
AsyncProvider<DetailsById> &cachedDetailsMapProvider();
// The catalogue of a kind in position order, adult titles dropped unless the
// adult filter shows them, artwork taken from cached details.
std::shared_ptr<AsyncProvider<MediaItemList>> libraryItemsProvider(const LibraryItemsArgs &args = {});
AsyncProvider<AlternateTitlesById> &alternateTitlesProvider();

// The items with adult titles dropped (unless showAdult) and the artwork of
// their cached details laid over them (pure; exposed for the benchmark).
MediaItemList filteredLibraryItems(MediaItemList items, bool showAdult, const DetailsById &details);
// The same from the catalogue snapshot, for one kind or all (what
// libraryItemsProvider holds; pure, runs on a worker).
MediaItemList libraryItemsOf(const CatalogueSnapshotPtr &snapshot, std::optional<MediaKind> kind, bool showAdult,
                             const DetailsById &details);

// The automatic refresh: once the source list first changes to a non-empty
// list ("startup"), and every 900 s ("periodic") from its creation on. The
// timer does not wait for a refresh to finish.
class SourceAutoRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kIntervalMs = 900'000;

    SourceAutoRefresh(SourcesNotifier &sources, Scheduler &scheduler, QObject *parent = nullptr);

    // Refreshes every source (nothing when the list is empty); failures are
    // logged.
    QCoro::Task<> refresh(QString reason);

private:
    SourcesNotifier &m_sources;
    bool m_started = false;
    TimerHandle m_timer;
};

// Started by the root view and kept for the run. Its timers come from the
// AppScope's Scheduler (a test puts a ManualScheduler there), else Qt timers.
SourceAutoRefresh &sourceAutoRefresh();

} // namespace morvet
