#include "core/prefs/settings_file.h"

#include "core/config/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace morvet {

SettingsFile::Contents SettingsFile::read(const QString &path) {
    Contents contents;
    const QFileInfo info(path);
    if (!info.exists())
        return contents;
    contents.exists = true;
    contents.regularFile = info.isFile();
    if (info.isDir()) {
        contents.readError = QStringLiteral("could not read %1: it is a folder").arg(path);
        return contents;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        contents.readError = QStringLiteral("could not read %1: %2").arg(path, file.errorString());
        return contents;
    }
    contents.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        contents.readError = QStringLiteral("could not read %1: %2").arg(path, file.errorString());
    return contents;
}

QString SettingsFile::writeAtomically(const QString &path, const QByteArray &bytes, bool keepAside) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!PrivateFiles::makeFolders(folder))
        return QStringLiteral("could not create the folder %1").arg(folder);

    if (keepAside && QFileInfo(path).isFile()) {
        const QString backup = backupPath(path);
        if (QFileInfo::exists(backup) && !QFile::remove(backup))
            return QStringLiteral("could not replace %1").arg(backup);
        if (!QFile::rename(path, backup))
            return QStringLiteral("could not keep the unreadable %1 aside as %2").arg(path, backup);
        PrivateFiles::restrict(backup);
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("could not write %1: %2").arg(path, file.errorString());
    // The new file replaces the old one, so it takes these permissions, not
    // the old file's (which QSaveFile would copy). A file system without
    // permissions refuses; the settings are written all the same.
    file.setPermissions(PrivateFiles::kFilePermissions);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("could not write %1: %2").arg(path, reason);
    }
    if (!file.commit())
        return QStringLiteral("could not write %1: %2").arg(path, file.errorString());
    return {};
}

bool SettingsFile::isBlank(const QByteArray &bytes) {
    for (const char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

} // namespace morvet
