#pragma once

#include <QString>

namespace morvet {

// The folders the settings page's cache block empties, each with the folder it
// must lie inside.
struct CacheFolders {
    QString images;     // downloaded network images
    QString imagesRoot;
    QString player;     // the player's disk cache
    QString playerRoot;

    // The program's own: AppPaths::imageCacheDir() and
    // AppPaths::playerCacheDir(), both under AppPaths::cacheDir().
    static CacheFolders standard();
};

// Empties the decoded images kept in memory, then both folders. A folder that
// does not exist has nothing to clear. Throws AppError when a folder is a link,
// lies outside its root, cannot be listed, or still holds entries afterwards
// (naming the folder and how many); the other folder is emptied all the
// same. A clearing that did not happen is never taken for one that did.
// Blocking: run it off the UI thread.
void clearCaches(const CacheFolders &folders);

} // namespace morvet
