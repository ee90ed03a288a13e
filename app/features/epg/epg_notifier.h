#pragma once

#include "core/state/provider.h"
#include "features/epg/epg_snapshot.h"
#include "features/sources/iptv_source.h"

#include <QList>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace morvet {

class EpgService;
class SourcesNotifier;

// The current guide snapshot (epgProvider). A build loads the stored guide
// and shows it at once, then fetches every source's guide again without
// making anyone wait; a new source list (a source added or removed) starts
// a new build. A refresh fetches the sources one after another and swaps
// the new snapshot in whole: a source whose fetch fails, or whose reply is
// empty, keeps the programmes it had; one whose document holds no
// programme, or that has no guide address, drops out. When no fetch
// replaced anything the snapshot stays as it is.
class EpgNotifier : public AsyncProvider<EpgSnapshot> {
public:
    EpgNotifier(std::function<EpgService &()> service, SourcesNotifier &sources, QObject *parent = nullptr);

    // Fetches every source of the current list again and applies the result.
    QCoro::Task<> refreshNow();

private:
    QCoro::Task<EpgSnapshot> build();
    // Applies the refresh unless a build started meanwhile (that build
    // makes its own); a failure of the refresh as a whole is the error
    // condition, with the snapshot kept readable.
    QCoro::Task<> refreshAndApply(QList<IptvSourcePtr> sources);
    QCoro::Task<EpgSnapshot> refresh(QList<IptvSourcePtr> sources);
    EpgSnapshot current();

    std::function<EpgService &()> m_service;
    SourcesNotifier &m_sources;
    std::optional<QList<IptvSourcePtr>> m_builtFor; // the source list of the latest build
    quint64 m_builds = 0;
};

} // namespace morvet
