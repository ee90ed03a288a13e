/*
 * Gathers the application's providers and scheduler for the live TV view models and reads the
 * current guide, favourites and history as plain values. A provider that is null and one that
 * holds no value yet both read as empty, so callers need no checks, but an empty result does not
 * prove that loading has ended.
 */
#include "features/live_tv/live_inputs.h"

#include "core/utils/detached.h"
#include "features/epg/epg_providers.h"
#include "features/library/library_providers.h"
#include "shared/widgets/notices/save_notice.h"

namespace morvet {

LiveSources LiveSources::app() {
    LiveSources sources;
    sources.guide = &epgProvider();
    sources.favourites = &favoritesProvider();
    sources.history = &historyProvider();
    sources.scheduler = &appScheduler();
    sources.toggleFavourite = [](const QString &sourceId, const QString &contentId) {
        runSaving(QStringLiteral("favourite"), favoritesProvider().toggle(sourceId, contentId));
    };
    return sources;
}

// The pointer leads into the provider's state, so the value is copied out rather than handed on by
// address.
EpgSnapshot LiveSources::snapshot() const {
    const EpgSnapshot *value = guide ? guide->state().valueOrNull() : nullptr;
    return value ? *value : EpgSnapshot();
}

FavoriteSet LiveSources::favouriteSet() const {
    const FavoriteSet *value = favourites ? favourites->state().valueOrNull() : nullptr;
    return value ? *value : FavoriteSet();
}

QList<HistoryEntry> LiveSources::historyList() const {
    const QList<HistoryEntry> *value = history ? history->state().valueOrNull() : nullptr;
    return value ? *value : QList<HistoryEntry>();
}

} // namespace morvet
