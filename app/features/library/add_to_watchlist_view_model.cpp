/*
 * Mirrors two providers into one list model: the watchlists give the rows, and the set of list ids
 * that contain the current item gives the ticks. A tick from the page is not written to the model;
 * change() sends it to the store and then reads the ticks back through followContaining(). Setting
 * contentId swaps the second provider, while sourceId only travels with a change.
 */
#include "features/library/add_to_watchlist_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/library/library_providers.h"
#include "shared/widgets/notices/save_notice.h"

#include <QPointer>

namespace morvet {

AddToWatchlistViewModel::AddToWatchlistViewModel(QObject *parent) : QObject(parent), m_notice(appScheduler()) {
    connect(&watchlistsProvider(), &ProviderBase::changed, this, &AddToWatchlistViewModel::rebuild);
    rebuild();
}

AddToWatchlistViewModel::~AddToWatchlistViewModel() = default;

void AddToWatchlistViewModel::setContentId(const QString &id) {
    if (id == m_contentId)
        return;
    m_contentId = id;
    // The old provider is shared and may outlive this switch; left connected, it would go on
    // triggering followContaining() for an item no longer displayed.
    if (m_containing)
        disconnect(m_containing.get(), nullptr, this, nullptr);
    m_containing = watchlistsContainingProvider(id);
    connect(m_containing.get(), &ProviderBase::changed, this, &AddToWatchlistViewModel::followContaining);
    Q_EMIT inputChanged();
    // The new provider may already hold its set, and without one this clears the previous item's
    // ticks.
    followContaining();
}

void AddToWatchlistViewModel::setSourceId(const QString &id) {
    if (id == m_sourceId)
        return;
    m_sourceId = id;
    Q_EMIT inputChanged();
}

bool AddToWatchlistViewModel::loading() const {
    const auto &state = watchlistsProvider().state();
    return !state.hasValue() && !state.hasError();
}

// A value outranks an error: when a reload fails but lists are still held, loading() is false,
// this is empty and the rows stay.
QString AddToWatchlistViewModel::error() const {
    const auto &state = watchlistsProvider().state();
    return state.hasError() && !state.hasValue() ? state.errorMessage() : QString();
}

bool AddToWatchlistViewModel::empty() const { return watchlistsProvider().state().hasValue() && m_lists.count() == 0; }

void AddToWatchlistViewModel::rebuild() {
    const QList<WatchlistInfo> *lists = watchlistsProvider().state().valueOrNull();
    m_lists.setLists(lists ? *lists : QList<WatchlistInfo>{});
    // Emitted after the model is filled because empty() reads its row count.
    Q_EMIT stateChanged();
}

void AddToWatchlistViewModel::followContaining() {
    const QSet<QString> *ids = m_containing ? m_containing->state().valueOrNull() : nullptr;
    m_lists.setChecked(ids ? *ids : QSet<QString>{});
}

void AddToWatchlistViewModel::setTicked(int row, bool ticked) {
    const WatchlistInfo *list = m_lists.listAt(row);
    if (!list || m_contentId.isEmpty())
        return;
    // The list goes by value: the row it came from may be replaced while the change is waiting.
    runDetached(change(*list, ticked));
}

QCoro::Task<> AddToWatchlistViewModel::change(WatchlistInfo list, bool add) {
    QPointer<AddToWatchlistViewModel> self(this);
    // Taken before the wait, so a contentId set meanwhile cannot redirect this change to another
    // item.
    const WatchlistItemArgs args{.contentId = m_contentId, .sourceId = m_sourceId, .watchlistId = list.id};
    QString failure;
    try {
        QCoro::Task<> work = add ? watchlistsProvider().addItem(args) : watchlistsProvider().removeItem(args);
        co_await work;
    } catch (...) {
        // The reason in the user's words; the store's own text is logged.
        log::app(QStringLiteral("watchlist change failed: ") + currentExceptionText());
        failure = saveFailureReasonText(std::current_exception());
    }
    if (!self)
        co_return;
    // The box shows the store's word again (a refused tick springs back).
    followContaining();
    const TrParams name{{QStringLiteral("name"), list.name}};
    // Null means success; the test is not isEmpty(), so a reason that is empty but not null still
    // counts as a failure. A failure notice gets twice the time, 2 * 2000 = 4000 ms.
    if (!failure.isNull()) {
        m_notice.show(morvet::tr(QStringLiteral("watchlists.changeFailed"),
                         {{QStringLiteral("name"), list.name}, {QStringLiteral("error"), failure}}),
                      PageNotice::Kind::Error, kNoticeMs * 2);
        co_return;
    }
    m_notice.show(morvet::tr(add ? QStringLiteral("watchlists.addedTo") : QStringLiteral("watchlists.removedFrom"), name),
                  PageNotice::Kind::Success, kNoticeMs);
}

void AddToWatchlistViewModel::requestNewList() {
    m_newList = appScheduler().singleShot(kNewListDelayMs, [this] { Q_EMIT editorWanted(); });
}

} // namespace morvet
