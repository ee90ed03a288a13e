#include "core/config/private_files.h"

#include "core/config/app_paths.h"
#include "core/utils/log.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvet {

namespace {

constexpr mode_t kOwnerFile = S_IRUSR | S_IWUSR;
constexpr mode_t kOwnerFolder = S_IRWXU;
constexpr mode_t kGroupAndOther = S_IRWXG | S_IRWXO;

QString reason(const QString &path, int error) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool PrivateFiles::makeFolders(const QString &path) {
    QStringList missing;
    QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(folder)) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString &each : missing) {
        // Another thread may make the same folder meanwhile; that is fine.
        if (::mkdir(QFile::encodeName(each).constData(), kOwnerFolder) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(path).isDir();
}

QString PrivateFiles::restrict(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT ? QString() : reason(path, errno);
    const mode_t mode = info.st_mode & 07777;
    if ((mode & kGroupAndOther) == 0)
        return {};
    if (::chmod(name.constData(), mode & ~kGroupAndOther) != 0)
        return reason(path, errno);
    return {};
}

QString PrivateFiles::prepareFile(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerFile);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno != EEXIST)
        return reason(path, errno);
    return restrict(path);
}

QStringList PrivateFiles::databaseCompanions(const QString &databaseFile) {
    return {databaseFile + QStringLiteral("-journal"), databaseFile + QStringLiteral("-wal"),
            databaseFile + QStringLiteral("-shm")};
}

QStringList PrivateFiles::restrictStorage() {
    // Only Morvet's own folders and what lies in them: a file elsewhere is
    // never Morvet's to change (a file kept in use for a run where the
    // earlier layout had it, StorageUpgrade, is Morvet's own).
    const QString sectioned = AppPaths::sectionedSettingsFile();
    QStringList paths = {AppPaths::dataDir(),
                         AppPaths::userSettingsFile(),
                         AppPaths::userSettingsFile() + QStringLiteral(".bak"), // kept aside when unreadable
                         sectioned,
                         AppPaths::databaseFile()};
    // Beside sectioned settings kept in the shared folder for the run, a
    // ".bak" is not known to be Morvet's.
    if (QFileInfo(sectioned).path() == AppPaths::dataDir())
        paths.append(sectioned + QStringLiteral(".bak"));
    paths += databaseCompanions(AppPaths::databaseFile());
    paths += {AppPaths::cacheDir(), AppPaths::imageCacheDir(), AppPaths::playerCacheDir()};
    QStringList failures;
    for (const QString &path : paths) {
        // Without a home folder the standard folders are empty; nothing is
        // changed then.
        if (path.isEmpty() || QFileInfo(path).isRelative())
            continue;
        const QString failure = restrict(path);
        if (!failure.isEmpty())
            failures.append(failure);
    }
    return failures;
}

QCoro::Task<> PrivateFiles::restrictStorageInBackground() {
    QFuture<QStringList> restricting = QtConcurrent::run(&PrivateFiles::restrictStorage);
    const QStringList failures = co_await restricting;
    for (const QString &failure : failures)
        log::app(QStringLiteral("could not make private ") + failure);
}

} // namespace morvet
