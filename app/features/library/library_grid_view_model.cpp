/*
 * Drives two grids of library tiles, the favourites and the titles to continue, with selection and
 * removal. A change of the catalogue, the store or the locale rebuilds all tiles through
 * buildTiles, which each derived model supplies together with storeRead, removeItem and openItem.
 * Removal does not edit the tiles: it asks the store to remove one item after another, and the
 * store's change signal brings the new grid. Removing several items first passes through a
 * confirmation that is asked and answered in separate calls.
 */
#include "features/library/library_grid_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "core/state/scheduler.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/library/continue_items.h"
#include "features/library/library_providers.h"
#include "features/sources/source_providers.h"
#include "shared/player_location.h"
#include "shared/vod_kind.h"
#include "shared/widgets/notices/save_notice.h"

namespace morvet {

// Every kind except Series becomes a movie location, so a live item has to be handled before this
// call, as LibraryViewModel::openItem does.
QString detailLocationOf(const MediaItem &item) {
    return vodDetailLocation(item.kind() == MediaKind::Series ? VodKind::Series : VodKind::Movie, item.sourceId(),
                             item.streamId());
}

// The first rebuild is left to the derived constructors: while this base constructor runs, a
// virtual call cannot reach their buildTiles.
LibraryGridViewModel::LibraryGridViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue,
                                           ProviderBase &store, QObject *parent)
    : QObject(parent), m_catalogue(std::move(catalogue)), m_notice(appScheduler()) {
    connect(m_catalogue.get(), &ProviderBase::changed, this, &LibraryGridViewModel::rebuild);
    connect(&store, &ProviderBase::changed, this, &LibraryGridViewModel::rebuild);
    connect(&localeProvider(), &ProviderBase::changed, this, &LibraryGridViewModel::rebuild);
}

LibraryGridViewModel::~LibraryGridViewModel() = default;

void LibraryGridViewModel::setRouter(Router *router) {
    if (m_router == router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

Router &LibraryGridViewModel::navigation() const { return m_router ? *m_router : appRouter(); }

bool LibraryGridViewModel::loading() const {
    const AsyncValue<MediaItemList> &state = m_catalogue->state();
    // An error ends the loading state just as a value does; storeRead applies the same rule to the
    // store.
    return (!state.hasValue() && !state.hasError()) || !storeRead();
}

QString LibraryGridViewModel::error() const {
    const AsyncValue<MediaItemList> &state = m_catalogue->state();
    // An error is reported only when there is no value, so a list that is still held stays on view
    // after a failed refresh.
    return state.hasError() && !state.hasValue() ? state.errorMessage() : QString();
}

bool LibraryGridViewModel::empty() const {
    // Both the catalogue and the store must have answered, otherwise the page would call itself
    // empty while it is still loading.
    return m_catalogue->state().hasValue() && storeRead() && m_tiles.count() == 0;
}

void LibraryGridViewModel::rebuild() {
    const MediaItemList *items = m_catalogue->state().valueOrNull();
    m_tiles.setTiles(buildTiles(items ? *items : MediaItemList{}));
    // Select mode needs at least one tile. toggleSelectMode refuses to start it in an empty grid,
    // and this ends it when the last tile goes.
    if (m_selectMode && m_tiles.count() == 0)
        setSelection(false, {});
    Q_EMIT stateChanged();
}

void LibraryGridViewModel::setSelection(bool selectMode, QSet<QString> selected) {
    if (selectMode == m_selectMode && selected == m_selected)
        return;
    m_selectMode = selectMode;
    m_selected = std::move(selected);
    m_tiles.setSelected(m_selected);
    Q_EMIT selectionChanged();
}

void LibraryGridViewModel::setRemoving(bool removing) {
    if (removing == m_removing)
        return;
    m_removing = removing;
    Q_EMIT removingChanged();
}

void LibraryGridViewModel::activate(int row) {
    const LibraryTile *tile = m_tiles.tileAt(row);
    if (!tile)
        return;
    if (m_selectMode) {
        // Works on a copy because setSelection compares the new set with m_selected. Changed in
        // place, the two would be equal and neither the tiles nor the signal would follow.
        QSet<QString> selected = m_selected;
        if (!selected.remove(tile->key))
            selected.insert(tile->key);
        // Taking the last key out leaves select mode on with nothing selected.
        setSelection(true, std::move(selected));
        return;
    }
    openItem(tile->item);
}

void LibraryGridViewModel::longPress(int row) {
    const LibraryTile *tile = m_tiles.tileAt(row);
    if (!tile || m_selectMode)
        return;
    setSelection(true, {tile->key});
}

void LibraryGridViewModel::removeOne(int row) {
    const LibraryTile *tile = m_tiles.tileAt(row);
    if (!tile || m_selectMode)
        return;
    runDetached(removeInTurn({tile->item}, false));
}

void LibraryGridViewModel::toggleSelectMode() {
    if (m_selectMode)
        setSelection(false, {});
    else if (m_tiles.count() > 0)
        setSelection(true, {});
}

void LibraryGridViewModel::askRemoveAll() {
    if (m_tiles.count() == 0 || m_removing)
        return;
    m_confirm = ConfirmAll;
    Q_EMIT confirmChanged();
}

void LibraryGridViewModel::askRemoveSelected() {
    if (m_selected.isEmpty() || m_removing)
        return;
    m_confirm = ConfirmSelected;
    Q_EMIT confirmChanged();
}

void LibraryGridViewModel::answerConfirm(bool yes) {
    // The question is cleared before any signal or removal, so a second answer to it finds
    // NoConfirm and does nothing.
    const Confirm asked = std::exchange(m_confirm, NoConfirm);
    if (asked == NoConfirm)
        return;
    Q_EMIT confirmChanged();
    if (!yes)
        return;
    QList<MediaItem> items;
    // Goes through the tiles and not through the selected keys, which gives the items in grid
    // order and passes over a key whose tile has gone.
    for (const LibraryTile &tile : m_tiles.tiles()) {
        if (asked == ConfirmAll || m_selected.contains(tile.key))
            items.append(tile.item);
    }
    runDetached(removeInTurn(std::move(items), true));
}

QCoro::Task<> LibraryGridViewModel::removeInTurn(QList<MediaItem> items, bool leaveSelectMode) {
    // The model can be destroyed while a removal is awaited. The pointer then turns null, and it
    // is checked after each wait before a member is touched. The items are a parameter and live in
    // the coroutine's frame.
    QPointer<LibraryGridViewModel> self(this);
    setRemoving(true);
    for (const MediaItem &item : items) {
        QString failure;
        try {
            QCoro::Task<> removal = removeItem(item);
            co_await removal;
        } catch (...) {
            // The reason in the user's words; the store's own text is logged.
            log::app(QStringLiteral("library remove failed: ") + currentExceptionText());
            failure = saveFailureReasonText(std::current_exception());
        }
        if (!self)
            co_return;
        // A null text means success; an empty but non-null one still counts as a failure. The
        // first failure ends the run: if the third of five items fails, two are removed, two are
        // not tried, and the selection is not cleared.
        if (!failure.isNull()) {
            setRemoving(false);
            m_notice.show(morvet::tr(QStringLiteral("library.removeFailed"),
                             {{QStringLiteral("name"), item.displayName()}, {QStringLiteral("error"), failure}}),
                          PageNotice::Kind::Error, kNoticeMs);
            co_return;
        }
    }
    setRemoving(false);
    if (leaveSelectMode)
        setSelection(false, {});
}

// Favourites.

LibraryViewModel::LibraryViewModel(QObject *parent) : LibraryViewModel(libraryItemsProvider(), parent) {}

LibraryViewModel::LibraryViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue, QObject *parent)
    : LibraryGridViewModel(std::move(catalogue), favoritesProvider(), parent) {
    rebuild();
}

// The tiles follow the catalogue's order, not the order in which favourites were added, and a
// favourite missing from the catalogue gets no tile.
QList<LibraryTile> LibraryViewModel::buildTiles(const MediaItemList &catalogue) const {
    QList<LibraryTile> tiles;
    const FavoriteSet *favourites = favoritesProvider().state().valueOrNull();
    if (!favourites || favourites->isEmpty())
        return tiles;
    for (const MediaItem &item : catalogue) {
        if (!favourites->contains(item.id()))
            continue;
        LibraryTile tile;
        tile.key = item.id();
        tile.item = item;
        tile.name = item.displayName();
        tile.caption = item.categoryName();
        tiles.append(std::move(tile));
    }
    return tiles;
}

bool LibraryViewModel::storeRead() const {
    const AsyncValue<FavoriteSet> &state = favoritesProvider().state();
    return state.hasValue() || state.hasError();
}

QCoro::Task<> LibraryViewModel::removeItem(MediaItem item) {
    // A toggle takes an item out only while the set holds it; the tiles are built from that same
    // set.
    return favoritesProvider().toggle(item.sourceId(), item.id());
}

void LibraryViewModel::openItem(const MediaItem &item) {
    if (item.kind() == MediaKind::Live) {
        openPlayer(navigation(), PlayerLocation::live(item));
        return;
    }
    navigation().pushLocationOnce(detailLocationOf(item));
}

// Continue watching.

ContinueWatchingViewModel::ContinueWatchingViewModel(QObject *parent)
    : ContinueWatchingViewModel(libraryItemsProvider(), parent) {}

ContinueWatchingViewModel::ContinueWatchingViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue,
                                                     QObject *parent)
    : LibraryGridViewModel(std::move(catalogue), historyProvider(), parent) {
    rebuild();
}

QList<LibraryTile> ContinueWatchingViewModel::buildTiles(const MediaItemList &catalogue) const {
    const QList<HistoryEntry> *history = historyProvider().state().valueOrNull();
    QList<LibraryTile> tiles;
    if (!history)
        return tiles;
    // The tiles keep the order of the history, newest first. The item is the movie or series,
    // while the progress belongs to the entry: minute 30 of 120 gives 0.25.
    for (const ContinueEntry &entry : resolveContinueItems(catalogue, *history)) {
        LibraryTile tile;
        tile.key = entry.item.id();
        tile.item = entry.item;
        tile.name = entry.item.displayName();
        tile.progress = entry.entry.progress();
        tiles.append(std::move(tile));
    }
    return tiles;
}

bool ContinueWatchingViewModel::storeRead() const {
    const AsyncValue<QList<HistoryEntry>> &state = historyProvider().state();
    return state.hasValue() || state.hasError();
}

QCoro::Task<> ContinueWatchingViewModel::removeItem(MediaItem item) {
    // A series tile shows one episode's progress, but the removal covers the entries of all its
    // episodes. If only the shown one went, an older unfinished episode would bring the tile back.
    return historyProvider().removeForContent(item.id(), item.sourceId());
}

void ContinueWatchingViewModel::openItem(const MediaItem &item) {
    if (item.kind() == MediaKind::Series)
        navigation().pushLocationOnce(detailLocationOf(item));
    else
        navigation().pushLocation(detailLocationOf(item));
}

} // namespace morvet
