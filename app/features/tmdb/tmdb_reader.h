#pragma once

// Turns TMDB's JSON replies into the records of tmdb_records.h.
//
// Leniency: a missing or null field gives the empty value of its field; a
// text field takes the text form of whatever value stands there (a number
// becomes its decimal text). A block of an unexpected type counts as missing
// when it is "images", "videos", "release_dates", "content_ratings",
// "keywords" (and the list inside it), "recommendations", "reviews",
// "external_ids" or "production_countries", "origin_country". Any other
// mismatch ("genres", "cast", "crew", "results", "backdrops", "posters",
// "episodes", "also_known_as" not a list; "credits" not an object; a vote
// average written as text that is not a number; a "gender" or a credit's
// "id" that is not an integer; ...) makes the whole reply unreadable: the
// reader throws TmdbFormatError, and the request that fetched it gives its
// empty result.

#include "core/utils/app_error.h"
#include "features/tmdb/tmdb_endpoints.h"
#include "features/tmdb/tmdb_records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace morvet {

class TmdbFormatError : public AppError {
public:
    using AppError::AppError;
};

class TmdbReader {
public:
    static constexpr int kCastLimit = 10;
    static constexpr int kGalleryLimit = 20;
    static constexpr int kKeywordLimit = 30;
    static constexpr int kRecommendationLimit = 20;
    static constexpr int kReviewLimit = 10;

    explicit TmdbReader(TmdbEndpoints endpoints = {});

    // A movie or series detail, read with the requested id, the TMDB
    // language tag (it chooses the language of country names) and the region
    // code (it heads the certification search).
    TmdbDetail movieDetail(const QJsonObject &reply, qint64 id, const QString &language, const QString &region) const;
    TmdbDetail tvDetail(const QJsonObject &reply, qint64 id, const QString &language, const QString &region) const;
    TmdbSeasonEpisodes seasonEpisodes(const QJsonObject &reply) const;
    // The movies and series of a multi search, at most limit.
    QList<TmdbSearchHit> searchHits(const QJsonObject &reply, int limit) const;
    TmdbPerson person(const QJsonObject &reply, qint64 id) const;

    // The blocks of a detail, each given the JSON value of its block.
    static QStringList topCast(const QJsonValue &credits);
    static QStringList directors(const QJsonValue &credits);
    QStringList gallery(const QJsonValue &images) const;
    QList<TmdbVideo> trailers(const QJsonValue &videos) const;
    static QString pickHeroVideo(const QList<TmdbVideo> &ranked);
    static QString movieCert(const QJsonValue &releaseDates, const QString &region);
    static QString tvCert(const QJsonValue &contentRatings, const QString &region);
    static QString movieCountries(const QJsonValue &productionCountries, const QString &language);
    static QString tvCountries(const QJsonValue &originCountry, const QString &language);
    static QStringList keywords(const QJsonValue &keywords, bool isMovie);
    QList<TmdbRecommendation> recommendations(const QJsonValue &block, bool isMovie) const;
    QList<TmdbReview> reviews(const QJsonValue &block) const;
    static QString imdbId(const QJsonValue &externalIds);

    // Small readers shared with the service.
    // The text form of a value; null for a missing or null value.
    static QString text(const QJsonValue &value);
    // A JSON number without a fractional part.
    static std::optional<qint64> integer(const QJsonValue &value);
    // A JSON number, or 0 when missing; anything else is unreadable.
    static double number(const QJsonValue &value, const char *what);
    // The year of a date text: its first 4 characters as an integer.
    static std::optional<int> yearOf(const QString &date);
    // "results" of a reply: a list, empty when missing; unreadable otherwise.
    static QJsonArray results(const QJsonObject &reply);

private:
    TmdbDetail detail(const QJsonObject &reply, qint64 id, const QString &language, const QString &region,
                      bool isMovie) const;
    QString image(const QJsonValue &path, const QString &size) const;

    TmdbEndpoints m_endpoints;
};

} // namespace morvet
