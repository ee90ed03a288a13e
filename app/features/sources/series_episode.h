#pragma once

#include <QDateTime>
#include <QString>

namespace morvet {

// One episode of a series, as the panel lists it. A plain immutable value;
// optional texts are null when absent, addedAt invalid when absent.
struct SeriesEpisode {
    QString id;            // the panel's episode id (empty when it gives none)
    int season = 0;        // 0 when the panel's season key is not a number
    int episodeNumber = 0; // 0 when missing or not a number
    QString title;         // "Episode" when the panel gives none
    QString streamUrl;
    QString plot;
    QString imageUrl;
    QDateTime addedAt; // UTC
    QString releaseDate;

    bool operator==(const SeriesEpisode &) const = default;
};

} // namespace morvet
