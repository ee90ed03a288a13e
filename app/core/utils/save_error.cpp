#include "core/utils/save_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>
#include <unistd.h>

namespace morvet {

SaveFailureReason probeSaveFolder(const QString &folder) {
    QString dir = QFileInfo(folder).absoluteFilePath();
    while (!dir.isEmpty() && !QFileInfo(dir).isDir()) {
        const QString up = QFileInfo(dir).absolutePath();
        if (up == dir)
            break;
        dir = up;
    }
    const QByteArray path = QFile::encodeName(dir);
    if (::access(path.constData(), W_OK) != 0)
        return SaveFailureReason::ReadOnly; // EACCES or EROFS
    struct statvfs fs {};
    if (::statvfs(path.constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return SaveFailureReason::ReadOnly;
        const qint64 freeBytes = qint64(fs.f_bavail) * qint64(fs.f_frsize);
        if (freeBytes < kNearlyFullBytes || (fs.f_files > 0 && fs.f_favail == 0))
            return SaveFailureReason::DiskFull;
    }
    return SaveFailureReason::Other;
}

} // namespace morvet
