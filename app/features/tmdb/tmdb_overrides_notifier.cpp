/*
 * Reads the stored matches into a hash and keeps that hash in step with later writes to the table.
 * Both writers follow one path: they wait for the database, check that the notifier still exists,
 * then hand a small change to a shared step that decides between setting a new map, building again
 * and doing nothing. The clock supplies the save time.
 */
#include "features/tmdb/tmdb_overrides_notifier.h"

#include "core/db/app_database.h"
#include "core/state/clock.h"

#include <QPointer>

namespace morvet {

TmdbOverridesNotifier::TmdbOverridesNotifier(AppDatabase &db, const Clock &clock)
    : AsyncProvider<TmdbMatches>([this] { return build(); }), m_db(db), m_clock(clock) {}

QCoro::Task<TmdbMatches> TmdbOverridesNotifier::build() {
    auto reading = m_db.select<TmdbOverrideRow>();
    const std::vector<TmdbOverrideRow> rows = co_await reading;
    TmdbMatches matches;
    matches.reserve(qsizetype(rows.size()));
    for (const TmdbOverrideRow &row : rows)
        matches.insert(row.contentId, TmdbMatch{row.tmdbId, row.isMovie});
    co_return matches;
}

const TmdbMatches *TmdbOverridesNotifier::current() const { return peek().valueOrNull(); }

// The change takes the map by value and returns the new one, so the map that readers hold is not
// touched.
template <class F>
void TmdbOverridesNotifier::applyAfterWrite(F change) {
    if (generation() == 0)
        return; // never read: the first read builds from the table
    const AsyncValue<TmdbMatches> &now = peek();
    if (now.isLoading()) {
        invalidate(); // the running build may have read the table before the write
        return;
    }
    // Loaded, or failed to load (then the change starts an empty map).
    setData(change(now.hasData() ? *now.valueOrNull() : TmdbMatches()));
}

QCoro::Task<> TmdbOverridesNotifier::save(QString contentId, bool isMovie, QString sourceId, qint64 tmdbId) {
    // The notifier can be destroyed during the wait; the guard turns null then, and the members
    // are left alone.
    QPointer<TmdbOverridesNotifier> self(this);
    const QDateTime savedAt = QDateTime::fromMSecsSinceEpoch(m_clock.nowMs());
    auto writing = m_db.insertOrUpdate(TmdbOverridesCompanion{
        .contentId = contentId, .sourceId = sourceId, .tmdbId = tmdbId, .isMovie = isMovie, .savedAt = savedAt});
    co_await writing;
    if (!self)
        co_return;
    applyAfterWrite([&](TmdbMatches matches) {
        matches.insert(contentId, TmdbMatch{tmdbId, isMovie});
        return matches;
    });
}

QCoro::Task<> TmdbOverridesNotifier::remove(QString contentId, QString sourceId) {
    QPointer<TmdbOverridesNotifier> self(this);
    // Both ids must match for the row to go, while the map below is keyed by the content id alone.
    auto deleting =
        m_db.deleteWhere(eq(&TmdbOverrideRow::contentId, contentId) && eq(&TmdbOverrideRow::sourceId, sourceId));
    co_await deleting;
    if (!self)
        co_return;
    applyAfterWrite([&](TmdbMatches matches) {
        matches.remove(contentId);
        return matches;
    });
}

} // namespace morvet
