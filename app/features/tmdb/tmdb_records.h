#pragma once

// What TMDB says about a movie, a series, a season, a search hit and a
// person, as plain immutable values (no value equality). Optional texts are
// null QStrings when absent; lists are never absent (empty = none). The
// readers that build them from TMDB's JSON are in tmdb_reader.h.

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace morvet {

// One video of a title on the video site.
struct TmdbVideo {
    QString key;
    QString name;
    QString type; // TMDB's type unchanged ("Trailer", "Teaser", ...); "" when absent
    bool official = false;
    QString thumbnailHost; // the video site's image host, e.g. "https://img.youtube.com"

    // "<thumbnail host>/vi/<key>/hqdefault.jpg"
    QString thumbnailUrl() const;
};

struct TmdbReview {
    QString author; // never empty: "Anonymous" when TMDB gave none
    QString content; // trimmed, never empty
    std::optional<double> rating;
    QString createdAt; // TMDB's time stamp unchanged, or null
    QString avatarUrl; // or null
};

// One title of a detail's recommendations block.
struct TmdbRecommendation {
    qint64 id = 0;
    bool isMovie = true;
    QString title;
    QString originalTitle;
    std::optional<int> year;
    QString posterUrl;
    std::optional<double> voteAverage;
};

struct TmdbEpisode {
    QString name;
    QString overview;
    QString stillUrl;
    QString airDate;
};

// Episodes of a season by episode number.
using TmdbSeasonEpisodes = QMap<int, TmdbEpisode>;

// One movie or series from a multi search.
struct TmdbSearchHit {
    std::optional<qint64> id;
    QString title; // "" when absent, not trimmed
    QString originalTitle;
    std::optional<int> year;
    bool isMovie = true;
    QString posterUrl;
    std::optional<double> voteAverage;
};

// One acting credit of a person.
struct TmdbPersonCredit {
    QString title; // "" when the credit has none
    QString character;
    QString posterUrl;
    QString date;
    double popularity = 0;
};

struct TmdbPerson {
    qint64 id = 0;
    QString name; // "" when blank
    QString biography;
    QString birthday;
    QString deathday;
    QString placeOfBirth;
    QString knownForDepartment;
    QString profileUrl;
    QList<TmdbPersonCredit> credits; // most popular first
    int gender = 0;
    QStringList alsoKnownAs;

    // Whole years from the birthday to the deathday, or to today (local
    // time) when there is none or it does not parse; none without a
    // readable birthday or when negative.
    std::optional<int> age() const;
    std::optional<int> age(const QDate &today) const;
};

// The TMDB view of a movie or series.
struct TmdbDetail {
    qint64 id = 0;
    QString title;
    QString originalTitle;
    QString overview;
    QStringList genres;
    QString certification;
    std::optional<double> voteAverage;
    QString backdropUrl;
    QString posterUrl;
    QString releaseDate;
    QStringList cast;      // at most 10
    QStringList directors;
    QStringList gallery;   // at most 20 image addresses
    QList<TmdbVideo> trailers; // ranked
    QString heroVideoKey;
    QString countries;     // at most 3 names joined by ", "
    QStringList keywords;  // at most 30, trimmed and lower-cased
    QList<TmdbRecommendation> recommendations; // at most 20
    QList<TmdbReview> reviews; // at most 10
    QString imdbId;
};

// The outcome of checking an API key.
enum class TmdbVerifyResult { Ok, Invalid, Empty, NetworkError };

// "TmdbVerifyResult.ok", "TmdbVerifyResult.invalid", ...
QString toString(TmdbVerifyResult result);

} // namespace morvet
