/*
 * Reads a settings file, keeps copies of unusable ones and replaces the file through a temporary
 * neighbour. A write prepares the folder, moves the old file aside if asked, then writes, syncs,
 * measures and closes the new file before renaming it over the path. NewFile owns that temporary
 * file and deletes it on every early return, until renamed() is called. Failures come back as
 * values with a text and an errno, which failure() turns into an exception object. The disk calls
 * are shared between threads and guarded by a mutex.
 */
#include "core/prefs/settings_file.h"

#include "core/config/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvet {

namespace {

std::mutex diskCallsMutex;
SettingsFile::DiskCalls diskCalls = SettingsFile::systemDiskCalls();

// Copies the pair under the lock, so a caller gets a write and a sync that belong together and
// holds no lock during the disk work.
SettingsFile::DiskCalls currentDiskCalls() {
    const std::lock_guard lock(diskCallsMutex);
    return diskCalls;
}

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

SettingsFile::Written failed(const QString &path, int error) {
    return {QStringLiteral("could not write %1: %2").arg(path, systemText(error)), error};
}

// The new file beside the old one, until it is renamed into place or removed.
class NewFile {
public:
    explicit NewFile(const QString &path) {
        // The same folder means the same file system, which rename needs to replace the file in
        // one step. mkostemp overwrites the six X in this buffer, so m_name then holds the real
        // name.
        m_name = QFile::encodeName(path) + QByteArrayLiteral(".new-XXXXXX");
        m_fd = ::mkostemp(m_name.data(), O_CLOEXEC); // owner-only (0600)
        if (m_fd < 0)
            m_error = errno;
    }
    ~NewFile() {
        // A return value built from errno is complete before this destructor runs, so the close
        // and unlink here cannot alter the reported error.
        close();
        if (!m_renamed)
            ::unlink(m_name.constData());
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    int fd() const { return m_fd; }
    int openError() const { return m_error; }
    const QByteArray &name() const { return m_name; }

    // 0, or the errno of the close (a file system may report a failed write
    // only there).
    int close() {
        if (m_fd < 0)
            return 0;
        const int rc = ::close(m_fd);
        // Cleared even when the close fails, so the destructor cannot close a number that another
        // thread may have been given since.
        m_fd = -1;
        return rc == 0 ? 0 : errno;
    }
    void renamed() { m_renamed = true; }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_error = 0;
    bool m_renamed = false;
};

void syncFolder(const QString &folder) {
    // The rename itself reaches the disk; a failure here changes nothing
    // for the file, which is in place either way.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

SettingsWriteError::Cause SettingsWriteError::causeOf(int systemError) {
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return Cause::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return Cause::NotWritable;
    default:
        return Cause::Other;
    }
}

SettingsWriteError SettingsFile::Written::failure(const QString &what) const {
    return SettingsWriteError(what + error, SettingsWriteError::causeOf(systemError));
}

SettingsFile::DiskCalls SettingsFile::systemDiskCalls() { return {&::write, &::fsync}; }

void SettingsFile::setDiskCallsForTesting(DiskCalls calls) {
    const std::lock_guard lock(diskCallsMutex);
    diskCalls = calls;
}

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
    // A read can fail halfway with some bytes already returned, so readError must be checked
    // before bytes is used.
    if (file.error() != QFileDevice::NoError)
        contents.readError = QStringLiteral("could not read %1: %2").arg(path, file.errorString());
    return contents;
}

QString SettingsFile::keepCopy(const QString &path) {
    const QString backup = backupPath(path);
    const QString copy = backup + QStringLiteral(".new");
    // QFile::copy fails when its destination exists, so a leftover from an interrupted run would
    // block every later copy.
    QFile::remove(copy);
    // A copy cut short by a full disk is no copy, and an older copy stays
    // until a whole one replaces it.
    if (!QFile::copy(path, copy) || QFileInfo(copy).size() != QFileInfo(path).size()) {
        QFile::remove(copy);
        return {};
    }
    PrivateFiles::restrict(copy);
    // The system call replaces an existing backup in one step, whereas QFile::rename would refuse
    // to.
    if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(backup).constData()) != 0) {
        QFile::remove(copy);
        return {};
    }
    return backup;
}

SettingsFile::Written SettingsFile::writeAtomically(const QString &path, const QByteArray &bytes, bool keepAside) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!PrivateFiles::makeFolders(folder))
        return {QStringLiteral("could not create the folder %1").arg(folder), errno};

    if (keepAside && QFileInfo(path).isFile()) {
        const QString backup = backupPath(path);
        if (QFileInfo::exists(backup) && !QFile::remove(backup))
            return {QStringLiteral("could not replace %1").arg(backup), errno};
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) != 0)
            return {QStringLiteral("could not keep the unreadable %1 aside as %2").arg(path, backup), errno};
        PrivateFiles::restrict(backup);
    }

    // Taken once per write, so a swap made during the loop does not mix two sets of calls.
    const DiskCalls calls = currentDiskCalls();
    NewFile file(path);
    if (file.fd() < 0)
        return failed(path, file.openError());
    // The new file replaces the old one, so it has these permissions (mkostemp
    // made it so), not the old file's.
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    // A write may take fewer bytes than offered: if 4 of 10 are taken, data moves on by 4 and the
    // next round offers 6.
    while (left > 0) {
        const ssize_t written = calls.write(file.fd(), data, left);
        // A signal arrived before anything was written, so the same bytes are offered again.
        if (written < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno and would repeat forever, so it ends the write and is
        // reported as a full disk.
        if (written <= 0)
            return failed(path, written < 0 ? errno : ENOSPC);
        data += written;
        left -= size_t(written);
    }
    // Must precede the rename: after a power cut the path could otherwise name a file whose
    // content never arrived.
    if (calls.sync(file.fd()) != 0)
        return failed(path, errno);
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0)
        return failed(path, errno);
    // With 500 bytes given and 300 on disk the text says "300 of 500", and ENOSPC makes causeOf()
    // answer DiskFull.
    if (status.st_size != qint64(bytes.size()))
        return {QStringLiteral("could not write %1: %2 of %3 bytes reached the disk")
                    .arg(path)
                    .arg(qint64(status.st_size))
                    .arg(bytes.size()),
                ENOSPC};
    // Closed here because the destructor drops the result, and a late write error must still stop
    // the rename.
    if (const int error = file.close(); error != 0)
        return failed(path, error);
    if (::rename(file.name().constData(), QFile::encodeName(path).constData()) != 0)
        return failed(path, errno);
    // Only after a successful rename: the temporary name is gone by then, and the destructor must
    // not unlink it.
    file.renamed();
    syncFolder(folder);
    return {};
}

void SettingsFile::removeLeftovers(const QString &path) {
    // The pattern wants a dash and six characters, as mkostemp makes them:
    // "settings.json.new-a1B2c3" goes, while "settings.json.bak.new" from keepCopy() does not
    // match.
    const QFileInfo file(path);
    const QDir folder = file.dir();
    for (const QString &name : folder.entryList({file.fileName() + QStringLiteral(".new-??????")}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
}

// Empty input counts as blank; a zero byte does not.
bool SettingsFile::isBlank(const QByteArray &bytes) {
    for (const char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

} // namespace morvet
