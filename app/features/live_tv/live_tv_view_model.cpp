/*
 * Presents an asynchronous list of live channels as properties a page can bind to. A change of the
 * provider runs follow(), which hands a present list to the model before it signals. Loading,
 * error and empty are worked out from the provider's state at each read, so no copy here can go
 * stale. The tab is separate state with its own signal.
 */
#include "features/live_tv/live_tv_view_model.h"

#include "features/sources/source_providers.h"

#include <QStringList>

namespace morvet {

LiveTvViewModel::LiveTvViewModel(QObject *parent)
    : LiveTvViewModel(libraryItemsProvider(LibraryItemsArgs{MediaKind::Live}), parent) {}

LiveTvViewModel::LiveTvViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> live, QObject *parent)
    : QObject(parent), m_live(std::move(live)) {
    connect(m_live.get(), &ProviderBase::changed, this, &LiveTvViewModel::follow);
    // The connection reports only later changes, so the state already there is taken now.
    follow();
}

LiveTvViewModel::~LiveTvViewModel() = default;

void LiveTvViewModel::follow() {
    if (const MediaItemList *items = m_live->state().valueOrNull())
        m_channels.setItems(*items); // nothing happens when it is the list shown
    Q_EMIT stateChanged();
}

bool LiveTvViewModel::loading() const { return !m_live->state().hasValue() && !m_live->state().hasError(); }

QString LiveTvViewModel::error() const {
    const AsyncValue<MediaItemList> &state = m_live->state();
    // A list at hand hides the error.
    return state.hasError() && !state.hasValue() ? state.errorMessage() : QString();
}

bool LiveTvViewModel::empty() const {
    const MediaItemList *items = m_live->state().valueOrNull();
    return items && items->isEmpty();
}

void LiveTvViewModel::selectTab(const QString &tab) {
    static const QStringList tabs{QStringLiteral("discover"), QStringLiteral("channels"), QStringLiteral("schedule")};
    if (tab == m_tab || !tabs.contains(tab))
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
}

} // namespace morvet
