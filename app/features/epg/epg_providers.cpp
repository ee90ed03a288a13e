/*
 * Makes the guide's service and notifier in the current AppScope.
 */
#include "features/epg/epg_providers.h"

#include "core/db/app_database.h"
#include "core/network/http_client.h"
#include "core/state/app_scope.h"
#include "features/sources/source_providers.h"

namespace morvet {

EpgService &epgService() {
    return AppScope::current().service<EpgService>(
        [] { return std::make_unique<EpgService>(httpClient(), database()); });
}

EpgNotifier &epgProvider() {
    return AppScope::current().service<EpgNotifier>([] {
        // Passed as a function, so the notifier looks the service up at each use; the sources
        // notifier is bound here, once.
        return std::make_unique<EpgNotifier>([]() -> EpgService & { return epgService(); },
                                             sourcesProvider());
    });
}

} // namespace morvet
