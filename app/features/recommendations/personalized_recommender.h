#pragma once

#include "features/library/favorite_set.h"
#include "features/library/history_entry.h"
#include "features/library/rating_entry.h"
#include "features/recommendations/related_index.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

namespace morvet {

struct RecommendedItem {
    MediaItem item; // artwork filled from the cached detail
    double score = 0;
};

// Personal recommendations from the user's own library state: a taste
// profile over genres, keywords, cast and directors learned from ratings,
// favourites, watchlists and finished or skimmed history entries, scored
// against the cached details of the movies and series not touched yet.
class PersonalizedRecommender {
public:
    static constexpr int kCount = 30;

    struct Inputs {
        DetailsById details;
        MediaItemList items;
        FavoriteSet favourites;
        QList<HistoryEntry> history;
        QHash<QString, RatingEntry> ratings;
        QSet<QString> watchlistIds;
        bool dropAdult = true; // adult titles are never recommended unless the filter shows them
    };

    // Runs on a worker; best first, at most 30.
    static QCoro::Task<QList<RecommendedItem>> compute(Inputs inputs);
    // The same, here and now.
    static QList<RecommendedItem> computeNow(const Inputs &inputs);
};

} // namespace morvet
