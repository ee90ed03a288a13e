#pragma once

#include "core/utils/app_error.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace morvet {

// A settings file that could not be written. The file on disk is the one
// before the write, byte for byte; the store keeps the change in memory for
// the run. The message names the file and the system's reason (for the log);
// cause() is what a person is told.
class SettingsWriteError : public AppError {
public:
    enum class Cause { DiskFull, NotWritable, Other };

    SettingsWriteError(const QString &message, Cause cause) : AppError(message), m_cause(cause) {}
    Cause cause() const { return m_cause; }

    // ENOSPC and EDQUOT: the disk is full; EACCES, EPERM and EROFS: the
    // folder cannot be written; anything else: other.
    static Cause causeOf(int systemError);

private:
    Cause m_cause;
};

// What the first read of a settings file found wrong with it: the file is
// there but could not be read as settings, so its store starts from the
// defaults.
struct SettingsDamage {
    QString path;   // the file
    QString keptAs; // where a copy of its content was kept; empty when none was made
};

// The blocking file work of the settings stores. Call it off the UI thread
// (the stores run it on their own one-thread pool).
class SettingsFile {
public:
    struct Contents {
        bool exists = false;      // something is at the path
        bool regularFile = false; // ... and it is a plain file
        QByteArray bytes;
        QString readError;        // set when it exists but could not be read
    };

    // The outcome of a write: an empty error when the new file is in place.
    struct Written {
        QString error;       // the reason, naming the file
        int systemError = 0; // errno of the call that failed, 0 when none

        bool ok() const { return error.isEmpty(); }
        SettingsWriteError failure(const QString &what) const;
    };

    static Contents read(const QString &path);

    // Where an unreadable settings file is kept before it is rewritten.
    static QString backupPath(const QString &path) { return path + QStringLiteral(".bak"); }

    // Copies an unreadable file to backupPath() (replacing an older copy),
    // owner-only, leaving the file itself as it is. Returns the copy's path,
    // or an empty text when no copy could be made.
    static QString keepCopy(const QString &path);

    // Writes bytes into a new file beside path and renames it into place,
    // creating the folder when it is missing (owner-only, like the file, see
    // PrivateFiles). The rename happens only once the bytes are on the disk:
    // every write returned, the file synced, and its size on disk is the
    // size of the bytes (a disk that fills up may take the bytes into a
    // buffer and refuse them only when they are flushed). Any failure before
    // the rename removes the new file and leaves the old one byte for byte.
    // With keepAside, a plain file at the path is first moved to
    // backupPath() (replacing an older copy), so its content survives the
    // rewrite.
    static Written writeAtomically(const QString &path, const QByteArray &bytes, bool keepAside);

    // Removes new files a write left beside path when the process ended in
    // the middle of it (one copy of Morvet runs per data folder, so no
    // write of another is under way).
    static void removeLeftovers(const QString &path);

    // True when the bytes are nothing but white space.
    static bool isBlank(const QByteArray &bytes);

    // The calls that put the bytes on the disk; tests put failing ones in
    // place (a disk that fills up, a file system that refuses the sync).
    struct DiskCalls {
        ssize_t (*write)(int fd, const void *data, size_t size);
        int (*sync)(int fd);
    };
    static DiskCalls systemDiskCalls();
    // Replaces the calls for every write that starts afterwards;
    // systemDiskCalls() puts the real ones back.
    static void setDiskCallsForTesting(DiskCalls calls);
};

} // namespace morvet
