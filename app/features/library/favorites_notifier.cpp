/*
 * Loads the favourites table into a set and switches one content in or out, changing the set only
 * after the table is written.
 */
#include "features/library/favorites_notifier.h"

#include "core/db/app_database.h"
#include "core/state/clock.h"

namespace morvet {

FavoritesNotifier::FavoritesNotifier(AppDatabase &db, const Clock &clock, QObject *parent)
    : LibraryStore([this] { return build(); }, parent), m_db(db), m_clock(clock) {}

QCoro::Task<FavoriteSet> FavoritesNotifier::build() {
    auto query = m_db.select<Favorite>();
    const std::vector<Favorite> rows = co_await query;
    FavoriteSet set;
    for (const Favorite &row : rows)
        set.add(row.contentId);
    co_return set;
}

QCoro::Task<> FavoritesNotifier::toggle(QString sourceId, QString contentId) {
    const Alive alive = this->alive();
    auto taking = m_toggles.take();
    const TurnQueue::Turn turn = co_await std::move(taking);
    ensureAlive(alive);

    // A set that is not loaded counts as not holding the content, so the toggle inserts.
    const FavoriteSet *set = current();
    const bool wasFavorite = set && set->contains(contentId);
    if (wasFavorite) {
        auto removal = m_db.deleteWhere(eq(&Favorite::contentId, contentId) && eq(&Favorite::sourceId, sourceId));
        co_await removal;
        ensureAlive(alive);
    } else {
        auto insertion = m_db.insertOrUpdate(
            FavoritesCompanion{.contentId = contentId, .sourceId = sourceId, .addedAt = m_clock.nowLocal()});
        co_await insertion;
        ensureAlive(alive);
    }
    // The decision made before the write is used again here, not taken anew from the set passed
    // in, so memory follows the statement that really ran.
    applyAfterWrite([&](FavoriteSet next) {
        if (wasFavorite)
            next.remove(contentId);
        else
            next.add(contentId);
        return next;
    });
}

} // namespace morvet
