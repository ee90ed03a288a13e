#pragma once

#include "features/tmdb/tmdb_endpoints.h"
#include "features/tmdb/tmdb_reader.h"
#include "features/tmdb/tmdb_records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace morvet {

class HttpClient;

// The time-outs that differ from the HTTP client's defaults.
struct TmdbTimeouts {
    int searchSendMs = 4'000;    // searchMulti
    int searchReceiveMs = 6'000;
    int verifySendMs = 8'000;    // verifyKey
    int verifyReceiveMs = 8'000;
};

// The client of the TMDB web API, version 3: searches, movie and series
// details with everything the screens show in one request, season episodes,
// people, the key check, the choice of the best search result and the
// completion of a localised detail from the English one.
//
// No operation throws: a time-out, a connection failure, a refused status, a
// reply that is not a JSON object or that the reader cannot read gives the
// operation's empty result (none, an empty list or map, NetworkError for the
// key check). Nothing is retried. The API key rides in every request address
// and so never reaches a log line (nothing here logs an address, and every
// line is redacted).
//
// The service is immutable; a new key makes a new service. Its operations
// are coroutines on the UI thread: keep the service alive (hold its shared
// pointer) until they have finished.
class TmdbService {
public:
    static constexpr int kDefaultSearchLimit = 8;

    TmdbService(HttpClient &client, QString apiKey, TmdbEndpoints endpoints = {}, TmdbTimeouts timeouts = {});

    const QString &apiKey() const { return m_apiKey; }
    // The key is not trimmed for this test.
    bool hasKey() const { return !m_apiKey.isEmpty(); }
    const TmdbEndpoints &endpoints() const { return m_endpoints; }
    const TmdbReader &reader() const { return m_reader; }

    // Movies and series for a free text ("/3/search/multi"), at most limit;
    // the query is sent as given.
    QCoro::Task<QList<TmdbSearchHit>> searchMulti(QString language, QString query,
                                                  int limit = kDefaultSearchLimit) const;
    // The detail of the best match of a title search ("/3/search/movie" with
    // "year", "/3/search/tv" with "first_air_date_year" when a year is given).
    QCoro::Task<std::optional<TmdbDetail>> lookupMovie(QString language, QString query, QString region,
                                                       std::optional<int> year) const;
    QCoro::Task<std::optional<TmdbDetail>> lookupTv(QString language, QString query, QString region,
                                                    std::optional<int> year) const;
    // A detail by id with certification, credits, images, videos, keywords,
    // recommendations, reviews and external ids ("/3/movie/<id>", "/3/tv/<id>").
    QCoro::Task<std::optional<TmdbDetail>> fetchMovie(qint64 id, QString language, QString region) const;
    QCoro::Task<std::optional<TmdbDetail>> fetchTv(qint64 id, QString language, QString region) const;
    QCoro::Task<TmdbSeasonEpisodes> getTvSeason(qint64 tvId, int seasonNumber, QString language) const;
    // The first person of a name search, with credits.
    QCoro::Task<std::optional<TmdbPerson>> lookupPerson(QString language, QString name) const;
    QCoro::Task<std::optional<TmdbPerson>> fetchPersonById(qint64 id, QString language) const;
    // Checks a key against "/3/configuration" (the service's own key plays
    // no part): 200 Ok, 401 Invalid, a blank key Empty without a request,
    // anything else NetworkError.
    QCoro::Task<TmdbVerifyResult> verifyKey(QString key) const;

    // The primary detail with each missing field (blank text, empty list,
    // none) taken from the fallback.
    static TmdbDetail mergeLocaleFallback(const TmdbDetail &primary, const TmdbDetail &fallback);

    // The id of the search result that best fits the query: among the
    // entries whose title (any of titleKeys, compared lower-cased and
    // trimmed) equals the query, the one chosen by tiebreakByYear; else the
    // first entry whose title starts with the query or begins it; else the
    // first entry. None when there is no entry or its id is not an integer.
    // Throws TmdbFormatError when a vote count or popularity it must compare
    // is not a number.
    static std::optional<qint64> pickBestMatch(const QJsonArray &results, const QString &dateKey, const QString &query,
                                               const QStringList &titleKeys, std::optional<int> year);
    // With a year: the entry whose year (the first 4 characters of its date)
    // is closest to it, the first entry winning ties (and counting as 9999
    // when it has no year; later entries without a year are passed over).
    // Without: the highest vote_count + 0.01 x popularity, the earliest of
    // equal scores. entries is not empty.
    static QJsonObject tiebreakByYear(const QList<QJsonObject> &entries, const QString &dateKey,
                                      std::optional<int> year);

private:
    using Query = QList<std::pair<QString, QString>>;
    struct Limits {
        std::optional<int> sendMs;
        std::optional<int> receiveMs;
    };

    // The reply as a JSON object; none for an empty body. Throws on every
    // failure (HttpError, TmdbFormatError when the body is not an object).
    QCoro::Task<std::optional<QJsonObject>> getObject(QString path, Query query, Limits limits = {}) const;
    QCoro::Task<std::optional<TmdbDetail>> fetchDetail(qint64 id, QString language, QString region,
                                                       bool isMovie) const;

    QPointer<HttpClient> m_client;
    QString m_apiKey;
    TmdbEndpoints m_endpoints;
    TmdbTimeouts m_timeouts;
    TmdbReader m_reader;
};

using TmdbServicePtr = std::shared_ptr<const TmdbService>;

} // namespace morvet
