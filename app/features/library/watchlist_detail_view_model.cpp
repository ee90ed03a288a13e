/*
 * Shows one watchlist by joining its entries with the catalogue, and removes items after a
 * question. The constructor follows the catalogue and the set of lists; the entries join only when
 * setWatchlistId() picks their provider. Any change from these leads to rebuild(), which looks up
 * the list's name and description and makes all tiles anew. A confirmed removal goes to the
 * watchlists store, and the tiles change only when a provider reports it.
 */
#include "features/library/watchlist_detail_view_model.h"

#include "core/router/router.h"
#include "core/utils/detached.h"
#include "features/library/adult_content.h"
#include "features/library/library_grid_view_model.h"
#include "features/library/library_providers.h"
#include "features/library/watchlists_view_model.h"
#include "features/sources/source_providers.h"

#include <QHash>

namespace morvet {

// Builds the index once, so that each entry costs one hash lookup instead of a scan of the
// catalogue. If an identifier occurs twice, the later item wins.
QHash<QString, MediaItem> itemsById(const MediaItemList &items) {
    QHash<QString, MediaItem> byId;
    byId.reserve(items.size());
    for (const MediaItem &item : items)
        byId.insert(item.id(), item);
    return byId;
}

QList<MediaItem> shownWatchlistItems(const QList<WatchlistEntry> &entries, const QHash<QString, MediaItem> &catalogue) {
    QList<MediaItem> shown;
    for (const WatchlistEntry &entry : entries) {
        // A missing identifier yields a default item, which isNull() detects; the entry is passed
        // over here and stays in the store.
        const MediaItem item = catalogue.value(entry.contentId);
        if (!item.isNull() && !isAdult(item))
            shown.append(item);
    }
    return shown;
}

WatchlistDetailViewModel::WatchlistDetailViewModel(QObject *parent)
    : WatchlistDetailViewModel(libraryItemsProvider(), parent) {}

WatchlistDetailViewModel::WatchlistDetailViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue,
                                                   QObject *parent)
    : QObject(parent), m_catalogue(std::move(catalogue)) {
    connect(m_catalogue.get(), &ProviderBase::changed, this, &WatchlistDetailViewModel::rebuild);
    connect(&watchlistsProvider(), &ProviderBase::changed, this, &WatchlistDetailViewModel::rebuild);
    rebuild();
}

WatchlistDetailViewModel::~WatchlistDetailViewModel() = default;

void WatchlistDetailViewModel::setWatchlistId(const QString &id) {
    if (id == m_id)
        return;
    m_id = id;
    // The former list's provider may live on elsewhere, so its signals are cut before the pointer
    // is replaced; otherwise its changes would go on causing rebuilds here.
    if (m_entries)
        disconnect(m_entries.get(), nullptr, this, nullptr);
    m_entries = watchlistItemsProvider({id});
    connect(m_entries.get(), &ProviderBase::changed, this, &WatchlistDetailViewModel::rebuild);
    Q_EMIT watchlistIdChanged();
    rebuild();
}

void WatchlistDetailViewModel::setRouter(Router *router) {
    if (m_router == router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

bool WatchlistDetailViewModel::loading() const {
    // Without an identifier there is no entries provider yet, and the page counts as loading
    // rather than empty.
    if (!m_entries)
        return true;
    // The tiles need the catalogue list too.
    const auto &state = m_entries->state();
    const auto &catalogue = m_catalogue->state();
    return (!state.hasValue() && !state.hasError()) || (!catalogue.hasValue() && !catalogue.hasError());
}

QString WatchlistDetailViewModel::error() const {
    if (!m_entries)
        return {};
    const auto &state = m_entries->state();
    return state.hasError() && !state.hasValue() ? state.errorMessage() : QString();
}

// Entries that are all missing from the catalogue or adult also make the page empty, as the shown
// tiles are counted and not the stored entries.
bool WatchlistDetailViewModel::empty() const {
    return m_entries && m_entries->state().hasValue() && m_catalogue->state().hasValue() && m_tiles.count() == 0;
}

void WatchlistDetailViewModel::rebuild() {
    // Cleared first, so that a list deleted from the store makes found() false and its name and
    // description empty. The match is kept as a copy, independent of the provider's list.
    m_list.reset();
    if (const QList<WatchlistInfo> *lists = watchlistsProvider().state().valueOrNull()) {
        for (const WatchlistInfo &list : *lists) {
            if (list.id == m_id) {
                m_list = list;
                break;
            }
        }
    }
    QList<LibraryTile> tiles;
    const QList<WatchlistEntry> *entries = m_entries ? m_entries->state().valueOrNull() : nullptr;
    const MediaItemList *items = m_catalogue->state().valueOrNull();
    // Either pointer is null until its provider has a value. The catalogue index is built only
    // when there are entries to look up.
    if (entries && !entries->isEmpty() && items) {
        for (const MediaItem &item : shownWatchlistItems(*entries, itemsById(*items))) {
            LibraryTile tile;
            tile.key = item.id();
            tile.item = item;
            tile.name = item.displayName();
            tile.sourceId = item.sourceId();
            tile.location = detailLocationOf(item);
            tiles.append(std::move(tile));
        }
    }
    m_tiles.setTiles(std::move(tiles));
    Q_EMIT stateChanged();
}

void WatchlistDetailViewModel::open(int row) {
    const LibraryTile *tile = m_tiles.tileAt(row);
    if (tile)
        (m_router ? *m_router : appRouter()).pushLocationOnce(tile->location);
}

void WatchlistDetailViewModel::askRemove(int row) {
    const LibraryTile *tile = m_tiles.tileAt(row);
    if (!tile)
        return;
    // Copied from the tile, so that a rebuild while the question is open cannot point the removal
    // at another row. A non-empty key is also what removeAsked() reports as an open question.
    m_removeKey = tile->key;
    m_removeSource = tile->sourceId;
    m_removeName = tile->item.name();
    Q_EMIT confirmChanged();
}

void WatchlistDetailViewModel::answerRemove(bool yes) {
    // Taking the key closes the question, so a repeated answer returns below. The name is left in
    // place and stays readable after the answer.
    const QString key = std::exchange(m_removeKey, QString());
    if (key.isEmpty())
        return;
    Q_EMIT confirmChanged();
    if (yes)
        runDetached(removeItem({.contentId = key, .sourceId = m_removeSource, .watchlistId = m_id}));
}

QCoro::Task<> WatchlistDetailViewModel::removeItem(WatchlistItemArgs args) {
    // The removal runs detached and may outlast the view model. After the await only locals are
    // used, and this pointer tells whether the view model still exists.
    QPointer<WatchlistDetailViewModel> self(this);
    QString failure;
    try {
        QCoro::Task<> removal = watchlistsProvider().removeItem(std::move(args));
        co_await removal;
    } catch (...) {
        // The exception ends here as text, since no caller awaits the detached task.
        failure = currentExceptionText();
    }
    if (!failure.isNull())
        reportWatchlistFailure(QStringLiteral("removeItem"), failure, !self.isNull());
}

} // namespace morvet
