#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace morvet {

// The detail of a movie or series: from the panel, from the detail cache or
// merged with TMDB data. A plain immutable value; optional texts are null
// when absent, the lists are never absent (empty = none).
struct MediaDetail {
    QStringList cast;
    QStringList directors;
    QStringList genres;
    std::optional<int> runtimeSeconds;
    QString releaseDate; // exactly as delivered, never parsed
    QString country;
    QStringList backdrops;
    QString trailerVideoId;
    QString externalId;
    std::optional<double> rating;
    QString plot;
    QString coverUrl;
    QString backdropUrl;
    QString certification;
    QString originalTitle;
    QString localizedTitle;
    QStringList keywords;

    // Splits at every ",", "/" and ";", trims each piece and drops empty
    // ones, keeping the order; a null text gives an empty list.
    static QStringList splitCsv(const QString &text);
};

} // namespace morvet
