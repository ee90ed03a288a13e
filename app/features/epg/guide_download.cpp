/*
 * Ties a download file's life to an object: creating one makes the file and takes an flock on it,
 * and destroying it removes the file and closes the descriptor. The sweep tries the same lock on
 * each file it finds and removes those it obtains. Since the kernel drops an flock when its last
 * descriptor closes, a killed process leaves a file that the next sweep can lock.
 */
#include "features/epg/guide_download.h"

#include "core/config/app_paths.h"
#include "core/config/private_files.h"
#include "core/utils/app_error.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace morvet {

namespace {

// O_CLOEXEC keeps the descriptor out of programs this process starts, where an inherited copy
// would keep the lock held. An open interrupted by a signal is tried again.
int openFile(const QString &path, int flags, mode_t mode = 0) {
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

std::unique_ptr<GuideDownload> GuideDownload::create() {
    const QString folder = AppPaths::guideDownloadDir();
    if (!PrivateFiles::makeFolders(folder))
        throw AppError(QStringLiteral("Cannot make the guide download folder %1").arg(folder));
    const QString path =
        QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".xml"));
    // O_EXCL turns a name that is already there into an error, so a file of another fetch is never
    // taken over.
    const int fd = openFile(path, O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw AppError(QStringLiteral("Cannot make the guide download %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // A sweep that opened the file before this lock removes nothing it
    // cannot lock, and none can lock it from here on.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept first, as close() and the removal may change errno before the message is built.
        const int error = errno;
        ::close(fd);
        QFile::remove(path);
        throw AppError(QStringLiteral("Cannot lock the guide download %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    return std::unique_ptr<GuideDownload>(new GuideDownload(path, fd));
}

GuideDownload::~GuideDownload() {
    // Removed while the lock is still held: the name is gone before anyone else could lock it.
    QFile::remove(m_path);
    ::close(m_fd); // the lock goes with it
}

// flock conflicts between separate opens even inside one process, so the downloads of this very
// run are skipped as well.
int GuideDownload::removeUnowned() {
    const QDir folder(AppPaths::guideDownloadDir());
    int removed = 0;
    const QStringList names = folder.entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        // O_NOFOLLOW refuses a link that took the name's place after the listing. Reading is
        // enough to take an flock.
        const int fd = openFile(path, O_RDONLY | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Held by a fetch: its own to remove.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && QFile::remove(path))
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace morvet
