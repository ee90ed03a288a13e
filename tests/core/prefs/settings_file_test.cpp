#include "core/prefs/settings_file.h"

#include "support/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::makeWithMode;
using morvet::test::modeOf;
using morvet::test::readFile;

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
        ASSERT_TRUE(SettingsFile::writeAtomically(path, "{\"locale\":\"de\"}", c.keepAside).isEmpty()) << c.name;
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
