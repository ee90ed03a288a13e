#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace morvet {

// What Morvet keeps for its user is for that user alone: its data and cache
// folders, the two settings files, the database with its journal files, the
// player cache "mpv_cache" and the image disk cache are made owner-only (files
// 0600, folders 0700), and those made earlier with wider permissions are
// tightened at start. Nothing outside Morvet's own folders is changed. The user's documents folders (downloads, screenshots, saved
// images, translations) are the user's own files and keep the permissions
// their system gives them. Blocking file work: call it off the UI thread.
class PrivateFiles {
public:
    static constexpr QFile::Permissions kFilePermissions =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

    // Creates the folder and every missing parent, each owner-only; folders
    // that exist already are left as they are. False when the folder is not
    // there afterwards.
    static bool makeFolders(const QString &path);

    // Takes group and other access away from the file or folder at path (the
    // owner's own bits stay as they are). Nothing at path is no failure.
    // Returns the reason of a failure, or an empty text.
    static QString restrict(const QString &path);

    // Creates an empty owner-only file when nothing is at path, else
    // restricts what is there. Returns the reason of a failure, or an empty
    // text.
    static QString prepareFile(const QString &path);

    // The companions SQLite makes next to a database file.
    static QStringList databaseCompanions(const QString &databaseFile);

    // Restricts every file and folder of the storage that exists. Returns one
    // text per failure.
    static QStringList restrictStorage();

    // restrictStorage() on a worker; each failure is logged.
    static QCoro::Task<> restrictStorageInBackground();
};

} // namespace morvet
