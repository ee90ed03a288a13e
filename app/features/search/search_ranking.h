#pragma once

// The pure work of the search page: the filters, the ranking of catalogue
// items by their titles (their own, the stored original and localised ones,
// and those of a TMDB title search for the query), and the time text of a
// guide hit. Runs on a worker over the shared catalogue snapshot.

#include "core/l10n/locale_format.h"
#include "features/sources/media_item.h"
#include "features/sources/source_providers.h"
#include "features/tmdb/tmdb_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace morvet {

struct SearchFilters {
    std::optional<MediaKind> kind;
    std::optional<int> minYear;
    std::optional<int> maxYear;
    std::optional<double> minRating;

    bool operator==(const SearchFilters &) const = default;
};

class SearchRanking {
public:
    static constexpr int kMaxResults = 120;
    static constexpr int kApproximateFrom = 4; // characters, of a token and of a word
    static constexpr int kApproximateRatio = 85;
    static constexpr qint32 kNotFound = 1073741824;

    // The positions in items of the results, best first, at most 120. A
    // query that normalises to nothing lists the filtered items by name.
    // Cancelled (empty) when stop becomes true.
    static QList<qint32> rank(const MediaItemList &items, const AlternateTitlesById &alternates,
                              const QList<TmdbSearchHit> &tmdbHits, const SearchFilters &filters,
                              const QString &query, const std::atomic<bool> *stop = nullptr);

    // The alias contains the token; or, for a token of 4 characters or more,
    // a word of the alias of 4 or more reaches a partial ratio of 85.
    static bool tokenHit(const QString &token, const QString &alias);

    static bool passes(const MediaItem &item, const SearchFilters &filters);
};

// The time of a programme not on the air: today's or tomorrow's word and the
// clock time, else the day and month and the clock time ("30 Mar 00:05");
// days are calendar days in local time (so a 23- or 25-hour day is one day).
QString searchWhenLabel(const QDateTime &start, const QDateTime &now, const LocaleFormat &format);

// The rating chip's steps: none, 7, 8, 9, none.
std::optional<double> nextMinimumRating(std::optional<double> current);

// A year field's text as a bound: none unless it parses as a whole number.
std::optional<int> yearBoundFromText(const QString &text);

} // namespace morvet
