/*
 * Asks the panel of each Xtream source for its account and offers the results as one list
 * provider, shared while somebody holds it. A build waits for the source list and then asks the
 * panels in turn; a failure is kept in that source's entry, so the other entries still arrive. A
 * changed source list starts a new build.
 */
#include "features/profile/profile_entries.h"

#include "core/network/http_client.h"
#include "core/state/app_scope.h"
#include "features/sources/source_providers.h"

#include <QJsonObject>

namespace morvet {

namespace {

// The profile screen's own panel client and the entries while held.
struct ProfileState {
    XtreamApi api{httpClient()};
    // The weak pointer leaves ownership with the callers: once the last one lets go, the next
    // request makes a new provider.
    std::weak_ptr<AsyncProvider<QList<ProfileEntry>>> entries;
};

ProfileState &profileState() {
    return AppScope::current().service<ProfileState>([] { return std::make_unique<ProfileState>(); });
}

// The source list the running build of the entries has taken, so that only
// a list that differs from it asks the panels again.
struct TakenList {
    bool taken = false;
    QList<IptvSourcePtr> sources;
};

QCoro::Task<QList<ProfileEntry>> buildEntries(std::shared_ptr<TakenList> taken) {
    // The same record serves each rebuild, so it is reset here; while it is false, the change
    // handler ignores the list this build is waiting for.
    taken->taken = false;
    auto waiting = sourcesProvider().future();
    const QList<IptvSourcePtr> sources = co_await waiting;
    // The list is recorded before the panels are asked, so a change that arrives during those
    // requests is compared with it and can invalidate the build.
    taken->taken = true;
    taken->sources = sources;
    QList<ProfileEntry> entries;
    entries.reserve(sources.size());
    for (const IptvSourcePtr &source : sources) {
        // Each panel is awaited before the next is asked, which keeps the entries in source order
        // but adds up the waiting times.
        auto asking = profileEntryOf(profileState().api, source);
        entries.append(co_await asking);
    }
    co_return entries;
}

} // namespace

QCoro::Task<ProfileEntry> profileEntryOf(XtreamApi &api, IptvSourcePtr source) {
    ProfileEntry entry{source, std::nullopt, std::nullopt};
    // A source of another kind returns with neither info nor error.
    const auto *panel = dynamic_cast<const XtreamSource *>(source.get());
    if (!panel)
        co_return entry;
    try {
        auto asking = api.auth(*panel);
        const QJsonObject reply = co_await asking;
        // A reply without a user_info object is sorted out first, before the refusal test and
        // readAccountInfo look at it.
        if (!reply.value(QLatin1StringView("user_info")).isObject())
            entry.error = SourceFailure{SourceFailure::Kind::NoAccount, 0, {}};
        else if (XtreamApi::refusesAccount(reply))
            entry.error = SourceFailure{SourceFailure::Kind::AccessRefused, 0, {}};
        else
            entry.info = XtreamApi::readAccountInfo(reply, panel->username());
    } catch (...) {
        entry.error = SourceFailure::of(std::current_exception());
    }
    co_return entry;
}

std::shared_ptr<AsyncProvider<QList<ProfileEntry>>> profileEntriesProvider() {
    ProfileState &state = profileState();
    if (auto held = state.entries.lock())
        return held;
    auto taken = std::make_shared<TakenList>();
    auto entries = makeProvider(new AsyncProvider<QList<ProfileEntry>>([taken] { return buildEntries(taken); }));
    SourcesNotifier &sources = sourcesProvider();
    AsyncProvider<QList<ProfileEntry>> *raw = entries.get();
    // With raw as the context object, Qt drops the connection when the provider is destroyed.
    // Capturing the shared pointer instead would make the provider keep itself alive.
    QObject::connect(&sources, &ProviderBase::changed, raw, [raw, taken, &sources] {
        const QList<IptvSourcePtr> *list = sources.state().valueOrNull();
        if (!list || !sources.state().hasData() || !taken->taken || *list == taken->sources)
            return; // still loading, or the build waits for this very list, or nothing changed
        raw->invalidate();
    });
    state.entries = entries;
    return entries;
}

} // namespace morvet
