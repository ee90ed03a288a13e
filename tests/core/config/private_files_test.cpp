/*
 * Checks on real temporary files that private data ends up open to its owner alone. Files and
 * folders are made with known modes, passed to PrivateFiles, and their modes read back. restrict()
 * and prepareFile() return something empty on success, while makeFolders() returns true.
 */
#include "core/config/private_files.h"

#include "support/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::makeWithMode;
using morvet::test::modeOf;
using morvet::test::readFile;

TEST(PrivateFiles, RestrictTakesOnlyGroupAndOtherAccessAway) {
    struct Case {
        bool folder;
        int before, after;
    };
    // Each expected mode is the old one masked with 0700, not a fixed value: 0755 gives 0700 even
    // for a file, and 0644 gives 0600.
    const Case cases[] = {
        {false, 0644, 0600}, {false, 0666, 0600}, {false, 0755, 0700}, {false, 0600, 0600},
        {false, 0400, 0400}, // read-only stays read-only
        {true, 0755, 0700},  {true, 0777, 0700},  {true, 0750, 0700},  {true, 0700, 0700},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::number(n++));
        makeWithMode(path, c.before, c.folder);
        EXPECT_TRUE(PrivateFiles::restrict(path).isEmpty());
        EXPECT_EQ(modeOf(path), c.after) << std::oct << c.before << (c.folder ? " folder" : " file");
    }
    // A path that does not exist counts as success.
    EXPECT_TRUE(PrivateFiles::restrict(dir.filePath("missing")).isEmpty());
}

TEST(PrivateFiles, MakesMissingFoldersAndFilesOwnerOnlyAndLeavesExistingParents) {
    QTemporaryDir dir;
    makeWithMode(dir.filePath("shared"), 0755, true);
    ASSERT_TRUE(PrivateFiles::makeFolders(dir.filePath("shared/a/b")));
    EXPECT_EQ(modeOf(dir.filePath("shared")), 0755); // not made here: left alone
    EXPECT_EQ(modeOf(dir.filePath("shared/a")), 0700);
    EXPECT_EQ(modeOf(dir.filePath("shared/a/b")), 0700);
    EXPECT_TRUE(PrivateFiles::makeFolders(dir.filePath("shared/a/b"))); // already there

    // A plain file in the middle of the path makes makeFolders() fail. The same file, still 0644,
    // is narrowed by prepareFile() below.
    makeWithMode(dir.filePath("file"), 0644);
    EXPECT_FALSE(PrivateFiles::makeFolders(dir.filePath("file/below")));

    EXPECT_TRUE(PrivateFiles::prepareFile(dir.filePath("new.sqlite")).isEmpty());
    EXPECT_EQ(modeOf(dir.filePath("new.sqlite")), 0600);
    EXPECT_EQ(readFile(dir.filePath("new.sqlite")), "");
    EXPECT_TRUE(PrivateFiles::prepareFile(dir.filePath("file")).isEmpty());
    EXPECT_EQ(modeOf(dir.filePath("file")), 0600);
    EXPECT_EQ(readFile(dir.filePath("file")), "{}"); // what was there stays
    // prepareFile() does not create parent folders, so they must exist beforehand.
    EXPECT_FALSE(PrivateFiles::prepareFile(dir.filePath("no/such/folder/x")).isEmpty());
}
