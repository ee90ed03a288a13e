#pragma once

#include "core/state/turn_queue.h"
#include "features/library/favorite_set.h"
#include "features/library/library_store.h"

#include <QObject>

#include <QCoroTask>

namespace morvet {

class AppDatabase;
class Clock;

// The favourites (table favorites): the set of favourite content identifiers
// of all sources. toggle decides from the set in memory, writes the table and
// then sets the new set; a failed statement fails the toggle and leaves the
// set as it was. Nothing is caught or logged here.
class FavoritesNotifier : public LibraryStore<FavoriteSet> {
    Q_OBJECT
public:
    FavoritesNotifier(AppDatabase &db, const Clock &clock, QObject *parent = nullptr);

    // Switches the content out of the favourites when the set holds it, in
    // otherwise (source identifier first). Toggles run one after the other in
    // call order, each deciding from the set the one before left, so two
    // quick presses of a star switch twice.
    QCoro::Task<> toggle(QString sourceId, QString contentId);


private:
    QCoro::Task<FavoriteSet> build();

    AppDatabase &m_db;
    const Clock &m_clock;
    TurnQueue m_toggles;
};

// The process-wide favourites store. Rebuilt when the demo mode changes and
// when the source store invalidates it after a source is refreshed or removed.
FavoritesNotifier &favoritesProvider();

} // namespace morvet
