/*
 * Turns the entries provider's state into the page's cards and its loading, error and empty
 * properties. A change of the entries, of the locale or of a source's last-updated time, and a
 * periodic tick, all end in rebuild(), which makes every row anew. When the entries change,
 * followEntries() runs first, because rowOf() reads the update times from the providers it
 * collects. A refresh runs as a detached coroutine in ProfileRefresh, which reloads the sources
 * and then invalidates the entries.
 */
#include "features/profile/profile_view_model.h"

#include "core/config/app_config.h"
#include "core/config/app_info.h"
#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "core/utils/redact.h"
#include "features/profile/account_status.h"
#include "features/sources/source_providers.h"
#include "shared/widgets/notices/error_reporter.h"

#include <QPointer>

namespace morvet {

namespace {

const Clock &clock() { return appClock(); }

Scheduler &scheduler() { return appScheduler(); }

QString kindLabel(SourceKind kind) {
    switch (kind) {
    case SourceKind::Xtream:
        return QStringLiteral("Xtream"); // verbatim
    case SourceKind::M3u:
        return QStringLiteral("M3U"); // verbatim
    case SourceKind::Direct:
        return QStringLiteral("URL"); // verbatim
    }
    return {};
}

} // namespace

// The refresh, which may end after the page has gone.
class ProfileRefresh {
public:
    // The QPointer turns null when the page is destroyed, so it is tested again after the wait and
    // before each use of the page.
    static QCoro::Task<> run(QPointer<ProfileViewModel> page) {
        try {
            auto refreshing = sourcesProvider().refreshAll();
            co_await refreshing;
            if (page) {
                // Set before the invalidation: if that signals a change at once, loading() must
                // already know that the cards stay, or rebuild() would clear them.
                page->m_keepCards = true;
                page->m_entries->invalidate();
                page->m_notice.show(morvet::tr(QStringLiteral("profile.refreshed")), PageNotice::Kind::Success,
                                    ProfileViewModel::kRefreshedMs);
            }
        } catch (...) {
            const QString error = redact(currentExceptionText());
            if (page)
                page->m_notice.show(morvet::tr(QStringLiteral("common.error")) + QStringLiteral(": ") + error,
                                    PageNotice::Kind::Error, ProfileViewModel::kErrorMs);
        }
        // Reached after success and after failure alike; a busy flag left set would make refresh()
        // return early from then on.
        if (page)
            page->setBusy(false);
    }
};

ProfileViewModel::ProfileViewModel(QObject *parent)
    : QObject(parent), m_notice(scheduler()), m_entries(profileEntriesProvider()) {
    connect(m_entries.get(), &ProviderBase::changed, this, [this] {
        // Once data has arrived the refresh is answered, so a later reload from elsewhere shows as
        // loading again. This comes before rebuild(), which reads the flag through loading().
        if (m_entries->state().hasData())
            m_keepCards = false;
        followEntries();
        rebuild();
    });
    connect(&localeProvider(), &LocaleNotifier::changed, this, [this] { rebuild(); });
    // Nothing signals that time has passed, yet the relative times, the expiry and the status chip
    // are worked out from the current time.
    m_ticker = scheduler().periodic(kTickMs, [this] { rebuild(); });
    // The provider is shared and may already hold entries, in which case no change need come to
    // fill the first cards.
    followEntries();
    rebuild();
}

ProfileViewModel::~ProfileViewModel() = default;

// A first load has no value and counts as loading. A reload over an old value counts too, unless
// refresh() started it: with m_keepCards set the result is false and the old cards stay.
bool ProfileViewModel::loading() const {
    const AsyncValue<QList<ProfileEntry>> &state = m_entries->state();
    return state.isLoading() && !(state.hasValue() && m_keepCards);
}

QString ProfileViewModel::error() const {
    const AsyncValue<QList<ProfileEntry>> &state = m_entries->state();
    // An error counts only while there is no value; a failed reload that still has older entries
    // goes on showing them.
    if (!state.hasError() || state.hasValue())
        return {};
    return morvet::tr(QStringLiteral("common.error")) + QStringLiteral(": ") + redact(state.errorMessage());
}

bool ProfileViewModel::empty() const {
    const AsyncValue<QList<ProfileEntry>> &state = m_entries->state();
    return !loading() && state.hasValue() && state.valueOrNull()->isEmpty();
}

QString ProfileViewModel::appTitle() const {
    return AppConfig::instance().appName + QLatin1Char(' ') + appInfo().version;
}

QString ProfileViewModel::buildLine() const {
    return morvet::tr(QStringLiteral("profile.build"), {{QStringLiteral("number"), appInfo().buildNumber}});
}

void ProfileViewModel::refresh() {
    if (m_busy)
        return;
    // Raised before the coroutine starts, since the coroutine lowers it at its end and may get
    // there before runDetached() returns.
    setBusy(true);
    runDetached(ProfileRefresh::run(QPointer<ProfileViewModel>(this)));
}

// Builds a new map from source id to update-time provider. A provider already in m_updated is
// reused without a second connect, so one change does not rebuild the cards twice. Without entries
// the new map is empty and all providers are let go.
void ProfileViewModel::followEntries() {
    QHash<QString, std::shared_ptr<AsyncProvider<std::optional<QDateTime>>>> updated;
    if (const QList<ProfileEntry> *entries = m_entries->state().valueOrNull()) {
        for (const ProfileEntry &entry : *entries) {
            const QString &id = entry.source->id();
            auto provider = m_updated.value(id);
            if (!provider) {
                provider = sourceLastUpdatedProvider(id);
                connect(provider.get(), &ProviderBase::changed, this, [this] { rebuild(); });
            }
            updated.insert(id, provider);
        }
    }
    // Dropping the pointer alone is not enough: another holder may keep the provider alive, and
    // its changes would still reach this page. It has to happen while m_updated still holds the
    // old providers.
    for (auto it = m_updated.cbegin(); it != m_updated.cend(); ++it) {
        if (!updated.contains(it.key()))
            disconnect(it.value().get(), nullptr, this, nullptr);
    }
    m_updated = std::move(updated);
}

// The rows stay empty while loading or without a value, which clears the cards. One time is taken
// for all rows so that they agree, and stateChanged goes out each time, since loading, error and
// empty all depend on the same state.
void ProfileViewModel::rebuild() {
    QList<ProfileCardModel::Row> rows;
    const AsyncValue<QList<ProfileEntry>> &state = m_entries->state();
    if (!loading() && state.hasValue()) {
        const QDateTime now = clock().nowLocal();
        for (const ProfileEntry &entry : *state.valueOrNull())
            rows.append(rowOf(entry, now));
    }
    m_cards.setRows(std::move(rows));
    Q_EMIT stateChanged();
}

void ProfileViewModel::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

ProfileCardModel::Row ProfileViewModel::rowOf(const ProfileEntry &entry, const QDateTime &now) const {
    ProfileCardModel::Row row;
    row.sourceId = entry.source->id();
    row.name = entry.source->name();
    row.kindLabel = kindLabel(entry.source->kind());
    if (entry.info) {
        const XtreamAccountInfo &info = *entry.info;
        row.hasAccount = true;
        const StatusChip chip = statusChip(info, now);
        row.chipText = chip.text;
        row.chipColor = chip.color;
        row.username = info.username;
        row.expiry = expiryText(info, now);
        const LocaleFormat format = LocaleFormat::current();
        // Tests whether the counts are present, not whether they are above zero. With no active
        // count and a maximum of 2 the text is made from 0 and 2; with neither, it stays empty.
        if (info.activeConnections || info.maxConnections)
            row.connections = morvet::tr(QStringLiteral("profile.connectionsValue"),
                                         {{QStringLiteral("active"), format.integer(info.activeConnections.value_or(0))},
                                          {QStringLiteral("max"), format.integer(info.maxConnections.value_or(0))}});
        row.formats = info.allowedOutputFormats.join(QStringLiteral(", "));
        row.server = redact(info.serverUrl);
        row.timezone = info.timezone;
    } else if (entry.error) {
        row.failed = true;
        row.message = morvet::tr(QStringLiteral("profile.loadError")) + QStringLiteral(": ") + entry.error->reason();
        row.detail = entry.error->detail;
    } else {
        row.message = morvet::tr(QStringLiteral("profile.noXtream"));
    }
    if (const auto provider = m_updated.value(row.sourceId)) {
        // Two things can be missing: the pointer is null while the provider has no value, and the
        // optional inside is empty when there is no update time. Either way the row's text stays
        // empty.
        if (const std::optional<QDateTime> *value = provider->state().valueOrNull(); value && *value)
            row.updated = morvet::tr(QStringLiteral("profile.lastUpdated")) + QStringLiteral(": ") +
                          relativeTime(**value, now);
    }
    return row;
}

} // namespace morvet
