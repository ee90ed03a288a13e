#pragma once

#include "features/library/library_store.h"
#include "features/library/rating_entry.h"

#include <QHash>
#include <QObject>

#include <QCoroTask>

namespace morvet {

class AppDatabase;
class Clock;

struct RateArgs {
    QString comment; // may be empty
    QString contentId;
    QString sourceId;
    double score = 0;
};

// The ratings (table user_ratings): a map from content identifier to its
// rating. Operations write the table first and then set the map from the one
// in memory; a failed statement fails the operation and leaves the map as it
// was. Nothing is caught or logged here.
class UserRatingsNotifier : public LibraryStore<QHash<QString, RatingEntry>> {
    Q_OBJECT
public:
    UserRatingsNotifier(AppDatabase &db, const Clock &clock, QObject *parent = nullptr);

    // Stores the score clamped to [1, 10] and the comment trimmed (none when
    // blank), replacing an earlier rating of the item.
    QCoro::Task<> rate(RateArgs args);
    QCoro::Task<> remove(QString contentId, QString sourceId);


private:
    QCoro::Task<QHash<QString, RatingEntry>> build();

    AppDatabase &m_db;
    const Clock &m_clock;
};

UserRatingsNotifier &userRatingsProvider();

} // namespace morvet
