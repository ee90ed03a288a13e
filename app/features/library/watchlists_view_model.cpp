/*
 * Turns the stored watchlists into cards with item counts and carries out what the user does with
 * a card. A change of the lists runs rebuild(), which fixes the set of per-list item providers and
 * fills the cards; a change of the catalogue or of one list's items only needs recount(). Deletion
 * takes two steps, askDelete() then answerDelete(), and its result comes back through the store's
 * change signal rather than by editing the cards here.
 */
#include "features/library/watchlists_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/library/library_providers.h"
#include "features/library/watchlist_detail_view_model.h"
#include "features/sources/source_providers.h"
#include "shared/widgets/notices/error_reporter.h"
#include "shared/widgets/notices/save_notice.h"

namespace morvet {

// Logs the failure in any case and shows a dialog only if the view still exists. The error must
// not be null, since it is rethrown to get its text.
void reportWatchlistFailure(const QString &operation, const std::exception_ptr &error, bool viewShown) {
    QString text;
    try {
        // currentExceptionText() takes no argument and works on the exception being handled, so
        // the stored one is thrown again to make it current.
        std::rethrow_exception(error);
    } catch (...) {
        text = currentExceptionText();
    }
    log::tagged(QStringLiteral("Watchlist"), operation + QStringLiteral(" hata: ") + text + QLatin1Char('\n'));
    if (!viewShown)
        return;
    // Any operation other than "delete" gets the title for a failed item removal.
    const QString title = operation == QLatin1String("delete") ? morvet::tr(QStringLiteral("watchlists.deleteFailed"))
                                                               : morvet::tr(QStringLiteral("watchlists.removeItemFailed"));
    ErrorReporter::instance().show(title, saveFailureText(error)); // never the store's own text
}

WatchlistsViewModel::WatchlistsViewModel(QObject *parent) : WatchlistsViewModel(libraryItemsProvider(), parent) {}

WatchlistsViewModel::WatchlistsViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue, QObject *parent)
    : QObject(parent), m_catalogue(std::move(catalogue)) {
    connect(&watchlistsProvider(), &ProviderBase::changed, this, &WatchlistsViewModel::rebuild);
    connect(m_catalogue.get(), &ProviderBase::changed, this, [this] {
        recount();
        // loading() reads the catalogue's state as well, so the view has to ask again.
        Q_EMIT stateChanged();
    });
    // Picks up lists that were already read before the signals were connected.
    rebuild();
}

WatchlistsViewModel::~WatchlistsViewModel() = default;

void WatchlistsViewModel::setRouter(Router *router) {
    if (m_router == router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

bool WatchlistsViewModel::loading() const {
    // The counts need the catalogue list too.
    const auto &state = watchlistsProvider().state();
    const auto &catalogue = m_catalogue->state();
    // An error counts as an end of loading, so a failed read doesn't leave the view waiting.
    return (!state.hasValue() && !state.hasError()) || (!catalogue.hasValue() && !catalogue.hasError());
}

QString WatchlistsViewModel::error() const {
    const auto &state = watchlistsProvider().state();
    // Reported only when there is no value: if a repeated read fails, the lists already held stay
    // on show.
    return state.hasError() && !state.hasValue() ? state.errorMessage() : QString();
}

bool WatchlistsViewModel::empty() const { return watchlistsProvider().state().hasValue() && m_cards.count() == 0; }

void WatchlistsViewModel::rebuild() {
    const QList<WatchlistInfo> *lists = watchlistsProvider().state().valueOrNull();
    QList<WatchlistInfo> shown = lists ? *lists : QList<WatchlistInfo>{};
    // Each card follows its own list's items; a list that went drops its read.
    QHash<QString, std::shared_ptr<AsyncProvider<QList<WatchlistEntry>>>> items;
    for (const WatchlistInfo &list : shown) {
        // Reuses the provider of a list that stays, which avoids a second connection and a double
        // recount. Going from lists A and B to B and C keeps B's provider, connects C's and
        // disconnects A's.
        auto provider = m_items.value(list.id);
        if (!provider) {
            provider = watchlistItemsProvider({list.id});
            connect(provider.get(), &ProviderBase::changed, this, &WatchlistsViewModel::recount);
        }
        items.insert(list.id, provider);
    }
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        // Dropping our pointer isn't enough: someone else may hold the same provider, and its
        // signals would still arrive here.
        if (!items.contains(it.key()))
            disconnect(it.value().get(), nullptr, this, nullptr);
    }
    m_items = std::move(items);
    m_cards.setLists(std::move(shown));
    // Must follow both steps above: it walks m_items and writes each count to the card with that
    // list id.
    recount();
    Q_EMIT stateChanged();
}

void WatchlistsViewModel::recount() {
    const MediaItemList *items = m_catalogue->state().valueOrNull();
    const QHash<QString, MediaItem> catalogue = items ? itemsById(*items) : QHash<QString, MediaItem>();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        const QList<WatchlistEntry> *entries = it.value()->state().valueOrNull();
        // Items not read yet count as 0; the provider's change signal brings the real number
        // later.
        m_cards.setItemCount(it.key(), entries ? int(shownWatchlistItems(*entries, catalogue).size()) : 0);
    }
}

void WatchlistsViewModel::open(int row) {
    if (const WatchlistInfo *list = m_cards.listAt(row))
        (m_router ? *m_router : appRouter())
            .pushLocationOnce(Router::location(QStringLiteral("watchlist-detail"), {{QStringLiteral("id"), list->id}}));
}

void WatchlistsViewModel::edit(int row) {
    if (const WatchlistInfo *list = m_cards.listAt(row))
        Q_EMIT editRequested(list->id);
}

void WatchlistsViewModel::askDelete(int row) {
    const WatchlistInfo *list = m_cards.listAt(row);
    if (!list)
        return;
    // Copies the id and name instead of keeping the row, because the cards may be rebuilt while
    // the question is open.
    m_deleteId = list->id;
    m_deleteName = list->name;
    Q_EMIT confirmChanged();
}

void WatchlistsViewModel::answerDelete(bool yes) {
    // Takes the id and clears it in one step, so deleteAsked turns false and a second answer finds
    // nothing to delete.
    const QString id = std::exchange(m_deleteId, QString());
    if (id.isEmpty())
        return;
    Q_EMIT confirmChanged();
    if (yes)
        runDetached(deleteList(id));
}

// After the await no member is used; self only tells whether a dialog still has a view to belong
// to.
QCoro::Task<> WatchlistsViewModel::deleteList(QString id) {
    QPointer<WatchlistsViewModel> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<> removal = watchlistsProvider().deleteList(id);
        co_await removal;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportWatchlistFailure(QStringLiteral("delete"), failure, !self.isNull());
}

} // namespace morvet
