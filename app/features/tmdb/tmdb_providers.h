#pragma once

// The TMDB state in the AppScope, and who rebuilds whom (all wired in
// tmdb_providers.cpp):
//   - tmdbServiceProvider follows tmdbApiKeyProvider: a new key builds a new
//     service (the same service stays while the key is unchanged);
//   - every tmdbDetailProvider member builds again when the service, the
//     language or the map of manual matches changes, and on
//     invalidateTmdbDetails() (after a manual match or its removal, and when
//     the caches are cleared); each of these forgets the found details;
//   - tmdbSeasonProvider, tmdbQuerySearchProvider, tmdbPersonProvider and
//     latinizedNameProvider build again when the service or the language
//     changes.
// The families are disposed when their last holder lets go. Details that
// were found, and Latin names found through TMDB, are kept for the run in
// this layer, so a later holder gets them without a request. Identical
// detail lookups in flight share one request chain, and the searches and
// detail requests of all lookups go through one TmdbRequestMemo: the same
// request in flight is joined, and one that gave nothing is not sent again
// until one of the changes above (a manual match among them) forgets it.

#include "core/state/provider.h"
#include "features/tmdb/tmdb_lookup_args.h"
#include "features/tmdb/tmdb_overrides_notifier.h"
#include "features/tmdb/tmdb_records.h"
#include "features/tmdb/tmdb_service.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

class HttpClient;
class TmdbApiKeyNotifier;
class UserPreferences;

// The TMDB service of the current API key ("" while the key store loads or
// after it failed), on the endpoints of the user settings "tmdb_api_base"
// and "tmdb_image_base" (read once) or the public ones.
class TmdbServiceNotifier : public AsyncProvider<TmdbServicePtr> {
public:
    TmdbServiceNotifier(HttpClient &client, TmdbApiKeyNotifier &keys, UserPreferences &prefs,
                        TmdbTimeouts timeouts = {});

    // The service now: the built one (also while a new one is built), else a
    // service without a key (its verifyKey works) on the endpoints known so
    // far.
    TmdbServicePtr current();

private:
    QCoro::Task<TmdbServicePtr> build();

    HttpClient &m_client;
    TmdbApiKeyNotifier &m_keys;
    UserPreferences &m_prefs;
    TmdbTimeouts m_timeouts;
    std::optional<TmdbEndpoints> m_endpoints; // read from the settings once
    TmdbServicePtr m_keyless;
};

TmdbServiceNotifier &tmdbServiceProvider();
// The service now (see TmdbServiceNotifier::current); a caller that must
// have the stored key awaits tmdbServiceProvider().future().
TmdbServicePtr tmdbService();

// The TMDB detail of a catalogue item, or none (no key, a live channel, an
// adult title, nothing found).
using TmdbDetailProviderPtr = std::shared_ptr<AsyncProvider<std::optional<TmdbDetail>>>;
TmdbDetailProviderPtr tmdbDetailProvider(const TmdbLookupArgs &args);
// Forgets every found detail and builds every member again.
void invalidateTmdbDetails();

struct TmdbSeasonArgs {
    qint64 tvId = 0;
    int seasonNumber = 0;
    bool operator==(const TmdbSeasonArgs &) const = default;
};

// The episodes of a TMDB season in the user's language; empty without a key.
std::shared_ptr<AsyncProvider<TmdbSeasonEpisodes>> tmdbSeasonProvider(const TmdbSeasonArgs &args);
// At most 8 TMDB movies and series for a search text (trimmed; fewer than 3
// characters give an empty list without a request).
std::shared_ptr<AsyncProvider<QList<TmdbSearchHit>>> tmdbQuerySearchProvider(const QString &query);
// The TMDB person of a name, in the user's language; an empty biography is
// filled from the English person.
std::shared_ptr<AsyncProvider<std::optional<TmdbPerson>>> tmdbPersonProvider(const QString &name);
// A name not written in Latin letters replaced by the first Latin form among
// the TMDB person's other names (else its Latin name); the name itself
// otherwise.
std::shared_ptr<AsyncProvider<QString>> latinizedNameProvider(const QString &name);

// The manual matches, kept for the run.
TmdbOverridesNotifier &tmdbOverridesProvider();

} // namespace morvet
