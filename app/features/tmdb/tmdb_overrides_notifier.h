#pragma once

#include "core/state/provider.h"

#include <QHash>
#include <QString>

#include <QCoroTask>

namespace morvet {

class AppDatabase;
class Clock;

// A manual TMDB match: the title the user chose for a catalogue item.
struct TmdbMatch {
    qint64 tmdbId = 0;
    bool isMovie = true;
    bool operator==(const TmdbMatch &) const = default;
};

// Manual matches by content identifier ("<source id>|<stream id>").
using TmdbMatches = QHash<QString, TmdbMatch>;

// The manual matches, stored in "tmdb_overrides" and held as a map for the
// run. The lookup chain consults it before any search; the detail pages ask
// it whether TMDB values win over the panel's.
//
// save and remove write first and then set a new map (never changing the
// one readers hold); a failed write fails the call and leaves the map as it
// was. A change made while the map is still loading builds it again from
// the table (which holds the change), so the map never ends up holding the
// change alone; before the first read nothing is set, the first read builds.
class TmdbOverridesNotifier : public AsyncProvider<TmdbMatches> {
public:
    TmdbOverridesNotifier(AppDatabase &db, const Clock &clock);

    // Stores (or replaces) the match of an item, saved now.
    QCoro::Task<> save(QString contentId, bool isMovie, QString sourceId, qint64 tmdbId);
    // Removes the match of an item; the entry leaves the map also when no
    // row was stored.
    QCoro::Task<> remove(QString contentId, QString sourceId);

    // The map in memory, or null while none is loaded or after a failed
    // load (readers then act as if there were no matches); never starts a
    // build.
    const TmdbMatches *current() const;

private:
    QCoro::Task<TmdbMatches> build();
    template <class F>
    void applyAfterWrite(F change);

    AppDatabase &m_db;
    const Clock &m_clock;
};

} // namespace morvet
