/*
 * Turns parsed TMDB JSON replies into the app's records without sending a request itself. The
 * methods for whole replies (detail, season, search, person) hand each block to a smaller reader,
 * and all of them get their values through text(), integer(), number() and the helpers below.
 * Faults have two grades: some wrong types throw TmdbFormatError and end the reading of the whole
 * reply, while others count as missing and cost one field or one list entry. A null QString stands
 * for "none", so the difference between null and empty matters here. The endpoints are the state
 * that the readers use, needed to build image addresses.
 */
#include "features/tmdb/tmdb_reader.h"

#include "features/sources/country_names.h"

#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>

namespace morvet {

namespace {

const QLatin1StringView kName("name");

// QJsonObject::value gives Undefined for a key that is not there and Null for an explicit null;
// both mean that TMDB has no value.
bool isAbsent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

// Marked noreturn so that the readers that return a value can end with this call and need no dummy
// return after it.
[[noreturn]] void unreadable(const QString &what) {
    throw TmdbFormatError(QStringLiteral("TMDB reply not readable: %1").arg(what));
}

// A list that must be a list: empty when missing or null.
QJsonArray listOf(const QJsonObject &o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (v.isArray())
        return v.toArray();
    // An empty object passed in by a caller also lands here, as its keys are all undefined; so a
    // missing block reads as an empty list.
    if (isAbsent(v))
        return {};
    unreadable(QStringLiteral("\"%1\" is not a list").arg(key));
}

// A block whose wrong type counts as missing.
QJsonObject objectOrNone(const QJsonValue &v) { return v.isObject() ? v.toObject() : QJsonObject(); }
// Used for the countries and keywords, where a wrong type costs that one field; listOf would throw
// and lose the whole reply.
QJsonArray listOrNone(const QJsonValue &v) { return v.isArray() ? v.toArray() : QJsonArray(); }

// Null when the value is missing, or its text is empty or white space.
QString noneWhenBlank(const QJsonValue &v) {
    // The text comes back untrimmed: " Alien" keeps its space, and the trimming serves the test
    // alone.
    QString t = TmdbReader::text(v);
    return t.trimmed().isEmpty() ? QString() : t;
}

// A vote average or a review rating: any JSON number, or a number written
// as text; none when missing.
std::optional<double> lenientReal(const QJsonValue &v, const char *what) {
    if (v.isDouble())
        return v.toDouble();
    if (isAbsent(v))
        return std::nullopt;
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    unreadable(QStringLiteral("\"%1\" is not a number").arg(QLatin1StringView(what)));
}

// Names A, B, C and D give "A, B, C"; an empty list gives null, which callers can tell from a
// text.
QString joinFirstThree(const QStringList &names) {
    return names.isEmpty() ? QString() : names.mid(0, 3).join(QStringLiteral(", "));
}

// The lower rank sorts first. Being official counts for trailers alone, and a type that is empty
// or not known here ranks last with 5.
int videoRank(const TmdbVideo &video) {
    const QString type = video.type.toLower();
    if (type == u"trailer")
        return video.official ? 0 : 1;
    if (type == u"teaser")
        return 2;
    if (type == u"clip")
        return 3;
    if (type == u"featurette")
        return 4;
    return 5;
}

// Countries in order of preference: "de" gives DE, US, GB. For "us" the US comes up twice, which
// merely repeats a search that found nothing.
QStringList certificationCountries(const QString &region) {
    return {region.toUpper(), QStringLiteral("US"), QStringLiteral("GB")};
}

} // namespace

TmdbReader::TmdbReader(TmdbEndpoints endpoints) : m_endpoints(std::move(endpoints)) {}

// --- small readers -------------------------------------------------------------

QString TmdbReader::text(const QJsonValue &v) {
    // Gives any JSON value as text and does not throw, so a field of an unexpected type still
    // yields something. Null is returned for a missing or null value; an empty JSON string stays
    // empty.
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers are printed as integers, so 1e15 gives all its digits instead of an
        // exponent. The limit lies just below 2^53, up to which a double holds each integer
        // exactly, so the cast loses nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        // The shortest digits that read back as the same double: 7.25 gives "7.25", without a tail
        // of rounding digits.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

// Accepts 603 and 603.0; 603.5, the text "603" and a missing value give none. The size is checked
// before the cast, since converting a double that does not fit qint64 is undefined.
std::optional<qint64> TmdbReader::integer(const QJsonValue &v) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

// A missing value counts as 0, which puts it behind the positive ones in the descending sorts that
// use this. A number written as text throws here, whereas lenientReal accepts it.
double TmdbReader::number(const QJsonValue &v, const char *what) {
    if (v.isDouble())
        return v.toDouble();
    if (isAbsent(v))
        return 0;
    unreadable(QStringLiteral("\"%1\" is not a number").arg(QLatin1StringView(what)));
}

// Reads the first four characters: "1999-03-31" gives 1999, while an empty or shorter text gives
// none.
std::optional<int> TmdbReader::yearOf(const QString &date) {
    if (date.size() < 4)
        return std::nullopt;
    bool ok = false;
    const int year = date.left(4).toInt(&ok);
    return ok ? std::optional<int>(year) : std::nullopt;
}

QJsonArray TmdbReader::results(const QJsonObject &reply) { return listOf(reply, QLatin1StringView("results")); }

// Returns null, not a bare base address, when there is no path; gallery() relies on that to skip
// an entry.
QString TmdbReader::image(const QJsonValue &path, const QString &size) const {
    const QString p = text(path);
    return p.isEmpty() ? QString() : m_endpoints.imageUrl(size, p);
}

// --- blocks --------------------------------------------------------------------

QStringList TmdbReader::topCast(const QJsonValue &credits) {
    QStringList names;
    for (const QJsonValue &entry : listOf(credits.toObject(), QLatin1StringView("cast"))) {
        // The limit counts names taken, not entries read, so an entry without a name does not use
        // up a place. The order of the reply is kept.
        if (names.size() == kCastLimit)
            break;
        const QString name = text(entry.toObject().value(kName));
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QStringList TmdbReader::directors(const QJsonValue &credits) {
    QStringList names;
    for (const QJsonValue &entry : listOf(credits.toObject(), QLatin1StringView("crew"))) {
        const QJsonObject person = entry.toObject();
        // Compares type and exact text, so "Assistant Director" does not match. There is no limit
        // on the number of directors.
        if (person.value(QLatin1StringView("job")) != QJsonValue(QStringLiteral("Director")))
            continue;
        const QString name = text(person.value(kName));
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QStringList TmdbReader::gallery(const QJsonValue &images) const {
    const QJsonObject block = objectOrNone(images);
    const QJsonArray backdrops = listOf(block, QLatin1StringView("backdrops"));
    const QJsonArray posters = listOf(block, QLatin1StringView("posters"));
    // Backdrops and posters are never mixed: posters are used when the list of backdrops is empty,
    // and the size below goes with the kind chosen.
    const bool useBackdrops = !backdrops.isEmpty();
    const QJsonArray &candidates = useBackdrops ? backdrops : posters;
    const QString size = useBackdrops ? QStringLiteral("w780") : QStringLiteral("w500");

    struct Candidate {
        double vote;
        QJsonValue path;
    };
    std::vector<Candidate> sorted;
    sorted.reserve(size_t(candidates.size()));
    for (const QJsonValue &entry : candidates) {
        const QJsonObject o = entry.toObject();
        sorted.push_back({number(o.value(QLatin1StringView("vote_average")), "vote_average"),
                          o.value(QLatin1StringView("file_path"))});
    }
    // Highest vote first. The sort is stable, so images with equal votes stay in TMDB's order and
    // the gallery is the same for the same reply.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Candidate &a, const Candidate &b) { return a.vote > b.vote; });
    QStringList out;
    for (const Candidate &c : sorted) {
        // The limit is applied after the sort, so the best voted images are kept, and an image
        // without a path does not count towards it.
        if (out.size() == kGalleryLimit)
            break;
        const QString address = image(c.path, size);
        if (!address.isNull())
            out.append(address);
    }
    return out;
}

QList<TmdbVideo> TmdbReader::trailers(const QJsonValue &videos) const {
    QList<TmdbVideo> out;
    for (const QJsonValue &entry : listOf(objectOrNone(videos), QLatin1StringView("results"))) {
        const QJsonObject o = entry.toObject();
        // A key is meaningful for its own site alone; the records made here carry a key and a
        // thumbnail host but no site, so entries of other sites must be dropped.
        if (text(o.value(QLatin1StringView("site"))).toLower() != u"youtube")
            continue;
        TmdbVideo video;
        video.key = text(o.value(QLatin1StringView("key")));
        if (video.key.isEmpty())
            continue;
        video.type = text(o.value(QLatin1StringView("type")));
        // Turns null into empty, so that type, and the name that may fall back to it below, are
        // never null.
        if (video.type.isNull())
            video.type = QStringLiteral("");
        const QString name = text(o.value(kName));
        video.name = name.trimmed().isEmpty() ? video.type : name;
        // Just the JSON value true counts; a missing flag or the text "true" makes the video
        // unofficial and moves a trailer from rank 0 to 1.
        video.official = o.value(QLatin1StringView("official")) == QJsonValue(true);
        video.thumbnailHost = m_endpoints.videoImageBase;
        out.append(std::move(video));
    }
    // A clip, an unofficial trailer, a teaser and an official trailer come out as official
    // trailer, unofficial trailer, teaser, clip. Videos of equal rank keep the order of the reply.
    std::stable_sort(out.begin(), out.end(),
                     [](const TmdbVideo &a, const TmdbVideo &b) { return videoRank(a) < videoRank(b); });
    return out;
}

// Prefers a teaser to a trailer, so the result can differ from the first video of the ranked list:
// an official trailer followed by a teaser gives the teaser's key.
QString TmdbReader::pickHeroVideo(const QList<TmdbVideo> &ranked) {
    if (ranked.isEmpty())
        return QString();
    // The pointer refers into the caller's list; each use copies the key out before returning, so
    // none outlives the list.
    const auto first = [&ranked](auto test) -> const TmdbVideo * {
        for (const TmdbVideo &v : ranked) {
            if (test(v))
                return &v;
        }
        return nullptr;
    };
    const auto typeIs = [](const TmdbVideo &v, QStringView type) { return v.type.toLower() == type; };
    if (const TmdbVideo *v = first([&](const TmdbVideo &x) { return typeIs(x, u"teaser"); }))
        return v->key;
    // Tested apart from the plain trailer below, so an official one wins even if the list passed
    // in is not ranked.
    if (const TmdbVideo *v = first([&](const TmdbVideo &x) { return x.official && typeIs(x, u"trailer"); }))
        return v->key;
    if (const TmdbVideo *v = first([&](const TmdbVideo &x) { return typeIs(x, u"trailer"); }))
        return v->key;
    // Reached when there is neither teaser nor trailer; in a ranked list the first is then the
    // best of the clips, featurettes and others.
    return ranked.first().key;
}

QString TmdbReader::movieCert(const QJsonValue &releaseDates, const QString &region) {
    const QJsonArray countries = listOf(objectOrNone(releaseDates), QLatin1StringView("results"));
    // The preferred country is the outer loop, so the order of countries in the reply has no
    // influence. If DE has blank certifications alone and US has "PG-13", the region "DE" gives
    // "PG-13".
    for (const QString &country : certificationCountries(region)) {
        for (const QJsonValue &entry : countries) {
            const QJsonObject o = entry.toObject();
            if (text(o.value(QLatin1StringView("iso_3166_1"))).toUpper() != country)
                continue;
            // A country can have several releases, some with a blank certification; the first that
            // is not blank is taken.
            for (const QJsonValue &date : listOf(o, QLatin1StringView("release_dates"))) {
                const QString cert = text(date.toObject().value(QLatin1StringView("certification"))).trimmed();
                if (!cert.isEmpty())
                    return cert;
            }
        }
    }
    return QString();
}

QString TmdbReader::tvCert(const QJsonValue &contentRatings, const QString &region) {
    const QJsonArray countries = listOf(objectOrNone(contentRatings), QLatin1StringView("results"));
    // Same order of countries as movieCert, but here the rating stands directly in the country's
    // entry, with no inner list of releases. A blank rating moves on to the next match.
    for (const QString &country : certificationCountries(region)) {
        for (const QJsonValue &entry : countries) {
            const QJsonObject o = entry.toObject();
            if (text(o.value(QLatin1StringView("iso_3166_1"))).toUpper() != country)
                continue;
            const QString rating = text(o.value(QLatin1StringView("rating"))).trimmed();
            if (!rating.isEmpty())
                return rating;
        }
    }
    return QString();
}

QString TmdbReader::movieCountries(const QJsonValue &productionCountries, const QString &language) {
    QStringList names;
    for (const QJsonValue &entry : listOrNone(productionCountries)) {
        if (!entry.isObject())
            continue;
        const QJsonObject o = entry.toObject();
        const QString code = text(o.value(QLatin1StringView("iso_3166_1"))).trimmed();
        if (!code.isEmpty()) {
            // A name in the user's language comes first, then the name from the reply, then the
            // bare code. The lookup gets the code in upper case, and the continue keeps the
            // country from being added twice.
            if (const std::optional<QString> name = CountryNames::lookup(code.toUpper(), language)) {
                names.append(*name);
                continue;
            }
        }
        const QString name = text(o.value(kName)).trimmed();
        if (!name.isEmpty())
            names.append(name);
        else if (!code.isEmpty())
            names.append(code);
    }
    return joinFirstThree(names);
}

QString TmdbReader::tvCountries(const QJsonValue &originCountry, const QString &language) {
    QStringList names;
    for (const QJsonValue &entry : listOrNone(originCountry)) {
        if (isAbsent(entry))
            continue;
        // The entries are plain codes with no name beside them, so a code that the lookup does not
        // know is shown itself.
        const QString code = text(entry).trimmed().toUpper();
        if (!code.isEmpty())
            names.append(CountryNames::lookup(code, language).value_or(code));
    }
    return joinFirstThree(names);
}

QStringList TmdbReader::keywords(const QJsonValue &keywords, bool isMovie) {
    const QJsonObject block = objectOrNone(keywords);
    QStringList out;
    // TMDB puts the list inside the keywords block under "keywords" for a movie and under
    // "results" for a series; the wrong key would give an empty list without an error.
    const QJsonValue list = block.value(isMovie ? QLatin1StringView("keywords") : QLatin1StringView("results"));
    for (const QJsonValue &entry : listOrNone(list)) {
        if (out.size() == kKeywordLimit)
            break;
        const QString name = text(entry.toObject().value(kName)).trimmed().toLower();
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}

QList<TmdbRecommendation> TmdbReader::recommendations(const QJsonValue &block, bool isMovie) const {
    QList<TmdbRecommendation> out;
    for (const QJsonValue &entry : listOf(objectOrNone(block), QLatin1StringView("results"))) {
        if (out.size() == kRecommendationLimit)
            break;
        const QJsonObject o = entry.toObject();
        const std::optional<qint64> id = integer(o.value(QLatin1StringView("id")));
        // An entry without an integer id is skipped and does not count towards the limit, nor does
        // one without a title below.
        if (!id)
            continue;
        const QString mediaType = text(o.value(QLatin1StringView("media_type")));
        // The entry's own media type wins; without a known one it is taken to be of the same kind
        // as the title it is recommended for. The choice decides which fields are read below, as
        // series use "name" and "first_air_date" where movies use "title" and "release_date".
        const bool movie = mediaType == u"movie" ? true : mediaType == u"tv" ? false : isMovie;
        TmdbRecommendation r;
        r.id = *id;
        r.isMovie = movie;
        r.title = text(o.value(movie ? QLatin1StringView("title") : kName)).trimmed();
        if (r.title.isEmpty())
            continue;
        r.originalTitle = text(o.value(movie ? QLatin1StringView("original_title") : QLatin1StringView("original_name")));
        r.year = yearOf(text(o.value(movie ? QLatin1StringView("release_date") : QLatin1StringView("first_air_date"))));
        r.posterUrl = image(o.value(QLatin1StringView("poster_path")), QStringLiteral("w342"));
        // A missing vote stays none instead of 0, but one that is no number throws and so fails
        // the whole detail, not just this entry.
        r.voteAverage = lenientReal(o.value(QLatin1StringView("vote_average")), "vote_average");
        out.append(std::move(r));
    }
    return out;
}

QList<TmdbReview> TmdbReader::reviews(const QJsonValue &block) const {
    QList<TmdbReview> out;
    for (const QJsonValue &entry : listOf(objectOrNone(block), QLatin1StringView("results"))) {
        if (out.size() == kReviewLimit)
            break;
        const QJsonObject o = entry.toObject();
        const QString id = text(o.value(QLatin1StringView("id")));
        TmdbReview review;
        review.content = text(o.value(QLatin1StringView("content"))).trimmed();
        // The id is required but not stored in the record; a review with blank content is dropped
        // too.
        if (id.isEmpty() || review.content.isEmpty())
            continue;
        review.author = text(o.value(QLatin1StringView("author")));
        if (review.author.isEmpty())
            review.author = QStringLiteral("Anonymous");
        const QJsonValue details = o.value(QLatin1StringView("author_details"));
        // Details that are missing or of another type leave the rating and the avatar unset; the
        // review itself is kept.
        if (details.isObject()) {
            const QJsonObject d = details.toObject();
            review.rating = lenientReal(d.value(QLatin1StringView("rating")), "rating");
            const QString avatar = text(d.value(QLatin1StringView("avatar_path")));
            // Some avatars are complete web addresses with a slash in front; dropping that slash
            // gives the address. Other paths belong to TMDB's image host and get a size, like the
            // images elsewhere.
            if (avatar.startsWith(QLatin1StringView("/http")))
                review.avatarUrl = avatar.mid(1);
            else if (!avatar.isEmpty())
                review.avatarUrl = m_endpoints.imageUrl(QStringLiteral("w185"), avatar);
        }
        review.createdAt = text(o.value(QLatin1StringView("created_at")));
        out.append(std::move(review));
    }
    return out;
}

QString TmdbReader::imdbId(const QJsonValue &externalIds) {
    const QString id = text(objectOrNone(externalIds).value(QLatin1StringView("imdb_id"))).trimmed();
    // The id is returned trimmed, unlike the texts of noneWhenBlank, and an id of mere white space
    // becomes null.
    return id.isEmpty() ? QString() : id;
}

// --- whole replies ---------------------------------------------------------------

TmdbDetail TmdbReader::detail(const QJsonObject &reply, qint64 id, const QString &language, const QString &region,
                              bool isMovie) const {
    // Picks the field name for the kind of title, as TMDB names the same fact differently for
    // movies and series. The view returned points to a string literal, so it stays valid.
    const auto key = [isMovie](const char *movieKey, const char *tvKey) {
        return QLatin1StringView(isMovie ? movieKey : tvKey);
    };
    TmdbDetail d;
    // Taken from the caller's request; the id in the reply is not read.
    d.id = id;
    d.title = noneWhenBlank(reply.value(key("title", "name")));
    d.originalTitle = noneWhenBlank(reply.value(key("original_title", "original_name")));
    d.overview = noneWhenBlank(reply.value(QLatin1StringView("overview")));
    for (const QJsonValue &genre : listOf(reply, QLatin1StringView("genres"))) {
        const QString name = text(genre.toObject().value(kName));
        if (!name.isEmpty())
            d.genres.append(name);
    }
    d.certification = isMovie ? movieCert(reply.value(QLatin1StringView("release_dates")), region)
                              : tvCert(reply.value(QLatin1StringView("content_ratings")), region);
    d.voteAverage = lenientReal(reply.value(QLatin1StringView("vote_average")), "vote_average");
    d.backdropUrl = image(reply.value(QLatin1StringView("backdrop_path")), QStringLiteral("w1280"));
    d.posterUrl = image(reply.value(QLatin1StringView("poster_path")), QStringLiteral("w500"));
    d.releaseDate = noneWhenBlank(reply.value(key("release_date", "first_air_date")));

    const QJsonValue credits = reply.value(QLatin1StringView("credits"));
    // Must come before topCast and directors: their toObject() turns a wrong type into an empty
    // object, so the error would pass as a title without cast.
    if (!credits.isObject() && !isAbsent(credits))
        unreadable(QStringLiteral("\"credits\" is not an object"));
    d.cast = topCast(credits);
    d.directors = directors(credits);

    d.gallery = gallery(reply.value(QLatin1StringView("images")));
    d.trailers = trailers(reply.value(QLatin1StringView("videos")));
    // Needs the ranked list from the line above; with no trailers the key is null.
    d.heroVideoKey = pickHeroVideo(d.trailers);
    d.countries = isMovie ? movieCountries(reply.value(QLatin1StringView("production_countries")), language)
                          : tvCountries(reply.value(QLatin1StringView("origin_country")), language);
    d.keywords = keywords(reply.value(QLatin1StringView("keywords")), isMovie);
    d.recommendations = recommendations(reply.value(QLatin1StringView("recommendations")), isMovie);
    d.reviews = reviews(reply.value(QLatin1StringView("reviews")));
    d.imdbId = imdbId(reply.value(QLatin1StringView("external_ids")));
    return d;
}

TmdbDetail TmdbReader::movieDetail(const QJsonObject &reply, qint64 id, const QString &language,
                                   const QString &region) const {
    return detail(reply, id, language, region, true);
}

TmdbDetail TmdbReader::tvDetail(const QJsonObject &reply, qint64 id, const QString &language,
                                const QString &region) const {
    return detail(reply, id, language, region, false);
}

TmdbSeasonEpisodes TmdbReader::seasonEpisodes(const QJsonObject &reply) const {
    TmdbSeasonEpisodes out;
    for (const QJsonValue &entry : listOf(reply, QLatin1StringView("episodes"))) {
        const QJsonObject o = entry.toObject();
        const std::optional<qint64> number = integer(o.value(QLatin1StringView("episode_number")));
        // The range is checked before the cast to int below, which would otherwise change a large
        // number into another episode's. Zero and negative numbers pass.
        if (!number || *number < INT_MIN || *number > INT_MAX)
            continue;
        TmdbEpisode episode;
        episode.name = noneWhenBlank(o.value(kName));
        episode.overview = noneWhenBlank(o.value(QLatin1StringView("overview")));
        episode.stillUrl = image(o.value(QLatin1StringView("still_path")), QStringLiteral("w300"));
        episode.airDate = noneWhenBlank(o.value(QLatin1StringView("air_date")));
        out.insert(int(*number), std::move(episode));
    }
    return out;
}

QList<TmdbSearchHit> TmdbReader::searchHits(const QJsonObject &reply, int limit) const {
    QList<TmdbSearchHit> out;
    for (const QJsonValue &entry : results(reply)) {
        // Tested before an entry is read, so a limit of 0 or less gives an empty list.
        if (out.size() >= limit)
            break;
        const QJsonObject o = entry.toObject();
        const QString mediaType = text(o.value(QLatin1StringView("media_type")));
        // A search reply can hold other kinds, such as people; they are passed over and do not
        // count towards the limit.
        if (mediaType != u"movie" && mediaType != u"tv")
            continue;
        const bool movie = mediaType == u"movie";
        TmdbSearchHit hit;
        hit.isMovie = movie;
        hit.title = text(o.value(movie ? QLatin1StringView("title") : kName));
        hit.originalTitle = text(o.value(movie ? QLatin1StringView("original_title") : QLatin1StringView("original_name")));
        // Hits carry empty texts, never null ones, for both titles. One of the two is enough to
        // keep the hit.
        if (hit.title.isNull())
            hit.title = QStringLiteral("");
        if (hit.originalTitle.isNull())
            hit.originalTitle = QStringLiteral("");
        if (hit.title.isEmpty() && hit.originalTitle.isEmpty())
            continue;
        hit.year = yearOf(text(o.value(movie ? QLatin1StringView("release_date") : QLatin1StringView("first_air_date"))));
        // A hit without a usable id is kept with none, so users of the list must check the id
        // before asking for a detail.
        hit.id = integer(o.value(QLatin1StringView("id")));
        hit.posterUrl = image(o.value(QLatin1StringView("poster_path")), QStringLiteral("w342"));
        hit.voteAverage = lenientReal(o.value(QLatin1StringView("vote_average")), "vote_average");
        out.append(std::move(hit));
    }
    return out;
}

TmdbPerson TmdbReader::person(const QJsonObject &reply, qint64 id) const {
    TmdbPerson p;
    p.id = id;
    p.name = noneWhenBlank(reply.value(kName));
    // The name is made empty when missing, while the other texts below stay null to mean "not
    // known".
    if (p.name.isNull())
        p.name = QStringLiteral("");
    p.biography = noneWhenBlank(reply.value(QLatin1StringView("biography")));
    p.birthday = noneWhenBlank(reply.value(QLatin1StringView("birthday")));
    p.deathday = noneWhenBlank(reply.value(QLatin1StringView("deathday")));
    p.placeOfBirth = noneWhenBlank(reply.value(QLatin1StringView("place_of_birth")));
    p.knownForDepartment = noneWhenBlank(reply.value(QLatin1StringView("known_for_department")));
    p.profileUrl = image(reply.value(QLatin1StringView("profile_path")), QStringLiteral("h632"));

    const QJsonValue combined = reply.value(QLatin1StringView("combined_credits"));
    // As with the credits of a title, the type must be checked here, because toObject() below
    // would hide a wrong one as an empty list.
    if (!combined.isObject() && !isAbsent(combined))
        unreadable(QStringLiteral("\"combined_credits\" is not an object"));
    for (const QJsonValue &entry : listOf(combined.toObject(), QLatin1StringView("cast"))) {
        const QJsonObject o = entry.toObject();
        const QJsonValue idValue = o.value(QLatin1StringView("id"));
        if (isAbsent(idValue))
            continue;
        // A missing id skips the credit, but one that is present and no integer fails the whole
        // person. This runs before the test of the media type, so it also applies to credits that
        // would be skipped there. The id itself is not stored.
        if (!integer(idValue))
            unreadable(QStringLiteral("a credit's \"id\" is not an integer"));
        const QString mediaType = text(o.value(QLatin1StringView("media_type")));
        if (mediaType != u"movie" && mediaType != u"tv")
            continue;
        TmdbPersonCredit credit;
        // Tries the movie's field and then the series' one instead of going by the media type; the
        // date below is found in the same way.
        credit.title = noneWhenBlank(o.value(QLatin1StringView("title")));
        if (credit.title.isNull())
            credit.title = noneWhenBlank(o.value(kName));
        if (credit.title.isNull())
            credit.title = QStringLiteral("");
        credit.date = noneWhenBlank(o.value(QLatin1StringView("release_date")));
        if (credit.date.isNull())
            credit.date = noneWhenBlank(o.value(QLatin1StringView("first_air_date")));
        credit.character = noneWhenBlank(o.value(QLatin1StringView("character")));
        credit.posterUrl = image(o.value(QLatin1StringView("poster_path")), QStringLiteral("w342"));
        credit.popularity = number(o.value(QLatin1StringView("popularity")), "popularity");
        p.credits.append(std::move(credit));
    }
    // Most popular first; credits with equal popularity, such as those without one (read as 0),
    // keep the order of the reply.
    std::stable_sort(p.credits.begin(), p.credits.end(),
                     [](const TmdbPersonCredit &a, const TmdbPersonCredit &b) { return a.popularity > b.popularity; });

    const QJsonValue gender = reply.value(QLatin1StringView("gender"));
    // When TMDB sends no gender, the record keeps its default value; a value that is no integer,
    // or does not fit an int, throws.
    if (!isAbsent(gender)) {
        const std::optional<qint64> g = integer(gender);
        if (!g || *g < INT_MIN || *g > INT_MAX)
            unreadable(QStringLiteral("\"gender\" is not an integer"));
        p.gender = int(*g);
    }
    for (const QJsonValue &name : listOf(reply, QLatin1StringView("also_known_as"))) {
        // Tests for a string instead of using text(), which would turn a number or a list into a
        // made-up name. Names are kept as sent, with any spaces around them.
        if (name.isString() && !name.toString().trimmed().isEmpty())
            p.alsoKnownAs.append(name.toString());
    }
    return p;
}

} // namespace morvet
