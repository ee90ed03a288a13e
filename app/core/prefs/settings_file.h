#pragma once

#include <QByteArray>
#include <QString>

namespace morvet {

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

    static Contents read(const QString &path);

    // Where an unreadable settings file is kept before it is rewritten.
    static QString backupPath(const QString &path) { return path + QStringLiteral(".bak"); }

    // Writes bytes through a temporary file renamed into place, creating the
    // folder when it is missing (owner-only, like the file, see PrivateFiles). With keepAside, a plain file at the path is
    // first moved to backupPath() (replacing an older copy), so its content
    // survives the rewrite. Returns an empty text on success, else the reason.
    static QString writeAtomically(const QString &path, const QByteArray &bytes, bool keepAside);

    // True when the bytes are nothing but white space.
    static bool isBlank(const QByteArray &bytes);
};

} // namespace morvet
