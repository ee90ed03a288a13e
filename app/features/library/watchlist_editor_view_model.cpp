/*
 * Holds the texts of one watchlist while they are edited and writes them back through
 * watchlistsProvider(). An id starts one fill from the stored lists, at once or when the store
 * next reports a change; from then on the fields belong to the user. Saving creates a list or
 * updates the one named by the id, and m_busy bars a second save until the store call ends.
 */
#include "features/library/watchlist_editor_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/library/library_providers.h"
#include "shared/widgets/notices/save_notice.h"

#include <QPointer>

namespace morvet {

WatchlistEditorViewModel::WatchlistEditorViewModel(QObject *parent) : QObject(parent) {
    connect(&watchlistsProvider(), &ProviderBase::changed, this, &WatchlistEditorViewModel::takeStoredList);
}

WatchlistEditorViewModel::~WatchlistEditorViewModel() = default;

void WatchlistEditorViewModel::setWatchlistId(const QString &id) {
    if (id == m_id)
        return;
    m_id = id;
    // A new id allows one more fill; without this the fields would keep the former list's texts.
    m_taken = false;
    Q_EMIT watchlistIdChanged();
    takeStoredList();
}

void WatchlistEditorViewModel::takeStoredList() {
    if (m_taken || m_id.isEmpty())
        return;
    const QList<WatchlistInfo> *lists = watchlistsProvider().state().valueOrNull();
    if (!lists)
        return;
    // Set even if no list matches, so later store changes, such as the one a save causes, don't
    // overwrite what the user has typed.
    m_taken = true;
    for (const WatchlistInfo &list : *lists) {
        if (list.id == m_id) {
            setName(list.name);
            setDescription(list.description.value_or(QString()));
            break;
        }
    }
}

void WatchlistEditorViewModel::setName(const QString &name) {
    const QString cut = name.left(kMaxName);
    if (cut == m_name)
        return;
    m_name = cut;
    Q_EMIT textsChanged();
    // canSave depends on the name, so its signal goes out too; the description has no part in it.
    Q_EMIT stateChanged();
}

void WatchlistEditorViewModel::setDescription(const QString &description) {
    const QString cut = description.left(kMaxDescription);
    if (cut == m_description)
        return;
    m_description = cut;
    Q_EMIT textsChanged();
}

void WatchlistEditorViewModel::save() {
    if (!canSave())
        return;
    // QCoro tasks start at once, so m_busy is set before save() returns and a second click is
    // refused.
    runDetached(run());
}

QCoro::Task<> WatchlistEditorViewModel::run() {
    QPointer<WatchlistEditorViewModel> self(this);
    m_busy = true;
    m_failure.clear();
    Q_EMIT stateChanged();
    const QString name = m_name.trimmed();
    QString failure;
    try {
        if (m_id.isEmpty()) {
            QCoro::Task<QString> creation = watchlistsProvider().create({.description = m_description, .name = name});
            co_await creation;
        } else {
            QCoro::Task<> update =
                watchlistsProvider().updateList({.description = m_description, .id = m_id, .name = name});
            co_await update;
        }
    } catch (...) {
        // The reason in the user's words; the store's own text is logged.
        log::app(QStringLiteral("watchlist save failed: ") + currentExceptionText());
        failure = saveFailureReasonText(std::current_exception());
    }
    // The sheet may be destroyed during the await. Up to here only locals are used; members are
    // touched after this check.
    if (!self)
        co_return;
    m_busy = false;
    // Null means that nothing was thrown; an empty but non-null text would still count as a
    // failure.
    if (failure.isNull()) {
        Q_EMIT stateChanged();
        Q_EMIT closed();
        co_return;
    }
    m_failure = morvet::tr(QStringLiteral("watchlists.saveFailed"), {{QStringLiteral("error"), failure}});
    Q_EMIT stateChanged();
}

} // namespace morvet
