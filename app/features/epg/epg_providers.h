#pragma once

// The guide's shared state in the AppScope:
//   - epgService: the EpgService over the shared HTTP client and the
//     database;
//   - epgProvider: the current EpgSnapshot (EpgNotifier); it follows the
//     source list (sourcesProvider) and is kept for the run.
// The root view keeps the guide alive (BackgroundActivities::guideHooks):
// epgProvider is built at start-up, and every 21600 s its refreshNow()
// fetches every source again (the automatic guide refresh).

#include "features/epg/epg_notifier.h"
#include "features/epg/epg_service.h"

namespace morvet {

EpgService &epgService();
EpgNotifier &epgProvider();

} // namespace morvet
