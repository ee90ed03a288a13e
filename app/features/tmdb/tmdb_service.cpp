/*
 * Asks TMDB for movies, series, seasons and people, and checks API keys. A lookup by title or name
 * runs a search, settles on one id from its results and fetches the full record under that id; the
 * reader turns the JSON into records. Apart from the key check, the requests go through one GET
 * helper that throws on failure, and the coroutines calling it catch that and give their empty
 * result. They use the service's members again after waiting, so the service must outlive a
 * running request.
 */
#include "features/tmdb/tmdb_service.h"

#include "core/network/http_client.h"
#include "core/utils/log.h"
#include "shared/widgets/notices/error_reporter.h"

#include <algorithm>
#include <cstdlib>

namespace morvet {

namespace {

const QString kTag = QStringLiteral("TMDB");
const QString kTrue = QStringLiteral("true");

void tmdbLog(const QString &text) { log::tagged(kTag, text); }

// A reply value as it stands, "null" when missing.
QString shown(const QJsonValue &value) {
    const QString text = TmdbReader::text(value);
    // Only a null text stands for a missing value; an empty text in the reply is logged as empty.
    return text.isNull() ? QStringLiteral("null") : text;
}

// Used for log lines, where a missing block or one that is not a list simply counts as 0.
int listCount(const QJsonValue &value) { return value.isArray() ? int(value.toArray().size()) : 0; }

QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

// Returns a reference to one of its arguments, so both must outlive the use; the merge below
// copies the list at once.
template <class List>
const List &firstNonEmpty(const List &primary, const List &fallback) {
    return primary.isEmpty() ? fallback : primary;
}

} // namespace

// The reader is built from the stored endpoints because the parameter has already been moved from.
// This relies on m_endpoints being declared ahead of m_reader, since members are initialised in
// declaration order.
TmdbService::TmdbService(HttpClient &client, QString apiKey, TmdbEndpoints endpoints, TmdbTimeouts timeouts)
    : m_client(&client), m_apiKey(std::move(apiKey)), m_endpoints(std::move(endpoints)), m_timeouts(timeouts),
      m_reader(m_endpoints) {}

// The GET shared by the searches and fetches. It gives the reply's object, or nothing for an empty
// body, and throws when the client is gone, the request fails or the body is not a JSON object.
// Callers must await it inside a try to keep their promise of an empty result.
QCoro::Task<std::optional<QJsonObject>> TmdbService::getObject(QString path, Query query, Limits limits) const {
    QPointer<HttpClient> client = m_client;
    if (!client)
        throw AppError(QStringLiteral("The HTTP client is closed"));
    HttpRequest request;
    request.url = m_endpoints.apiUrl(path);
    request.query = std::move(query);
    request.sendTimeoutMs = limits.sendMs;
    request.receiveTimeoutMs = limits.receiveMs;
    auto getting = client->get(std::move(request));
    const HttpResponse response = co_await getting;
    // Tested ahead of the JSON check, so an empty body counts as no answer and not as an
    // unreadable one.
    if (response.body.isEmpty())
        co_return std::nullopt;
    if (!response.json || !response.json->isObject())
        throw TmdbFormatError(QStringLiteral("The TMDB reply is not a JSON object"));
    co_return response.json->toObject();
}

QCoro::Task<QList<TmdbSearchHit>> TmdbService::searchMulti(QString language, QString query, int limit) const {
    // A missing key or a blank text ends here with no request sent. Only the test trims the text;
    // the query goes out as it was given.
    if (!hasKey() || query.trimmed().isEmpty())
        co_return {};
    try {
        // Passes the time limits meant for searches, while the title lookups leave the helper's
        // default limits in place.
        auto searching = getObject(QStringLiteral("/search/multi"),
                                   {{QStringLiteral("api_key"), m_apiKey},
                                    {QStringLiteral("query"), query},
                                    {QStringLiteral("language"), language},
                                    {QStringLiteral("include_adult"), kTrue}},
                                   {m_timeouts.searchSendMs, m_timeouts.searchReceiveMs});
        const std::optional<QJsonObject> reply = co_await searching;
        if (!reply)
            co_return {};
        co_return m_reader.searchHits(*reply, limit);
    } catch (...) {
        co_return {};
    }
}

// Works in two steps: the search settles an id, then the detail is fetched under it. The second
// step stands outside the try because fetchMovie turns its own failures into an empty result.
QCoro::Task<std::optional<TmdbDetail>> TmdbService::lookupMovie(QString language, QString query, QString region,
                                                                std::optional<int> year) const {
    if (!hasKey() || query.trimmed().isEmpty())
        co_return std::nullopt;
    std::optional<qint64> id;
    try {
        Query params{{QStringLiteral("api_key"), m_apiKey}, {QStringLiteral("query"), query}};
        // A known year serves twice: here it narrows TMDB's search, and in pickBestMatch it
        // decides between several exact title matches.
        if (year)
            params.append({QStringLiteral("year"), QString::number(*year)});
        params.append({QStringLiteral("language"), language});
        params.append({QStringLiteral("include_adult"), kTrue});
        auto searching = getObject(QStringLiteral("/search/movie"), std::move(params));
        const std::optional<QJsonObject> reply = co_await searching;
        // An empty body and a reply without results both end as an empty list, thus as nothing
        // found. Results of another type throw and reach the catch below.
        const QJsonArray candidates = reply ? TmdbReader::results(*reply) : QJsonArray();
        if (candidates.isEmpty())
            co_return std::nullopt;
        // Has to stay inside the try: a tie between exact matches can make it read vote_count and
        // popularity, and a value there that is not a number throws.
        id = pickBestMatch(candidates, QStringLiteral("release_date"), query,
                           {QStringLiteral("title"), QStringLiteral("original_title")}, year);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!id)
        co_return std::nullopt;
    auto fetching = fetchMovie(*id, language, region);
    co_return co_await fetching;
}

// Follows the same two steps as lookupMovie with the series' parameter and field names, and also
// logs the candidates, the choice and the failures.
QCoro::Task<std::optional<TmdbDetail>> TmdbService::lookupTv(QString language, QString query, QString region,
                                                             std::optional<int> year) const {
    if (!hasKey() || query.trimmed().isEmpty())
        co_return std::nullopt;
    std::optional<qint64> id;
    try {
        Query params{{QStringLiteral("api_key"), m_apiKey}, {QStringLiteral("query"), query}};
        if (year)
            params.append({QStringLiteral("first_air_date_year"), QString::number(*year)});
        params.append({QStringLiteral("language"), language});
        params.append({QStringLiteral("include_adult"), kTrue});
        auto searching = getObject(QStringLiteral("/search/tv"), std::move(params));
        const std::optional<QJsonObject> reply = co_await searching;
        const QJsonArray candidates = reply ? TmdbReader::results(*reply) : QJsonArray();
        // Logged before the test for an empty list, so a search that found nothing still leaves a
        // line with results=0.
        tmdbLog(QStringLiteral("tv search q=%1 lang=%2 results=%3")
                    .arg(quoted(query), language, QString::number(candidates.size())));
        // Looks at the first five places only. An entry that is not an object is passed over but
        // uses up its place, so one such entry among the five leaves four lines.
        for (qsizetype i = 0; i < std::min<qsizetype>(5, candidates.size()); ++i) {
            if (!candidates.at(i).isObject())
                continue;
            const QJsonObject c = candidates.at(i).toObject();
            // The five texts are given to a single arg() call, which fills the places in one pass;
            // a title containing "%1" is therefore not mistaken for a place.
            tmdbLog(QStringLiteral("  - id=%1 name=%2 original=%3 first_air=%4 pop=%5")
                        .arg(shown(c.value(QLatin1StringView("id"))), quoted(shown(c.value(QLatin1StringView("name")))),
                             quoted(shown(c.value(QLatin1StringView("original_name")))),
                             shown(c.value(QLatin1StringView("first_air_date"))),
                             shown(c.value(QLatin1StringView("popularity")))));
        }
        if (candidates.isEmpty())
            co_return std::nullopt;
        id = pickBestMatch(candidates, QStringLiteral("first_air_date"), query,
                           {QStringLiteral("name"), QStringLiteral("original_name")}, year);
        tmdbLog(QStringLiteral("tv picked id=%1 for q=%2")
                    .arg(id ? QString::number(*id) : QStringLiteral("null"), quoted(query)));
    } catch (const HttpError &e) {
        // A failure that brought no response has no status to show and is logged as null.
        const QString status = e.response() ? QString::number(e.statusCode()) : QStringLiteral("null");
        tmdbLog(QStringLiteral("tv search FAILED q=%1: status=%2 type=%3")
                    .arg(quoted(query), status, HttpError::kindName(e.kind())));
        co_return std::nullopt;
    } catch (...) {
        // Takes the failures that are not an HttpError, such as an unreadable reply or a closed
        // client, and logs the exception's text.
        tmdbLog(QStringLiteral("tv search ERROR q=%1: %2").arg(quoted(query), currentExceptionText()));
        co_return std::nullopt;
    }
    if (!id)
        co_return std::nullopt;
    auto fetching = fetchTv(*id, language, region);
    co_return co_await fetching;
}

QCoro::Task<std::optional<TmdbDetail>> TmdbService::fetchMovie(qint64 id, QString language, QString region) const {
    return fetchDetail(id, std::move(language), std::move(region), true);
}

QCoro::Task<std::optional<TmdbDetail>> TmdbService::fetchTv(qint64 id, QString language, QString region) const {
    return fetchDetail(id, std::move(language), std::move(region), false);
}

// Movies and series differ here in the path, the block that holds the certification (release_dates
// or content_ratings) and the reader method. The further blocks are appended to the same reply, so
// one request brings the whole detail.
QCoro::Task<std::optional<TmdbDetail>> TmdbService::fetchDetail(qint64 id, QString language, QString region,
                                                                bool isMovie) const {
    try {
        const QString appended =
            isMovie ? QStringLiteral("release_dates,credits,images,videos,keywords,recommendations,reviews,external_ids")
                    : QStringLiteral("content_ratings,credits,images,videos,keywords,recommendations,reviews,external_ids");
        // Videos are requested in the given language and in English as well: "fr-FR" is sent as
        // "fr-FR,en".
        auto fetching = getObject((isMovie ? QStringLiteral("/movie/") : QStringLiteral("/tv/")) + QString::number(id),
                                  {{QStringLiteral("api_key"), m_apiKey},
                                   {QStringLiteral("language"), language},
                                   {QStringLiteral("append_to_response"), appended},
                                   {QStringLiteral("include_video_language"), language + QStringLiteral(",en")}});
        const std::optional<QJsonObject> reply = co_await fetching;
        if (!reply)
            co_return std::nullopt;
        // Logged before the reader runs, so the counts are on record even when the reader then
        // rejects the reply.
        if (!isMovie) {
            const QJsonObject &r = *reply;
            // toObject() gives an empty object for a missing block or one of another type, so its
            // lists are logged as 0 entries.
            const QJsonObject images = r.value(QLatin1StringView("images")).toObject();
            const QJsonValue overview = r.value(QLatin1StringView("overview"));
            const qsizetype overviewLength =
                overview.isNull() || overview.isUndefined() ? 0 : TmdbReader::text(overview).size();
            const QJsonValue videos = r.value(QLatin1StringView("videos")).toObject().value(QLatin1StringView("results"));
            tmdbLog(QStringLiteral("tv/") + QString::number(id) + QStringLiteral(" fetched lang=") + language +
                    QStringLiteral(" name=") + quoted(shown(r.value(QLatin1StringView("name")))) +
                    QStringLiteral(" original=") + quoted(shown(r.value(QLatin1StringView("original_name")))) +
                    QStringLiteral(" poster_path=") + shown(r.value(QLatin1StringView("poster_path"))) +
                    QStringLiteral(" backdrop_path=") + shown(r.value(QLatin1StringView("backdrop_path"))) +
                    QStringLiteral(" overview_len=") + QString::number(overviewLength) + QStringLiteral(" backdrops=") +
                    QString::number(listCount(images.value(QLatin1StringView("backdrops")))) +
                    QStringLiteral(" posters=") + QString::number(listCount(images.value(QLatin1StringView("posters")))) +
                    QStringLiteral(" videos=") + QString::number(listCount(videos)) + QStringLiteral(" rating=") +
                    shown(r.value(QLatin1StringView("vote_average"))));
        }
        co_return isMovie ? m_reader.movieDetail(*reply, id, language, region)
                          : m_reader.tvDetail(*reply, id, language, region);
    } catch (...) {
        co_return std::nullopt;
    }
}

// The empty map covers a missing key, a failed request, an unreadable reply and a season without
// episodes; the caller cannot tell these apart.
QCoro::Task<TmdbSeasonEpisodes> TmdbService::getTvSeason(qint64 tvId, int seasonNumber, QString language) const {
    if (!hasKey())
        co_return {};
    try {
        // Series 100 and season 2 give the path "/tv/100/season/2".
        auto fetching = getObject(QStringLiteral("/tv/%1/season/%2").arg(tvId).arg(seasonNumber),
                                  {{QStringLiteral("api_key"), m_apiKey}, {QStringLiteral("language"), language}});
        const std::optional<QJsonObject> reply = co_await fetching;
        if (!reply)
            co_return {};
        co_return m_reader.seasonEpisodes(*reply);
    } catch (...) {
        co_return {};
    }
}

// Searches by name and then fetches the person by id. Names are not compared as titles are: the
// first result is taken as it comes.
QCoro::Task<std::optional<TmdbPerson>> TmdbService::lookupPerson(QString language, QString name) const {
    if (!hasKey() || name.trimmed().isEmpty())
        co_return std::nullopt;
    std::optional<qint64> id;
    try {
        auto searching = getObject(QStringLiteral("/search/person"), {{QStringLiteral("api_key"), m_apiKey},
                                                                      {QStringLiteral("query"), name},
                                                                      {QStringLiteral("language"), language},
                                                                      {QStringLiteral("include_adult"), kTrue}});
        const std::optional<QJsonObject> reply = co_await searching;
        const QJsonArray results = reply ? TmdbReader::results(*reply) : QJsonArray();
        if (results.isEmpty())
            co_return std::nullopt;
        // A first result that is not an object, or has no integer id, leaves the id empty and the
        // lookup finds nothing; later results are not tried.
        id = TmdbReader::integer(results.first().toObject().value(QLatin1StringView("id")));
    } catch (...) {
        co_return std::nullopt;
    }
    if (!id)
        co_return std::nullopt;
    auto fetching = fetchPersonById(*id, language);
    co_return co_await fetching;
}

QCoro::Task<std::optional<TmdbPerson>> TmdbService::fetchPersonById(qint64 id, QString language) const {
    try {
        // One request brings the personal data together with the credits and images, so the reader
        // gets them in a single object.
        auto fetching = getObject(QStringLiteral("/person/") + QString::number(id),
                                  {{QStringLiteral("api_key"), m_apiKey},
                                   {QStringLiteral("language"), language},
                                   {QStringLiteral("append_to_response"), QStringLiteral("combined_credits,images")}});
        const std::optional<QJsonObject> reply = co_await fetching;
        if (!reply)
            co_return std::nullopt;
        co_return m_reader.person(*reply, id);
    } catch (...) {
        co_return std::nullopt;
    }
}

// Tests the key passed in, not the stored one, so a key can be tried before it is put to use. It
// calls the client directly because the answer lies in the status code, which getObject does not
// hand out.
QCoro::Task<TmdbVerifyResult> TmdbService::verifyKey(QString key) const {
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        co_return TmdbVerifyResult::Empty;
    try {
        QPointer<HttpClient> client = m_client;
        if (!client)
            co_return TmdbVerifyResult::NetworkError;
        HttpRequest request;
        request.url = m_endpoints.apiUrl(QStringLiteral("/configuration"));
        request.query = {{QStringLiteral("api_key"), trimmed}};
        request.sendTimeoutMs = m_timeouts.verifySendMs;
        request.receiveTimeoutMs = m_timeouts.verifyReceiveMs;
        // The body is not looked at, so it is left as text and need not be JSON. The status rule
        // lets a 401 arrive as a response; if it were thrown, the catch below would report a
        // refused key as a network error.
        request.responseType = ResponseType::PlainText;
        request.statusRule = StatusRule::Below500;
        auto getting = client->get(std::move(request));
        const HttpResponse response = co_await getting;
        if (response.statusCode == 200)
            co_return TmdbVerifyResult::Ok;
        if (response.statusCode == 401)
            co_return TmdbVerifyResult::Invalid;
        // Other statuses, such as 404 or 429, say nothing about the key and are counted with the
        // network failures.
        co_return TmdbVerifyResult::NetworkError;
    } catch (...) {
        co_return TmdbVerifyResult::NetworkError;
    }
}

// Fills the gaps of one detail from another, field by field. A list is taken whole from one side
// and never combined: one trailer in the primary hides five in the fallback. The id is the
// primary's in every case.
TmdbDetail TmdbService::mergeLocaleFallback(const TmdbDetail &primary, const TmdbDetail &fallback) {
    const auto text = [](const QString &p, const QString &f) -> const QString & { return isBlank(p) ? f : p; };
    // Differs from text() in what counts as a gap: text() also passes over an empty or blank
    // value, while this replaces only a null one, so an empty but present text of the primary is
    // kept.
    const auto none = [](const QString &p, const QString &f) -> const QString & { return p.isNull() ? f : p; };
    TmdbDetail d;
    d.id = primary.id;
    d.title = text(primary.title, fallback.title);
    d.originalTitle = none(primary.originalTitle, fallback.originalTitle);
    d.overview = text(primary.overview, fallback.overview);
    d.genres = firstNonEmpty(primary.genres, fallback.genres);
    d.certification = none(primary.certification, fallback.certification);
    // A vote average of 0 is present and therefore kept; only an absent one is replaced.
    d.voteAverage = primary.voteAverage ? primary.voteAverage : fallback.voteAverage;
    d.backdropUrl = none(primary.backdropUrl, fallback.backdropUrl);
    d.posterUrl = none(primary.posterUrl, fallback.posterUrl);
    d.releaseDate = text(primary.releaseDate, fallback.releaseDate);
    d.cast = firstNonEmpty(primary.cast, fallback.cast);
    d.directors = firstNonEmpty(primary.directors, fallback.directors);
    d.gallery = firstNonEmpty(primary.gallery, fallback.gallery);
    d.trailers = firstNonEmpty(primary.trailers, fallback.trailers);
    d.heroVideoKey = none(primary.heroVideoKey, fallback.heroVideoKey);
    d.countries = none(primary.countries, fallback.countries);
    d.keywords = firstNonEmpty(primary.keywords, fallback.keywords);
    d.recommendations = firstNonEmpty(primary.recommendations, fallback.recommendations);
    d.reviews = firstNonEmpty(primary.reviews, fallback.reviews);
    d.imdbId = none(primary.imdbId, fallback.imdbId);
    return d;
}

// Prefers an entry with a title equal to the query, then the first entry whose title begins with
// the query or the reverse, then the first entry of all. Case and outer spaces do not count. For
// "alien", the results "Aliens" and "Alien" give the second, since an exact match beats an earlier
// prefix match.
std::optional<qint64> TmdbService::pickBestMatch(const QJsonArray &results, const QString &dateKey, const QString &query,
                                                 const QStringList &titleKeys, std::optional<int> year) {
    const QString q = query.toLower().trimmed();
    QList<QJsonObject> exact;
    std::optional<QJsonObject> prefix;
    std::optional<QJsonObject> first;
    for (const QJsonValue &value : results) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        // Kept whatever its titles are, so a query that resembles no title still yields the
        // search's leading entry.
        if (!first)
            first = entry;
        QStringList titles;
        for (const QString &key : titleKeys) {
            const QString title = TmdbReader::text(entry.value(key)).toLower().trimmed();
            // Empty titles must stay out: every text starts with the empty text, so an entry
            // without a title would pass as a prefix match below.
            if (!title.isEmpty())
                titles.append(title);
        }
        if (titles.contains(q)) {
            exact.append(entry);
            continue;
        }
        // Both directions count: "dune" matches the title "dune: part two", and "dune part two"
        // matches the title "dune". Only the first such entry is kept.
        if (!prefix && std::any_of(titles.cbegin(), titles.cend(), [&q](const QString &t) {
                return t.startsWith(q) || q.startsWith(t);
            }))
            prefix = entry;
    }
    std::optional<QJsonObject> chosen;
    if (!exact.isEmpty())
        chosen = tiebreakByYear(exact, dateKey, year);
    else if (prefix)
        chosen = prefix;
    else
        chosen = first;
    if (!chosen)
        return std::nullopt;
    // If the chosen entry has no integer id the answer is empty; the next best entry is not tried.
    return TmdbReader::integer(chosen->value(QLatin1StringView("id")));
}

// Chooses between entries that match the title equally well: by votes when no year is known,
// otherwise by the nearest year. The list must not be empty; pickBestMatch calls this only with at
// least one exact match.
QJsonObject TmdbService::tiebreakByYear(const QList<QJsonObject> &entries, const QString &dateKey,
                                        std::optional<int> year) {
    // A single entry is returned before its numbers are read, so an unreadable vote_count cannot
    // spoil a clear match.
    if (entries.size() == 1)
        return entries.first();
    if (!year) {
        // Votes lead and popularity weighs a hundredth of a vote per point: 1200 votes with
        // popularity 50 score 1200.5 and beat 1200 votes with popularity 30, at 1200.3.
        const auto score = [](const QJsonObject &e) {
            return TmdbReader::number(e.value(QLatin1StringView("vote_count")), "vote_count") +
                   0.01 * TmdbReader::number(e.value(QLatin1StringView("popularity")), "popularity");
        };
        qsizetype best = 0;
        double bestScore = score(entries.first());
        for (qsizetype i = 1; i < entries.size(); ++i) {
            const double s = score(entries.at(i));
            // Strictly greater, so on equal scores the entry that came earlier in the results
            // stays.
            if (s > bestScore) {
                best = i;
                bestScore = s;
            }
        }
        return entries.at(best);
    }
    const auto yearOf = [&dateKey](const QJsonObject &e) -> std::optional<int> {
        const QString date = TmdbReader::text(e.value(dateKey));
        return TmdbReader::yearOf(date);
    };
    qsizetype best = 0;
    // An undated first entry is treated as year 9999, which puts it far from a real year: for 1999
    // the distance is 8000, so a dated entry near that year replaces it.
    qint64 bestDistance = std::llabs(qint64(yearOf(entries.first()).value_or(9999)) - *year);
    for (qsizetype i = 1; i < entries.size(); ++i) {
        const std::optional<int> y = yearOf(entries.at(i));
        // Later entries without a readable year cannot win. When no entry has one, the first stays
        // chosen.
        if (!y)
            continue;
        const qint64 distance = std::llabs(qint64(*y) - *year);
        // Equal distances keep the earlier entry: for 2001, an entry of 2000 followed by one of
        // 2002 gives the 2000 one.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return entries.at(best);
}

} // namespace morvet
