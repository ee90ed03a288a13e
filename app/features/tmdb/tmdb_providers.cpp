/*
 * Builds the TMDB service from the stored key and runs the lookups for details, seasons, searches
 * and people with it. An accessor fetches a member of a provider family in the shared TmdbState;
 * its build normally waits for the service and the language, then asks TMDB. Detail lookups also
 * wait for the manual matches, join a running lookup of the same arguments and keep found details.
 * A changed service or language clears both the details and the side lookups, a new match map the
 * details alone. Epoch numbers keep answers begun under old inputs out of the new caches.
 */
#include "features/tmdb/tmdb_providers.h"

#include "core/db/app_database.h"
#include "core/l10n/locale_notifier.h"
#include "core/network/http_client.h"
#include "core/prefs/user_preferences.h"
#include "core/state/app_scope.h"
#include "core/state/family.h"
#include "core/state/follow.h"
#include "core/state/scheduler.h"
#include "core/state/turn_queue.h"
#include "features/library/library_providers.h"
#include "features/tmdb/title_cleaning.h"
#include "features/tmdb/tmdb_lookup_chain.h"
#include "features/tmdb/tmdb_merge.h"

#include <QHash>
#include <QPointer>

#include <QCoroFuture>

namespace morvet {

// --- the service ------------------------------------------------------------------

TmdbServiceNotifier::TmdbServiceNotifier(HttpClient &client, TmdbApiKeyNotifier &keys, UserPreferences &prefs,
                                         TmdbTimeouts timeouts)
    : AsyncProvider<TmdbServicePtr>([this] { return build(); }), m_client(client), m_keys(keys), m_prefs(prefs),
      m_timeouts(timeouts) {
    // A new key builds a new service; the key store's own reloads do not.
    connect(&keys, &TmdbApiKeyNotifier::changed, this, [this] {
        const AsyncValue<QString> &key = m_keys.peek();
        if (key.isLoading() || generation() == 0)
            return;
        const QString now = key.hasData() ? *key.valueOrNull() : QString();
        // The service is kept when it already carries this key; a key that failed to load counts
        // as empty text, as in build().
        const AsyncValue<TmdbServicePtr> &built = peek();
        if (built.hasData() && *built.valueOrNull() && (*built.valueOrNull())->apiKey() == now)
            return;
        invalidate();
    });
}

// Waits for the key, reads the two endpoint settings unless they are already known, then reuses or
// makes the service. After each wait the guard is tested before a member is used, and a destroyed
// notifier ends the build with an error.
QCoro::Task<TmdbServicePtr> TmdbServiceNotifier::build() {
    QPointer<TmdbServiceNotifier> self(this);
    QString key;
    try {
        auto reading = m_keys.future();
        key = co_await reading;
    } catch (...) {
        // A key store that failed leaves the service without a key.
    }
    if (!self)
        throw AppError(QStringLiteral("The TMDB service was closed"));
    if (!m_endpoints) {
        std::optional<QString> apiBase;
        std::optional<QString> imageBase;
        try {
            auto readingApi = m_prefs.getString(UserPreferences::kTmdbApiBase);
            apiBase = co_await readingApi;
            if (!self)
                throw AppError(QStringLiteral("The TMDB service was closed"));
            auto readingImage = m_prefs.getString(UserPreferences::kTmdbImageBase);
            imageBase = co_await readingImage;
        } catch (...) {
            // Unreadable settings leave the public endpoints.
        }
        // Needed again although the try block tests it: an error thrown there ends in the catch
        // above, and the last wait has no test of its own.
        if (!self)
            throw AppError(QStringLiteral("The TMDB service was closed"));
        if (!m_endpoints) {
            m_endpoints = TmdbEndpoints::fromSettings(apiBase.value_or(QString()), imageBase.value_or(QString()));
            // Replaces a keyless service that current() may have made with the default endpoints
            // before the settings were read.
            m_keyless = std::make_shared<const TmdbService>(m_client, QString(), *m_endpoints, m_timeouts);
        }
    }
    // Handing back the same pointer for the same key lets the request memo, which is matched by
    // service pointer, stay in use.
    if (const TmdbServicePtr *previous = peek().valueOrNull(); previous && *previous && (*previous)->apiKey() == key)
        co_return *previous;
    co_return std::make_shared<const TmdbService>(m_client, key, *m_endpoints, m_timeouts);
}

// Answers at once, without waiting for a build: the built service, else a keyless one that is made
// once and reused.
TmdbServicePtr TmdbServiceNotifier::current() {
    if (const TmdbServicePtr *built = peek().valueOrNull(); built && *built)
        return *built;
    if (!m_keyless)
        m_keyless = std::make_shared<const TmdbService>(m_client, QString(), m_endpoints.value_or(TmdbEndpoints()),
                                                        m_timeouts);
    return m_keyless;
}

TmdbServiceNotifier &tmdbServiceProvider() {
    return AppScope::current().service<TmdbServiceNotifier>([] {
        return std::make_unique<TmdbServiceNotifier>(httpClient(), tmdbApiKeyProvider(), userPreferences());
    });
}

TmdbServicePtr tmdbService() { return tmdbServiceProvider().current(); }

TmdbOverridesNotifier &tmdbOverridesProvider() {
    return AppScope::current().service<TmdbOverridesNotifier>(
        [] { return std::make_unique<TmdbOverridesNotifier>(database(), appClock()); });
}

// --- the lookups ----------------------------------------------------------------

namespace {

const QString kEnglish = QStringLiteral("en-US");

// The co_return after the throw is never reached, but it makes this a coroutine, so the error
// travels in the returned task instead of being thrown at the call.
template <class T>
QCoro::Task<T> closedLookup() {
    throw AppError(QStringLiteral("The TMDB state was closed"));
    co_return T{};
}

// The found details of the run, the lookups in flight and the requests
// that gave nothing (the memo). All are for the current inputs (service,
// language, manual matches) only: a change of any of them starts a new
// epoch and forgets them.
struct DetailCache {
    // Shared by the lookup that runs the chain and the callers that wait for it; result must be
    // set before done finishes, since waiters read it right after.
    struct Flight {
        Completion done;
        std::optional<TmdbDetail> result;
    };

    quint64 epoch = 0;
    QHash<TmdbLookupArgs, TmdbDetail> found;
    QHash<TmdbLookupArgs, std::shared_ptr<Flight>> flights;
    TmdbRequestMemoPtr requests;

    const TmdbRequestMemoPtr &requestsOf(const TmdbServicePtr &service) {
        if (!requests || requests->service() != service)
            requests = std::make_shared<TmdbRequestMemo>(service);
        return requests;
    }

    // Running chains are not stopped. They hold their own flight and finish for their waiters, but
    // the new epoch keeps their result out of found.
    void reset() {
        ++epoch;
        found.clear();
        flights.clear();
        requests.reset();
    }
};

// The chain of args, joined when the same lookup is in flight; a found
// detail is kept.
QCoro::Task<std::optional<TmdbDetail>> sharedLookup(std::shared_ptr<DetailCache> cache, TmdbServicePtr service,
                                                    TmdbLookupArgs args, QString language, QString region,
                                                    std::optional<TmdbMatch> match) {
    if (const auto kept = cache->found.constFind(args); kept != cache->found.cend())
        co_return *kept;
    if (const std::shared_ptr<DetailCache::Flight> running = cache->flights.value(args)) {
        const QFuture<void> done = running->done.future();
        co_await done;
        // A copy: co_return moves from a value that is not const, and the
        // flight's result is handed to every waiter.
        co_return std::optional<TmdbDetail>(running->result);
    }
    const auto flight = std::make_shared<DetailCache::Flight>();
    // Registered before the chain is awaited, so a second caller with the same args joins instead
    // of starting another chain.
    cache->flights.insert(args, flight);
    const quint64 epoch = cache->epoch;
    auto chain = runTmdbLookupChain(cache->requestsOf(service), args, std::move(language), std::move(region), match);
    std::optional<TmdbDetail> result = co_await chain;
    // After a reset a newer flight may stand under the same args; comparing the pointers keeps
    // this older one from removing it.
    if (cache->flights.value(args) == flight)
        cache->flights.remove(args);
    // Only a found detail from the same epoch is kept. An empty answer is left out, so a later
    // lookup runs the chain again.
    if (result && cache->epoch == epoch)
        cache->found.insert(args, *result);
    flight->result = result;
    flight->done.finish();
    co_return result;
}

// Starts from the local person and takes the biography from the English one. The other fields
// listed here are filled from English only where the local value is missing, which means null
// text, an empty list or gender 0; text that is empty but not null therefore stays.
TmdbPerson withEnglishBiography(const TmdbPerson &local, const TmdbPerson &english) {
    const auto either = [](const QString &a, const QString &b) -> const QString & { return a.isNull() ? b : a; };
    TmdbPerson p = local;
    p.biography = english.biography;
    p.birthday = either(local.birthday, english.birthday);
    p.deathday = either(local.deathday, english.deathday);
    p.placeOfBirth = either(local.placeOfBirth, english.placeOfBirth);
    p.knownForDepartment = either(local.knownForDepartment, english.knownForDepartment);
    p.profileUrl = either(local.profileUrl, english.profileUrl);
    p.credits = local.credits.isEmpty() ? english.credits : local.credits;
    p.gender = local.gender != 0 ? local.gender : english.gender;
    p.alsoKnownAs = local.alsoKnownAs.isEmpty() ? english.alsoKnownAs : local.alsoKnownAs;
    return p;
}

// The providers of this file and their wiring, held in the AppScope.
struct TmdbState {
    TmdbState();

    // What every lookup waits for: the service and the language code ("en"
    // when the language failed to load). None when this state went away.
    struct Inputs {
        TmdbServicePtr service;
        QString code;
        bool hasKey() const { return service && service->hasKey(); }
    };
    QCoro::Task<std::optional<Inputs>> inputs();

    QCoro::Task<std::optional<TmdbDetail>> detail(TmdbLookupArgs args);
    QCoro::Task<TmdbSeasonEpisodes> season(TmdbSeasonArgs args);
    QCoro::Task<QList<TmdbSearchHit>> querySearch(QString query);
    QCoro::Task<std::optional<TmdbPerson>> person(QString name);
    QCoro::Task<QString> latinized(QString name);

    void resetDetails() {
        details->reset();
        detailFamily.invalidateAll();
    }
    void resetSideLookups() {
        // A latinized() call still waiting compares this number and then does not put its old
        // answer back into the emptied table.
        ++sideEpoch;
        latinNames.clear();
        seasons.invalidateAll();
        searches.invalidateAll();
        persons.invalidateAll();
        latinizedNames.invalidateAll();
    }

    // A family whose members run build(args) while this state lives.
    template <class Args, class T>
    Family<Args, AsyncProvider<T>> family(QCoro::Task<T> (TmdbState::*build)(Args)) {
        // Members can outlive this state, so each holds a weak token and tests it before the state
        // is used; an expired one gives the closed error.
        return Family<Args, AsyncProvider<T>>(
            [this, build, living = std::weak_ptr<const bool>(alive)](const Args &args) {
                return makeProvider(new AsyncProvider<T>([this, build, living, args] {
                    if (living.expired())
                        return closedLookup<T>();
                    return (this->*build)(args);
                }));
            },
            Lifetime::AutoDispose);
    }

    TmdbServiceNotifier &service;
    TmdbOverridesNotifier &overrides;
    LocaleNotifier &locale;
    // The token dies with the state and is what the weak pointers test. It stands above the
    // families because their initializers copy it, and members are set up in declaration order.
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
    // Shared with running lookups, which can finish on it after the state is gone.
    std::shared_ptr<DetailCache> details = std::make_shared<DetailCache>();
    QHash<QString, QString> latinNames; // Latin names found through TMDB, for the run
    quint64 sideEpoch = 0;
    Family<TmdbLookupArgs, AsyncProvider<std::optional<TmdbDetail>>> detailFamily;
    Family<TmdbSeasonArgs, AsyncProvider<TmdbSeasonEpisodes>> seasons;
    Family<QString, AsyncProvider<QList<TmdbSearchHit>>> searches;
    Family<QString, AsyncProvider<std::optional<TmdbPerson>>> persons;
    Family<QString, AsyncProvider<QString>> latinizedNames;

    QObject context; // owns the connections; declared last, so it goes first
};

TmdbState &tmdbState() { return AppScope::current().service<TmdbState>([] { return std::make_unique<TmdbState>(); }); }

TmdbState::TmdbState()
    : service(tmdbServiceProvider()), overrides(tmdbOverridesProvider()), locale(localeProvider()),
      detailFamily(family(&TmdbState::detail)), seasons(family(&TmdbState::season)),
      searches(family(&TmdbState::querySearch)), persons(family(&TmdbState::person)),
      latinizedNames(family(&TmdbState::latinized)) {
    // Every lookup awaits the first value of each input, so only later
    // changes rebuild.
    follow(service, &context, [](const TmdbServicePtr &now) { return now; }, [this](const TmdbServicePtr &) {
        resetDetails();
        resetSideLookups();
    });
    follow(
        locale, &context,
        [](const AsyncValue<LocaleState> &state) {
            return state.hasData() ? state.valueOrNull()->code : QStringLiteral("en");
        },
        [this](const QString &) {
            resetDetails();
            resetSideLookups();
        });
    // Every new map counts, also one equal to the last.
    follow(
        overrides, &context, [this](const AsyncValue<TmdbMatches> &) { return overrides.generation(); },
        [this](quint64) { resetDetails(); });
    locale.ensureBuilt();
}

// Waits for the service, then the language. A failure of either is swallowed: the service stays
// null, so hasKey() is false, and the code stays "en". An empty result means only that the state
// went away.
QCoro::Task<std::optional<TmdbState::Inputs>> TmdbState::inputs() {
    const std::weak_ptr<const bool> living = alive;
    Inputs in;
    try {
        auto waitingService = service.future();
        in.service = co_await waitingService;
    } catch (...) {
    }
    if (living.expired())
        co_return std::nullopt;
    in.code = QStringLiteral("en");
    try {
        auto waitingLocale = locale.future();
        const LocaleState state = co_await waitingLocale;
        in.code = state.code;
    } catch (...) {
    }
    if (living.expired())
        co_return std::nullopt;
    co_return in;
}

// Goes from cheap to costly: excluded kinds, a kept detail, then the inputs and matches, and last
// the shared chain. The token and the epoch are taken before the first wait, so a change during
// any later wait shows.
QCoro::Task<std::optional<TmdbDetail>> TmdbState::detail(TmdbLookupArgs args) {
    if (args.kind == MediaKind::Live || args.isAdult)
        co_return std::nullopt;
    const std::weak_ptr<const bool> living = alive;
    const std::shared_ptr<DetailCache> cache = details;
    const quint64 epoch = cache->epoch;
    if (const auto kept = cache->found.constFind(args); kept != cache->found.cend())
        co_return *kept;

    auto waitingInputs = inputs();
    const std::optional<Inputs> in = co_await waitingInputs;
    // A lookup whose inputs changed meanwhile gives way to the newer one.
    if (!in || !in->hasKey() || cache->epoch != epoch)
        co_return std::nullopt;
    std::optional<TmdbMatch> match;
    try {
        auto waitingMatches = overrides.future();
        const TmdbMatches matches = co_await waitingMatches;
        const auto found = matches.constFind(args.itemId());
        if (found != matches.cend())
            match = *found;
    } catch (...) {
        // No map: the lookup goes on without manual matches.
    }
    // A match saved during the wait raises the epoch; going on would run the lookup with the old
    // match.
    if (living.expired() || cache->epoch != epoch)
        co_return std::nullopt;
    auto looking = sharedLookup(cache, in->service, args, tmdbLanguage(in->code), tmdbRegion(in->code), match);
    co_return co_await looking;
}

QCoro::Task<TmdbSeasonEpisodes> TmdbState::season(TmdbSeasonArgs args) {
    auto waitingInputs = inputs();
    const std::optional<Inputs> in = co_await waitingInputs;
    if (!in || !in->hasKey())
        co_return {};
    // From here on only the awaited inputs are used, which hold the service, so the state may go
    // away during the fetch.
    auto fetching = in->service->getTvSeason(args.tvId, args.seasonNumber, tmdbLanguage(in->code));
    co_return co_await fetching;
}

QCoro::Task<QList<TmdbSearchHit>> TmdbState::querySearch(QString query) {
    const QString trimmed = query.trimmed();
    // Measured after trimming: " ab " has two characters left and gives an empty list without a
    // request, while "abc" is searched.
    if (trimmed.size() < 3)
        co_return {};
    auto waitingInputs = inputs();
    const std::optional<Inputs> in = co_await waitingInputs;
    if (!in || !in->hasKey())
        co_return {};
    auto searching = in->service->searchMulti(tmdbLanguage(in->code), trimmed);
    co_return co_await searching;
}

// Looks the person up in the UI language and asks for the English record, by id, only when the
// biography is null. When the English one has no biography either, the local person is returned
// unchanged.
QCoro::Task<std::optional<TmdbPerson>> TmdbState::person(QString name) {
    auto waitingInputs = inputs();
    const std::optional<Inputs> in = co_await waitingInputs;
    if (!in || !in->hasKey())
        co_return std::nullopt;
    const QString language = tmdbLanguage(in->code);
    auto looking = in->service->lookupPerson(language, name);
    const std::optional<TmdbPerson> local = co_await looking;
    if (!local || language == kEnglish || !local->biography.isNull())
        co_return local;
    auto fetchingEnglish = in->service->fetchPersonById(local->id, kEnglish);
    const std::optional<TmdbPerson> english = co_await fetchingEnglish;
    if (english && !english->biography.isNull())
        co_return withEnglishBiography(*local, *english);
    co_return local;
}

// Gives back the name itself when no Latin form is found, so callers have something to show. A
// name in another script goes through the kept table, then a lookup in the UI language, then one
// in English.
QCoro::Task<QString> TmdbState::latinized(QString name) {
    if (isLatinish(name))
        co_return name;
    if (const auto kept = latinNames.constFind(name); kept != latinNames.cend())
        co_return *kept;
    const std::weak_ptr<const bool> living = alive;
    const quint64 epoch = sideEpoch;
    auto waitingInputs = inputs();
    const std::optional<Inputs> in = co_await waitingInputs;
    if (!in || !in->hasKey())
        co_return name;
    const QString language = tmdbLanguage(in->code);
    auto looking = in->service->lookupPerson(language, name);
    std::optional<TmdbPerson> person = co_await looking;
    if (!person && language != kEnglish) {
        auto lookingEnglish = in->service->lookupPerson(kEnglish, name);
        person = co_await lookingEnglish;
    }
    if (!person)
        co_return name;
    QString latin;
    // The first Latin alias wins, ahead of the person's main name; with a Cyrillic alias followed
    // by two Latin ones, the second in the list is taken.
    for (const QString &other : person->alsoKnownAs) {
        if (isLatinish(other)) {
            latin = other;
            break;
        }
    }
    // (A blank TMDB name is no name to show.)
    if (latin.isNull() && !person->name.trimmed().isEmpty() && isLatinish(person->name))
        latin = person->name;
    if (latin.isNull())
        co_return name;
    // The token is tested first, because sideEpoch and latinNames are members; an answer from
    // before a reset is returned but not kept.
    if (!living.expired() && sideEpoch == epoch)
        latinNames.insert(name, latin);
    co_return latin;
}

} // namespace

TmdbDetailProviderPtr tmdbDetailProvider(const TmdbLookupArgs &args) { return tmdbState().detailFamily.get(args); }

// Also raises the epoch, so lookups already running do not refill the cache.
void invalidateTmdbDetails() { tmdbState().resetDetails(); }

std::shared_ptr<AsyncProvider<TmdbSeasonEpisodes>> tmdbSeasonProvider(const TmdbSeasonArgs &args) {
    return tmdbState().seasons.get(args);
}

std::shared_ptr<AsyncProvider<QList<TmdbSearchHit>>> tmdbQuerySearchProvider(const QString &query) {
    return tmdbState().searches.get(query);
}

std::shared_ptr<AsyncProvider<std::optional<TmdbPerson>>> tmdbPersonProvider(const QString &name) {
    return tmdbState().persons.get(name);
}

std::shared_ptr<AsyncProvider<QString>> latinizedNameProvider(const QString &name) {
    return tmdbState().latinizedNames.get(name);
}

} // namespace morvet
