/*
 * Works out what the detail pages show and where their tags lead: the release year, header
 * picture, gallery, history entry and tag locations. For adult items the picture and the gallery
 * leave out addresses that match the TMDB hosts, which the caller gets from tmdbImageHosts and
 * passes in.
 */
#include "shared/detail_format.h"

#include "core/l10n/locale_format.h"
#include "shared/vod_kind.h"

#include "features/tmdb/tmdb_endpoints.h"
#include "features/tmdb/tmdb_providers.h"

#include <QUrl>

namespace morvet {

std::optional<int> yearFromDate(const QString &text) {
    if (text.size() < 4)
        return std::nullopt;
    const QStringView head = QStringView(text).left(4);
    // Checked by hand because a number conversion would also accept a sign, as in "+202".
    // "2024-05-01" gives 2024, "May 2024" gives none.
    for (QChar c : head) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int year = head.toInt();
    if (year < 1800 || year > 2100)
        return std::nullopt;
    return year;
}

QStringList tmdbImageHosts() {
    QStringList hosts{QUrl(TmdbEndpoints::kDefaultImageBase).host().toLower()};
    const TmdbServicePtr service = tmdbService();
    if (service) {
        const QString base = service->endpoints().imageBase.toLower();
        // A configured base equal to the default, apart from case, is not listed twice.
        if (hasText(base) && base != TmdbEndpoints::kDefaultImageBase.toLower())
            hosts.append(base);
    }
    return hosts;
}

bool isOnHosts(const QString &address, const QStringList &hosts) {
    // Only the address is lowered here, so the hosts must already be in lower case.
    const QString lower = address.toLower();
    for (const QString &host : hosts) {
        // An empty host is skipped because every text contains the empty text, which would make
        // every address match.
        if (!host.isEmpty() && lower.contains(host))
            return true;
    }
    return false;
}

QString detailPicture(const std::optional<MediaDetail> &merged, const MediaItem &item, bool adult,
                      const QStringList &tmdbHosts) {
    const QString candidates[] = {merged ? merged->backdropUrl : QString(), merged ? merged->coverUrl : QString(),
                                  item.backdropUrl(), item.logoUrl()};
    for (const QString &candidate : candidates) {
        // An adult item whose backdrop matches a TMDB host falls through to the next candidate
        // instead of ending with no picture.
        if (hasText(candidate) && !(adult && isOnHosts(candidate, tmdbHosts)))
            return candidate;
    }
    return {};
}

QStringList detailGallery(const std::optional<MediaDetail> &merged, bool adult, const QStringList &tmdbHosts) {
    if (!merged)
        return {};
    if (!adult)
        return merged->backdrops;
    QStringList kept;
    for (const QString &address : merged->backdrops) {
        if (!isOnHosts(address, tmdbHosts))
            kept.append(address);
    }
    return kept;
}

std::optional<HistoryEntry> historyEntryFor(const QList<HistoryEntry> &history, const QString &contentId,
                                            const QString &sourceId) {
    // The first match is the newest only because the list comes newest first.
    for (const HistoryEntry &entry : history) {
        if (entry.contentId == contentId && entry.sourceId == sourceId)
            return entry;
    }
    return std::nullopt;
}

QString tagLocation(const QString &kind, const QString &tag, const QString &itemId) {
    // A person's page takes just the name, so the item id is unused for cast.
    if (kind == QLatin1String("cast"))
        return Router::location(QStringLiteral("person-detail"), {{QStringLiteral("name"), tag}});
    QList<std::pair<QString, QString>> query;
    if (!itemId.isEmpty())
        query.append({QStringLiteral("exclude"), itemId});
    return Router::location(QStringLiteral("tag-browse"), {{QStringLiteral("tagType"), kind}, {QStringLiteral("tag"), tag}},
                            query);
}

QString oneDecimal(double value) { return LocaleFormat::current().decimal(value, 1); }

} // namespace morvet
