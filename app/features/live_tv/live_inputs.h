#pragma once

#include "core/state/provider.h"
#include "core/state/scheduler.h"
#include "features/epg/epg_snapshot.h"
#include "features/library/favorite_set.h"
#include "features/library/history_entry.h"
#include "features/sources/media_item.h"

#include <QList>
#include <QObject>

#include <functional>

namespace morvet {

// What the live views follow besides their channel list: the guide snapshot,
// the favourites and the watch history (an empty set, list or snapshot while
// one has no value yet), the timers' scheduler and the favourite toggle.
// The application's stores by default; tests hand in their own providers.
struct LiveSources {
    AsyncProvider<EpgSnapshot> *guide = nullptr;
    AsyncProvider<FavoriteSet> *favourites = nullptr;
    AsyncProvider<QList<HistoryEntry>> *history = nullptr;
    Scheduler *scheduler = nullptr;
    // Toggles a favourite (source identifier, content identifier); the
    // result is not awaited.
    std::function<void(const QString &, const QString &)> toggleFavourite;

    // epgProvider(), favoritesProvider(), historyProvider(), appScheduler()
    // and FavoritesNotifier::toggle.
    static LiveSources app();

    EpgSnapshot snapshot() const;
    FavoriteSet favouriteSet() const;
    QList<HistoryEntry> historyList() const;
};

} // namespace morvet
