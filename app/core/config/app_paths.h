#pragma once

#include <QString>

namespace morvet {

// The standard folders and the files the application keeps in them.
// application support = ~/.local/share (GenericDataLocation)
// documents           = $HOME/Documents when it exists, else DocumentsLocation
// temporary           = QDir::tempPath()
// cache               = ~/.cache (GenericCacheLocation)
// Nothing here creates a folder; callers create what they write into.
class AppPaths {
public:
    static QString applicationSupport();
    static QString documents();
    static QString temporary();
    static QString cache();

    static QString slugDir();               // <application support>/<slug>
    static QString userSettingsFile();      // <application support>/<slug>/settings.json
    static QString sectionedSettingsFile(); // <application support>/settings.json
    static QString databaseFile();          // <application support>/<slug>.sqlite
    static QString documentsSlugDir();      // <documents>/<slug>
    static QString playerCacheDir();        // <application support>/<slug>/mpv_cache
    static QString cacheSlugDir();          // <cache>/<slug>
    static QString imageCacheDir();         // <cache>/<slug>/images
    static QString guideDownloadDir();      // <cache>/<slug>/guides

    // Tests point the roots at a temporary folder; empty restores the real ones.
    static void setRootsForTesting(const QString &applicationSupport, const QString &documents,
                                   const QString &cache = {});
};

} // namespace morvet
