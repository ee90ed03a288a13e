/*
 * Joins the watch history with the catalogue into tiles, and runs deletions once they are
 * confirmed. A change of the history, the catalogue or the locale leads to rebuild(), which makes
 * the whole tile list anew; loading(), error() and empty() are worked out from the two providers
 * on each call. A deletion takes two steps: an ask method records what is meant, and
 * answerConfirm() starts the store call through run(), which handles its failure. The tiles are
 * not edited after a deletion, but follow the history provider's change signal.
 */
#include "features/library/watch_history_view_model.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "core/state/scheduler.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/library/adult_content.h"
#include "features/library/library_grid_view_model.h"
#include "features/library/library_providers.h"
#include "features/library/library_texts.h"
#include "features/sources/source_providers.h"
#include "shared/widgets/notices/error_reporter.h"
#include "shared/widgets/notices/save_notice.h"

#include <QHash>

namespace morvet {

WatchHistoryViewModel::WatchHistoryViewModel(QObject *parent)
    : WatchHistoryViewModel(libraryItemsProvider(), parent) {}

WatchHistoryViewModel::WatchHistoryViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue,
                                             QObject *parent)
    : QObject(parent), m_catalogue(std::move(catalogue)) {
    // The locale counts as a source because the tiles hold finished text: the percentage and its
    // number format are fixed when a tile is built.
    connect(m_catalogue.get(), &ProviderBase::changed, this, &WatchHistoryViewModel::rebuild);
    connect(&historyProvider(), &ProviderBase::changed, this, &WatchHistoryViewModel::rebuild);
    connect(&localeProvider(), &ProviderBase::changed, this, &WatchHistoryViewModel::rebuild);
    rebuild();
}

WatchHistoryViewModel::~WatchHistoryViewModel() = default;

void WatchHistoryViewModel::setRouter(Router *router) {
    if (m_router == router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

// Each provider must have a value or an error before loading ends. A provider that has a value and
// is refreshing does not count as loading, so the tiles stay up.
bool WatchHistoryViewModel::loading() const {
    const AsyncValue<QList<HistoryEntry>> &state = historyProvider().state();
    const AsyncValue<MediaItemList> &catalogue = m_catalogue->state();
    return (!state.hasValue() && !state.hasError()) || (!catalogue.hasValue() && !catalogue.hasError());
}

// An error counts only while its provider has no value, so a failed refresh does not hide older
// data. When both providers have failed, the history's message wins.
QString WatchHistoryViewModel::error() const {
    const AsyncValue<QList<HistoryEntry>> &state = historyProvider().state();
    if (state.hasError() && !state.hasValue())
        return state.errorMessage();
    const AsyncValue<MediaItemList> &catalogue = m_catalogue->state();
    return catalogue.hasError() && !catalogue.hasValue() ? catalogue.errorMessage() : QString();
}

// Both values are required, because the tile list is also empty while a provider is still loading
// or has failed.
bool WatchHistoryViewModel::empty() const {
    return historyProvider().state().hasValue() && m_catalogue->state().hasValue() && m_tiles.count() == 0;
}

void WatchHistoryViewModel::rebuild() {
    const QList<HistoryEntry> *history = historyProvider().state().valueOrNull();
    const MediaItemList *items = m_catalogue->state().valueOrNull();
    QHash<QString, MediaItem> byId;
    if (items) {
        byId.reserve(items->size());
        for (const MediaItem &item : *items)
            byId.insert(item.id(), item);
    }
    // Read once per rebuild, so that every caption is relative to the same moment.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(appClock().nowMs());
    QList<LibraryTile> tiles;
    for (const HistoryEntry &entry : history ? *history : QList<HistoryEntry>{}) {
        if (wholeMs(entry.duration) == 0)
            continue;
        // The entry's own identifier is tried first, then its parent's. An episode that is not in
        // the catalogue itself thus gets its series' item, while the tile's key stays the
        // episode's identifier, which a deletion needs.
        MediaItem item = byId.value(entry.contentId);
        if (item.isNull() && entry.parentId)
            item = byId.value(*entry.parentId);
        // An entry whose item (an episode's: its series) is not in the
        // catalogue now waits, kept, until a load brings it back.
        if (item.isNull() || isAdult(item))
            continue;
        LibraryTile tile;
        tile.key = entry.contentId;
        tile.item = item;
        tile.name = item.displayName();
        tile.caption = relativeTimeText(now, entry.lastWatchedAt);
        tile.progress = entry.progress();
        tile.badge = int(historyBadgeOf(entry));
        tile.episodeLabel = entry.episodeLabel.value_or(QString());
        tile.percentText = morvet::tr(QStringLiteral("history.watchedPercent"),
                              {{QStringLiteral("n"), LocaleFormat::current().integer(wholePercent(entry.progress()))}});
        tile.category = entry.categoryName ? *entry.categoryName : item.categoryName();
        tile.sourceId = entry.sourceId;
        tile.location = detailLocationOf(item); // an episode's: its series
        tiles.append(std::move(tile));
    }
    // The tiles go in before the signal, since empty() reads their count when the bindings are
    // evaluated again.
    m_tiles.setTiles(std::move(tiles));
    Q_EMIT stateChanged();
}

QString WatchHistoryViewModel::locationOf(int row) const {
    const LibraryTile *tile = m_tiles.tileAt(row);
    return tile ? tile->location : QString();
}

void WatchHistoryViewModel::open(int row) {
    const QString location = locationOf(row);
    if (location.isEmpty())
        return;
    (m_router ? *m_router : appRouter()).pushLocationOnce(location);
}

void WatchHistoryViewModel::askDelete(int row) {
    const LibraryTile *tile = m_tiles.tileAt(row);
    if (!tile)
        return;
    m_confirm = ConfirmOne;
    // Key and source are copied rather than the row number: a rebuild while the question is open
    // can move or drop rows, and the answer must still apply to the entry asked about.
    m_confirmKey = tile->key;
    m_confirmSource = tile->sourceId;
    Q_EMIT confirmChanged();
}

void WatchHistoryViewModel::askClearAll() {
    if (m_tiles.count() == 0)
        return;
    m_confirm = ConfirmAll;
    Q_EMIT confirmChanged();
}

void WatchHistoryViewModel::answerConfirm(bool yes) {
    // The question is cleared before anything else happens, so a second answer finds NoConfirm and
    // cannot start the deletion twice.
    const Confirm asked = std::exchange(m_confirm, NoConfirm);
    if (asked == NoConfirm)
        return;
    Q_EMIT confirmChanged();
    if (!yes)
        return;
    if (asked == ConfirmOne)
        runDetached(run(QStringLiteral("remove"), historyProvider().remove(m_confirmKey, m_confirmSource)));
    else
        runDetached(run(QStringLiteral("clearAll"), historyProvider().clearAll()));
}

QCoro::Task<> WatchHistoryViewModel::run(QString operation, QCoro::Task<> work) {
    // The task runs detached and the view model can be destroyed during the await, so members must
    // not be used after it unless this pointer is still set.
    QPointer<WatchHistoryViewModel> self(this);
    QString failure;
    QString shown;
    try {
        co_await work;
    } catch (...) {
        failure = currentExceptionText();
        shown = saveFailureText(std::current_exception()); // never the store's own text
    }
    // A null string means that nothing was thrown. The test is isNull() and not isEmpty(), so an
    // empty but non-null exception text still counts as a failure.
    if (failure.isNull())
        co_return;
    log::tagged(QStringLiteral("History"), operation + QStringLiteral(" hata: ") + failure + QLatin1Char('\n'));
    if (self) {
        // The title depends on the operation name, which must match the literal passed in
        // answerConfirm(); any other name gets the title for a single removal.
        const QString title = operation == QLatin1String("clearAll") ? morvet::tr(QStringLiteral("history.clearFailed"))
                                                                     : morvet::tr(QStringLiteral("history.removeFailed"));
        ErrorReporter::instance().show(title, shown);
    }
}

} // namespace morvet
