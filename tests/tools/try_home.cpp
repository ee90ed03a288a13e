/*
 * Brings a home folder in line with the servers of the current run. The preferences are written
 * first, then the database is opened and old server addresses in its cached rows are rewritten.
 * After that the stored sources are searched for the panel, which is either updated in place or
 * added. The steps run strictly one after another, each awaited before the next.
 */
#include "tools/try_home.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/network/http_client.h"
#include "core/platform/secret_store.h"
#include "core/prefs/user_preferences.h"
#include "features/sources/iptv_source.h"
#include "features/sources/source_repository.h"

#include <QDateTime>
#include <QUrl>

namespace morvet::trytool {

namespace {

const QString kSourceName = QStringLiteral("Try panel");

// A panel source of an earlier try run: the same user name, on the loopback.
bool isTrySource(const IptvSource &source, const QString &username) {
    const auto *xtream = dynamic_cast<const XtreamSource *>(&source);
    // The cast gives null for other kinds of source, so it is tested first. The port is left out
    // of the comparison because it can differ between runs.
    return xtream && xtream->username() == username && QUrl(xtream->url()).host() == u"127.0.0.1";
}

} // namespace

// Taking the settings by value gives the coroutine its own copy, which stays valid across every
// co_await.
QCoro::Task<TryHomeResult> seedTryHome(TryHomeSettings settings) {
    AppConfig::load();
    KeychainSecretStore secrets;
    TryHomeResult result;

    {
        UserPreferences prefs(AppPaths::userSettingsFile(), secrets);
        auto settingApi = prefs.setString(UserPreferences::kTmdbApiBase, settings.tmdbApiBase);
        co_await settingApi;
        auto settingImages = prefs.setString(UserPreferences::kTmdbImageBase, settings.tmdbImageBase);
        co_await settingImages;
        auto settingKey = prefs.setString(UserPreferences::kTmdbApiKey, settings.tmdbApiKey); // to the key store
        co_await settingKey;
    }

    AppDatabase db(AppPaths::databaseFile());
    HttpClient http;
    SourceRepository repository(db, http, secrets);

    // Rows of the previous run name its servers' ports. A new port may be an
    // old one of another server, so every old address first becomes a mark of
    // its own and only then its new address.
    const auto replaceAll = [&db](QString from, QString to) -> QCoro::Task<> {
        // The numbered parameters let one pair of values serve every replace(); a NULL column
        // stays NULL.
        auto movingChannels = db.customStatement(
            QStringLiteral("UPDATE cached_channels SET logo_url = replace(logo_url, ?1, ?2), "
                           "backdrop_url = replace(backdrop_url, ?1, ?2), stream_url = replace(stream_url, ?1, ?2)"),
            {from, to});
        co_await movingChannels;
        auto movingDetails = db.customStatement(
            QStringLiteral("UPDATE cached_details SET cover_url = replace(cover_url, ?1, ?2), "
                           "backdrop_url = replace(backdrop_url, ?1, ?2)"),
            {from, to});
        co_await movingDetails;
    };
    QList<std::pair<QString, QString>> moves;
    for (const auto &[from, to] : std::as_const(settings.moved)) {
        if (!from.isEmpty() && from != to)
            moves.append({from, to});
    }
    // With moves 5001 to 5002 and 5002 to 5003, direct replacement would carry the first server's
    // rows on to 5003. Here they wait as mark 0 while the second server's become mark 1. The
    // closing \x01 keeps mark 1 from matching inside mark 10.
    for (qsizetype i = 0; i < moves.size(); ++i) {
        auto marking = replaceAll(moves[i].first, QStringLiteral("\x01try-move-%1\x01").arg(i));
        co_await marking;
    }
    for (qsizetype i = 0; i < moves.size(); ++i) {
        auto moving = replaceAll(QStringLiteral("\x01try-move-%1\x01").arg(i), moves[i].second);
        co_await moving;
    }

    auto listing = repository.listSources();
    const QList<IptvSourcePtr> sources = co_await listing;
    bool found = false;
    for (const IptvSourcePtr &source : sources) {
        if (!isTrySource(*source, settings.username))
            continue;
        found = true;
        result.sourceId = source->id();
        // Keeps the id, name and creation time, so only the address and credentials change. The
        // loop goes on after a match; with several, the last id is reported.
        auto moving = repository.upsertSource(std::make_shared<XtreamSource>(
            source->id(), source->name(), source->createdAt(), settings.panelUrl, settings.username, settings.password));
        co_await moving;
    }
    if (!found && settings.addSource) {
        result.sourceId = IptvSource::newId();
        result.added = true;
        auto adding = repository.upsertSource(std::make_shared<XtreamSource>(
            result.sourceId, kSourceName, QDateTime::currentDateTimeUtc(), settings.panelUrl, settings.username,
            settings.password));
        co_await adding;
    }
    auto closing = db.close();
    co_await closing;
    co_return result;
}

} // namespace morvet::trytool
