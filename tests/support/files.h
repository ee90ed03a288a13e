#pragma once

// Small file helpers for tests that arrange or inspect files on disk.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace morvet::test {

// The file's bytes, or "<missing>" when it cannot be read (so an assertion
// shows the difference between an empty file and no file).
inline QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes bytes over the file, creating its folder first.
inline void writeFile(const QString &path, const QByteArray &bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// The permission bits of what is at path (0644, 0700, ...), or -1 when
// nothing is there.
inline int modeOf(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// Makes a file (with its folder) or a folder and gives it the permission bits.
inline void makeWithMode(const QString &path, int mode, bool folder = false) {
    if (folder)
        ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    else
        writeFile(path, "{}");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0) << path.toStdString();
}

// What a folder made without asking for permissions gets (0777 less the umask).
inline int defaultFolderMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<int>(0777 & ~mask);
}

} // namespace morvet::test
