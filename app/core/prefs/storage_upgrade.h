#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace morvet {

// Carries the files that earlier versions kept directly in the shared data
// folder (~/.local/share) into Morvet's own data folder, at the first start
// that finds them there:
//   <generic data>/<slug>.sqlite (with its "-journal", "-wal" and "-shm"
//     companions)                 -> <data>/<slug>.sqlite
//   <generic data>/settings.json  -> <data>/app_prefs.json
// Only a file that is Morvet's moves: the database by its tables, the
// settings by their sections; anything else at those names is another
// program's and stays exactly as it is. A file is never moved over one that
// is already in the data folder. A move that cannot be made is logged and
// loses nothing: the file stays in use where it is for this run (AppPaths)
// and the next start tries again; a copy whose original cannot be removed
// leaves both copies, the one in the data folder in use. The player cache
// that earlier versions kept in the data folder is removed (caches live in
// the cache folder).
class StorageUpgrade {
public:
    // The moves on a worker, each outcome logged. Never fails.
    static QCoro::Task<> run();

    // Where the earlier layout kept each file and where it goes.
    struct Layout {
        QString earlierDatabase, database;
        QString earlierSettings, settings;
        QString earlierPlayerCache;
        // From AppPaths, as the standard folders are now.
        static Layout current();
    };
    // What one run did.
    struct Report {
        QStringList lines;    // the log lines, in order
        QString databaseKept; // the earlier database, left in use for this run
        QString settingsKept; // the earlier settings file, left in use for this run
    };
    // Blocking.
    static Report upgrade(const Layout &layout);

    // Tests: make renames, copies or the removal of an original fail.
    struct Faults {
        bool rename = false;
        bool copy = false;
        bool removeOriginal = false;
    };
    static void setFaultsForTesting(Faults faults);
};

} // namespace morvet
