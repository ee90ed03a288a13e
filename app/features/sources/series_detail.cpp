/*
 * Groups the flat episode list into seasons in one pass, then sorts each group.
 */
#include "features/sources/series_detail.h"

#include <QHash>

#include <algorithm>

namespace morvet {

QList<SeriesDetail::Season> SeriesDetail::bySeason() const {
    QList<Season> seasons;
    QHash<int, qsizetype> indexOf;
    for (const SeriesEpisode &episode : episodes) {
        auto it = indexOf.constFind(episode.season);
        if (it == indexOf.constEnd()) {
            // The size before the append is the index the new season gets: for seasons 2, 1, 2 the
            // hash holds 2 -> 0 and 1 -> 1.
            it = indexOf.insert(episode.season, seasons.size());
            seasons.append(Season(episode.season, {}));
        }
        seasons[*it].second.append(episode);
    }
    for (Season &season : seasons)
        std::stable_sort(season.second.begin(), season.second.end(),
                         [](const SeriesEpisode &a, const SeriesEpisode &b) { return a.episodeNumber < b.episodeNumber; });
    return seasons;
}

} // namespace morvet
