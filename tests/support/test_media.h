#pragma once

// Where the generated test media live (scripts/make-test-media, run by
// scripts/test into "<build>/test-media").
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace morvet::test {

inline QString testMediaDir() { return QStringLiteral(MORVET_BINARY_DIR) + QStringLiteral("/test-media"); }

// The path of one generated file, or empty when it has not been made.
inline QString testMediaFile(const QString &name) {
    const QString path = QDir(testMediaDir()).filePath(name);
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace morvet::test

// Skips the current test when the media files are missing.
#define MORVET_REQUIRE_TEST_MEDIA(name)                                                                         \
    do {                                                                                                        \
        if (::morvet::test::testMediaFile(QStringLiteral(name)).isEmpty())                                     \
            GTEST_SKIP() << "test media missing: run scripts/make-test-media "                                  \
                         << qPrintable(::morvet::test::testMediaDir()) << " (needs ffmpeg)";                   \
    } while (false)
