#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace morvet {

// The user's own rating of one movie or series.
struct RatingEntry {
    QString contentId;
    QString sourceId;
    double score = 1.0;             // 1 to 10, half steps from the rate sheet
    std::optional<QString> comment; // trimmed; absent when blank
    QDateTime ratedAt;
};

} // namespace morvet
