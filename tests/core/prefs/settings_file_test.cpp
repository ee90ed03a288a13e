#include "core/prefs/settings_file.h"

#include "support/failing_disk.h"
#include "support/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::makeWithMode;
using morvet::test::modeOf;
using morvet::test::readFile;
using morvet::test::FailingSettingsDisk;

// A settings file is the user's alone however it comes about: written new,
// written over a file that others could read (the replacement does not take
// the old file's permissions), or with the old file kept aside.
TEST(SettingsFile, WritesOwnerOnlyFilesAndFolders) {
    struct Case {
        const char *name;
        int existing; // -1: no file before
        bool keepAside;
    };
    const Case cases[] = {{"new", -1, false}, {"over", 0644, false}, {"aside", 0666, true}};
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("%1/settings.json").arg(QLatin1String(c.name)));
        if (c.existing >= 0)
            makeWithMode(path, c.existing);
        ASSERT_TRUE(SettingsFile::writeAtomically(path, "{\"locale\":\"de\"}", c.keepAside).ok()) << c.name;
        EXPECT_EQ(readFile(path), "{\"locale\":\"de\"}") << c.name;
        EXPECT_EQ(modeOf(path), 0600) << c.name;
        if (c.existing < 0) {
            EXPECT_EQ(modeOf(QFileInfo(path).path()), 0700) << c.name;
        }
        if (c.keepAside) {
            EXPECT_EQ(readFile(SettingsFile::backupPath(path)), "{}");
            EXPECT_EQ(modeOf(SettingsFile::backupPath(path)), 0600);
        }
    }
}

// What reaches the disk decides, not what the writer took: a disk that takes
// the bytes into a buffer and refuses them at the flush, or refuses the sync,
// leaves the old file byte for byte, and nothing of the new one behind.
TEST(SettingsFile, AWriteTheDiskRefusesLeavesTheOldFileAsItWas) {
    using Fault = FailingSettingsDisk::Fault;
    using Cause = SettingsWriteError::Cause;
    const struct {
        Fault fault;
        Cause cause;
    } cases[] = {
        {Fault::RefusedWrite, Cause::DiskFull},
        {Fault::LostBuffer, Cause::DiskFull},
        {Fault::RefusedSync, Cause::DiskFull},
        {Fault::BrokenSync, Cause::Other},
    };
    const QByteArray before = R"({"locale":"tr","playback_quality":"720p"})";
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.fault));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("morvet/settings.json"));
        morvet::test::writeFile(path, before);
        SettingsFile::Written written;
        {
            FailingSettingsDisk disk(c.fault);
            written = SettingsFile::writeAtomically(path, R"({"locale":"de"})", false);
        }
        EXPECT_FALSE(written.ok());
        EXPECT_TRUE(written.error.contains(path)) << written.error.toStdString();
        EXPECT_EQ(written.failure(QString()).cause(), c.cause);
        EXPECT_EQ(readFile(path), before);
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.json")})
            << "the new file is removed";

        EXPECT_TRUE(SettingsFile::writeAtomically(path, R"({"locale":"de"})", false).ok()) << "a good disk takes it";
        EXPECT_EQ(readFile(path), R"({"locale":"de"})");
    }
}

TEST(SettingsFile, WhatAFailedCallMeansForAPerson) {
    using Cause = SettingsWriteError::Cause;
    const struct {
        int error;
        Cause cause;
    } cases[] = {{ENOSPC, Cause::DiskFull}, {EDQUOT, Cause::DiskFull}, {EACCES, Cause::NotWritable},
                 {EPERM, Cause::NotWritable}, {EROFS, Cause::NotWritable}, {EIO, Cause::Other}, {0, Cause::Other}};
    for (const auto &c : cases)
        EXPECT_EQ(SettingsWriteError::causeOf(c.error), c.cause) << c.error;
}

// A file that cannot be read as settings is copied aside at once, owner-only,
// and the file itself stays; a copy cut short is no copy.
TEST(SettingsFile, AnUnreadableFileIsCopiedAside) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    morvet::test::writeFile(path, R"({"locale":"de", "playb)");
    morvet::test::writeFile(SettingsFile::backupPath(path), "an older copy");
    EXPECT_EQ(SettingsFile::keepCopy(path), SettingsFile::backupPath(path));
    EXPECT_EQ(readFile(SettingsFile::backupPath(path)), R"({"locale":"de", "playb)");
    EXPECT_EQ(readFile(path), R"({"locale":"de", "playb)");
    EXPECT_EQ(modeOf(SettingsFile::backupPath(path)), 0600);
    EXPECT_TRUE(SettingsFile::keepCopy(dir.filePath(QStringLiteral("missing.json"))).isEmpty());
}

// A write cut off by the end of the process leaves its new file; the next
// read of the store's file removes it, and nothing else.
TEST(SettingsFile, NewFilesOfAWriteCutOffAreRemoved) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    for (const char *name : {"settings.json", "settings.json.new-a1B2c3", "settings.json.bak", "settings.json.new-x",
                             "app_prefs.json.new-a1B2c3"})
        morvet::test::writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    SettingsFile::removeLeftovers(path);
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, QStringList({"app_prefs.json.new-a1B2c3", "settings.json", "settings.json.bak", "settings.json.new-x"}));
}
