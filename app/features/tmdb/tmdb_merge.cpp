/*
 * Combines two descriptions of one title field by field into a new detail and leaves both inputs
 * as they were. Small helpers choose between a preferred and a fallback value: blank text or an
 * empty list gives way, and the mode decides which side is preferred. The script test for names
 * stands apart from the merge and shares no state with it.
 */
#include "features/tmdb/tmdb_merge.h"

namespace morvet {

namespace {

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

// Returns a reference to one of its arguments, so both must outlive the use; when both are blank,
// other comes back as it is.
const QString &firstText(const QString &preferred, const QString &other) { return isBlank(preferred) ? other : preferred; }

const QStringList &firstList(const QStringList &preferred, const QStringList &other) {
    return preferred.isEmpty() ? other : preferred;
}

} // namespace

MediaDetail mergeWithTmdb(const MediaDetail &panel, const std::optional<TmdbDetail> &tmdb, bool preferTmdb) {
    if (!tmdb)
        return panel;
    const TmdbDetail &t = *tmdb;
    // The field from TMDB first, or from the panel first, by the mode.
    const auto text = [preferTmdb](const QString &panelValue, const QString &tmdbValue) -> const QString & {
        return preferTmdb ? firstText(tmdbValue, panelValue) : firstText(panelValue, tmdbValue);
    };
    const auto list = [preferTmdb](const QStringList &panelValue, const QStringList &tmdbValue) -> const QStringList & {
        return preferTmdb ? firstList(tmdbValue, panelValue) : firstList(panelValue, tmdbValue);
    };

    MediaDetail merged;
    merged.cast = list(panel.cast, t.cast);
    merged.directors = list(panel.directors, t.directors);
    merged.genres = list(panel.genres, t.genres);
    merged.runtimeSeconds = panel.runtimeSeconds;
    merged.releaseDate = text(panel.releaseDate, t.releaseDate);
    merged.country = text(panel.country, t.countries);
    merged.backdrops = firstList(t.gallery, panel.backdrops);
    merged.trailerVideoId = text(panel.trailerVideoId, t.heroVideoKey);
    merged.externalId = text(panel.externalId, t.imdbId);
    // A TMDB vote of 0 still wins in this branch, while in the other a panel rating of 0 gives
    // way: panel 0 and TMDB 7.2 give 7.2 in either mode.
    if (preferTmdb)
        merged.rating = t.voteAverage ? t.voteAverage : panel.rating;
    else
        merged.rating = panel.rating && *panel.rating > 0 ? panel.rating : t.voteAverage;
    merged.plot = text(panel.plot, t.overview);
    merged.coverUrl = firstText(t.posterUrl, panel.coverUrl);
    merged.backdropUrl = firstText(t.backdropUrl, panel.backdropUrl);
    merged.certification = t.certification;
    merged.originalTitle = text(panel.originalTitle, t.originalTitle);
    merged.localizedTitle = text(panel.localizedTitle, t.title);
    merged.keywords = list(panel.keywords, t.keywords);
    return merged;
}

bool isLatinish(QStringView text) {
    // Whole code points are compared, so a character outside the basic plane counts once instead
    // of as two surrogates.
    for (const char32_t c : text.toUcs4()) {
        if (c <= 0x02AF || c == 0x2013 || c == 0x2014 || c == 0x2018 || c == 0x2019)
            continue;
        return false;
    }
    return true;
}

} // namespace morvet
