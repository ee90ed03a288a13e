#pragma once

#include "core/state/provider.h"
#include "features/sources/iptv_source.h"
#include "features/sources/source_loads.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace morvet {

class SourceRepository;

// The configured sources in createdAt order, with the operations that change
// them. What each operation marks for rebuilding is handed in (wired in
// source_providers.cpp).
class SourcesNotifier : public AsyncProvider<QList<IptvSourcePtr>> {
public:
    struct Invalidations {
        std::function<void()> afterAdd;                      // the library item lists
        std::function<void()> afterRemove;                   // library items, favourites, history
        std::function<void(const QString &id)> afterRefresh; // library items, last update, favourites, history
    };

    SourcesNotifier(SourceRepository &repository, Invalidations invalidations);

    // Saves the source, then loads it; a failed load is ignored (the source
    // stays listed with whatever cache it had). A failed save fails.
    QCoro::Task<> addSource(IptvSourcePtr source);
    // Drops the source from the list at once; a failed delete puts the list
    // back and fails.
    QCoro::Task<> removeSource(QString id);
    // Loads the source again; a failure is logged and passed on, with no
    // invalidation. A source deleted while it loads writes nothing and ends
    // the refresh quietly.
    QCoro::Task<> refreshSource(IptvSourcePtr source);
    // Refreshes every source in list order; one failing source does not stop
    // the others. Each source is looked up in the list again just before its
    // turn: one removed meanwhile is skipped.
    QCoro::Task<> refreshAll();

    // The loads of addSource and refreshSource as the source screens show
    // them: running, failed, a new source not yet in the list.
    SourceLoads &loads() { return m_loads; }

private:
    // The source of that id in the list held now; null when it is not there.
    IptvSourcePtr listedSource(const QString &id) const;

    SourceRepository &m_repository;
    Invalidations m_invalidations;
    SourceLoads m_loads;
};

} // namespace morvet
