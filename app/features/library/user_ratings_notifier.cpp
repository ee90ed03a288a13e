/*
 * Keeps a map of ratings by content identifier in step with their table. build() loads every row,
 * while rate() and remove() await their statement and then edit the map through applyAfterWrite(),
 * without reading the table again. An exception from the statement leaves the coroutine at the
 * await, before the map is touched.
 */
#include "features/library/user_ratings_notifier.h"

#include "core/db/app_database.h"
#include "core/state/clock.h"

#include <algorithm>

namespace morvet {

UserRatingsNotifier::UserRatingsNotifier(AppDatabase &db, const Clock &clock, QObject *parent)
    : LibraryStore([this] { return build(); }, parent), m_db(db), m_clock(clock) {}

QCoro::Task<QHash<QString, RatingEntry>> UserRatingsNotifier::build() {
    auto query = m_db.select<UserRatingRow>();
    const std::vector<UserRatingRow> rows = co_await query;
    QHash<QString, RatingEntry> ratings;
    ratings.reserve(qsizetype(rows.size()));
    // The map holds one rating per content identifier: if two rows share it, the later row
    // replaces the earlier.
    for (const UserRatingRow &row : rows)
        ratings.insert(row.contentId, RatingEntry{row.contentId, row.sourceId, row.score, row.comment, row.ratedAt});
    co_return ratings;
}

QCoro::Task<> UserRatingsNotifier::rate(RateArgs args) {
    const Alive alive = this->alive();
    const double score = std::clamp(args.score, 1.0, 10.0);
    // Taken once, so that the row and the map entry carry the same time; the clamped score and the
    // trimmed comment are shared the same way.
    const QDateTime now = m_clock.nowLocal();
    const QString trimmed = args.comment.trimmed();
    const std::optional<QString> comment = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    auto write = m_db.insertOrUpdate(UserRatingsCompanion{
        .contentId = args.contentId,
        .sourceId = args.sourceId,
        .parentId = std::nullopt,
        .score = score,
        .comment = comment,
        .ratedAt = now,
    });
    co_await write;
    ensureAlive(alive);
    applyAfterWrite([&](QHash<QString, RatingEntry> ratings) {
        ratings.insert(args.contentId, RatingEntry{args.contentId, args.sourceId, score, comment, now});
        return ratings;
    });
}

QCoro::Task<> UserRatingsNotifier::remove(QString contentId, QString sourceId) {
    const Alive alive = this->alive();
    auto removal =
        m_db.deleteWhere(eq(&UserRatingRow::contentId, contentId) && eq(&UserRatingRow::sourceId, sourceId));
    co_await removal;
    ensureAlive(alive);
    applyAfterWrite([&](QHash<QString, RatingEntry> ratings) {
        ratings.remove(contentId);
        return ratings;
    });
}

} // namespace morvet
