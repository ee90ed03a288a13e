/*
 * Builds TMDB addresses from base addresses that the settings may replace. Each configured base is
 * trimmed, checked and freed of trailing slashes before it takes the place of a default; the video
 * image base has no setting here.
 */
#include "features/tmdb/tmdb_endpoints.h"

#include "core/utils/log.h"

namespace morvet {

namespace {

QString withoutTrailingSlashes(QString address) {
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

// The key serves only the log line. The slashes go because the builders append parts that start
// with "/", and a kept one would double it.
QString configured(const QString &key, const QString &value, const QString &fallback) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return fallback;
    if (!TmdbEndpoints::isAcceptedBase(trimmed)) {
        log::tagged(QStringLiteral("TMDB"), QStringLiteral("ignored %1 \"%2\": only https, or http on 127.0.0.1")
                                                .arg(key, trimmed));
        return fallback;
    }
    return withoutTrailingSlashes(trimmed);
}

} // namespace

QUrl TmdbEndpoints::apiUrl(const QString &path) const { return QUrl(apiBase + QStringLiteral("/3") + path); }

QString TmdbEndpoints::imageUrl(const QString &size, const QString &path) const {
    return imageBase + QStringLiteral("/t/p/") + size + path;
}

// The http exception compares the host literally, so "localhost" is refused. A port or a path is
// allowed in either scheme.
bool TmdbEndpoints::isAcceptedBase(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}

TmdbEndpoints TmdbEndpoints::fromSettings(const QString &apiBase, const QString &imageBase) {
    TmdbEndpoints endpoints;
    endpoints.apiBase = configured(QStringLiteral("tmdb_api_base"), apiBase, endpoints.apiBase);
    endpoints.imageBase = configured(QStringLiteral("tmdb_image_base"), imageBase, endpoints.imageBase);
    return endpoints;
}

} // namespace morvet
