#include "features/library/watchlists_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/library/adult_content.h"
#include "features/library/library_providers.h"
#include "features/sources/source_providers.h"
#include "shared/widgets/error_reporter.h"
#include "shared/widgets/save_notice.h"

namespace morvet {

void reportWatchlistFailure(const QString &operation, const std::exception_ptr &error, bool viewShown) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (...) {
        text = currentExceptionText();
    }
    log::tagged(QStringLiteral("Watchlist"), operation + QStringLiteral(" hata: ") + text + QLatin1Char('\n'));
    if (!viewShown)
        return;
    const QString title = operation == QLatin1String("delete") ? morvet::tr(QStringLiteral("watchlists.deleteFailed"))
                                                               : morvet::tr(QStringLiteral("watchlists.removeItemFailed"));
    ErrorReporter::instance().show(title, saveFailureText(error)); // never the store's own text
}

WatchlistsViewModel::WatchlistsViewModel(QObject *parent) : WatchlistsViewModel(libraryItemsProvider(), parent) {}

WatchlistsViewModel::WatchlistsViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue, QObject *parent)
    : QObject(parent), m_catalogue(std::move(catalogue)) {
    connect(&watchlistsProvider(), &ProviderBase::changed, this, &WatchlistsViewModel::rebuild);
    connect(m_catalogue.get(), &ProviderBase::changed, this, [this] {
        readCatalogue();
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            recount(it.key());
    });
    readCatalogue();
    rebuild();
}

void WatchlistsViewModel::readCatalogue() {
    const MediaItemList *items = m_catalogue->state().valueOrNull();
    if (!items) {
        m_shownIds.reset();
        return;
    }
    QHash<QString, bool> ids;
    ids.reserve(items->size());
    for (const MediaItem &item : *items)
        ids.insert(item.id(), isAdult(item));
    m_shownIds = std::move(ids);
}

void WatchlistsViewModel::recount(const QString &id) {
    const auto provider = m_items.value(id);
    const QList<WatchlistEntry> *entries = provider ? provider->state().valueOrNull() : nullptr;
    int n = 0;
    if (entries && !m_shownIds) {
        n = int(entries->size());
    } else if (entries) {
        // What the list's page shows: an entry whose item is missing waits,
        // kept, until a load brings the item back.
        for (const WatchlistEntry &entry : *entries) {
            const auto found = m_shownIds->constFind(entry.contentId);
            if (found != m_shownIds->cend() && !found.value())
                ++n;
        }
    }
    m_cards.setItemCount(id, n);
}

WatchlistsViewModel::~WatchlistsViewModel() = default;

void WatchlistsViewModel::setRouter(Router *router) {
    if (m_router == router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

bool WatchlistsViewModel::loading() const {
    const auto &state = watchlistsProvider().state();
    return !state.hasValue() && !state.hasError();
}

QString WatchlistsViewModel::error() const {
    const auto &state = watchlistsProvider().state();
    return state.hasError() && !state.hasValue() ? state.errorMessage() : QString();
}

bool WatchlistsViewModel::empty() const { return watchlistsProvider().state().hasValue() && m_cards.count() == 0; }

void WatchlistsViewModel::rebuild() {
    const QList<WatchlistInfo> *lists = watchlistsProvider().state().valueOrNull();
    QList<WatchlistInfo> shown = lists ? *lists : QList<WatchlistInfo>{};
    // Each card follows its own list's items; a list that went drops its read.
    QHash<QString, std::shared_ptr<AsyncProvider<QList<WatchlistEntry>>>> items;
    for (const WatchlistInfo &list : shown) {
        auto provider = m_items.value(list.id);
        if (!provider) {
            provider = watchlistItemsProvider({list.id});
            connect(provider.get(), &ProviderBase::changed, this, [this, id = list.id] { recount(id); });
        }
        items.insert(list.id, provider);
    }
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (!items.contains(it.key()))
            disconnect(it.value().get(), nullptr, this, nullptr);
    }
    m_items = std::move(items);
    m_cards.setLists(std::move(shown));
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        recount(it.key());
    Q_EMIT stateChanged();
}

void WatchlistsViewModel::open(int row) {
    if (const WatchlistInfo *list = m_cards.listAt(row))
        (m_router ? *m_router : appRouter()).pushLocationOnce(QStringLiteral("/watchlists/") + list->id);
}

void WatchlistsViewModel::edit(int row) {
    if (const WatchlistInfo *list = m_cards.listAt(row))
        Q_EMIT editRequested(list->id);
}

void WatchlistsViewModel::askDelete(int row) {
    const WatchlistInfo *list = m_cards.listAt(row);
    if (!list)
        return;
    m_deleteId = list->id;
    m_deleteName = list->name;
    Q_EMIT confirmChanged();
}

void WatchlistsViewModel::answerDelete(bool yes) {
    const QString id = std::exchange(m_deleteId, QString());
    if (id.isEmpty())
        return;
    Q_EMIT confirmChanged();
    if (yes)
        runDetached(deleteList(id));
}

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
