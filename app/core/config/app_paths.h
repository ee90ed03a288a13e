#pragma once

#include <QString>

namespace morvet {

// The standard folders and the files the application keeps in them.
//
// Morvet keeps what it writes for itself in folders of its own, named by the
// slug, under the freedesktop base folders:
//   data  = <XDG_DATA_HOME>/<slug>   (~/.local/share/morvet)
//   cache = <XDG_CACHE_HOME>/<slug>  (~/.cache/morvet)
// The start names the application by its slug, without an organisation, so
// these are also QStandardPaths' AppDataLocation and CacheLocation (where Qt's
// own users, the web engine's profile among them, keep their files). Nothing
// is written directly into the base folders, which every program shares.
// documents = $HOME/Documents when it exists, else DocumentsLocation
// temporary = QDir::tempPath()
// Nothing here creates a folder; callers create what they write into.
class AppPaths {
public:
    static QString genericDataDir();  // XDG_DATA_HOME (GenericDataLocation)
    static QString genericCacheDir(); // XDG_CACHE_HOME (GenericCacheLocation)
    static QString documents();
    static QString temporary();

    static QString dataDir();               // <generic data>/<slug>
    static QString cacheDir();              // <generic cache>/<slug>
    static QString userSettingsFile();      // <data>/settings.json
    static QString sectionedSettingsFile(); // <data>/app_prefs.json
    static QString databaseFile();          // <data>/<slug>.sqlite
    static QString playerCacheDir();        // <cache>/mpv_cache
    static QString imageCacheDir();         // <cache>/images
    static QString guideDownloadDir();      // <cache>/guides
    static QString documentsSlugDir();      // <documents>/<slug>

    // A file of the earlier layout that could not be carried over into the
    // data folder stays in use where it is for this run (StorageUpgrade); an
    // empty path goes back to the data folder's.
    static void keepDatabaseFileForRun(const QString &path);
    static void keepSectionedSettingsFileForRun(const QString &path);

    // Tests point the base folders at a temporary folder; empty restores the
    // real ones. Also drops the files kept for the run.
    static void setRootsForTesting(const QString &genericData, const QString &documents,
                                   const QString &genericCache = {});
};

} // namespace morvet
