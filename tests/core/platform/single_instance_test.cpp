// One Morvet per data folder: a later start on the folder hands over to the
// first (which is asked for its window) and ends; once the first has gone,
// or when its lock was left by a process that has ended, a start holds the
// folder again.
#include "core/platform/single_instance.h"

#include "support/async.h"
#include "support/files.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>


using namespace morvet;
using morvet::test::await;

TEST(SingleInstance, ALaterStartHandsOverToTheFirst) {
    QTemporaryDir dir;
    const QString data = dir.filePath("data/morvet");
    SingleInstance first(data, "morvet");
    ASSERT_EQ(await(first.claim()), SingleInstance::Claim::First);
    EXPECT_TRUE(QFileInfo::exists(QDir(data).filePath("morvet.lock")));
    EXPECT_EQ(morvet::test::modeOf(QDir(data).filePath("morvet.lock")), 0600);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    for (int start = 1; start <= 2; ++start) {
        SingleInstance later(data, "morvet");
        EXPECT_EQ(await(later.claim()), SingleInstance::Claim::HandedOver) << start;
        EXPECT_EQ(raised.count(), start);
    }

    // Another data folder is another library.
    SingleInstance elsewhere(dir.filePath("other/morvet"), "morvet");
    EXPECT_EQ(await(elsewhere.claim()), SingleInstance::Claim::First);
    EXPECT_NE(SingleInstance::socketPath(data), SingleInstance::socketPath(dir.filePath("other/morvet")));
}

TEST(SingleInstance, TheFolderIsFreeOnceTheFirstHasGone) {
    QTemporaryDir dir;
    const QString data = dir.filePath("morvet");
    {
        SingleInstance first(data, "morvet");
        ASSERT_EQ(await(first.claim()), SingleInstance::Claim::First);
    }
    SingleInstance next(data, "morvet");
    EXPECT_EQ(await(next.claim()), SingleInstance::Claim::First);
    SingleInstance later(data, "morvet");
    EXPECT_EQ(await(later.claim()), SingleInstance::Claim::HandedOver);
}

// A start that was killed leaves its lock file and its socket behind; the
// next start takes the folder all the same.
TEST(SingleInstance, ALockLeftByAnEndedProcessIsTakenOver) {
    QTemporaryDir dir;
    const QString data = dir.filePath("morvet");
    const QString lockPath = QDir(data).filePath("morvet.lock");
    ASSERT_TRUE(QDir().mkpath(data));
    // The lock file as this process writes it, naming a process that does
    // not run (beyond the largest process number).
    QByteArray content;
    {
        QLockFile sample(dir.filePath("sample.lock"));
        ASSERT_TRUE(sample.tryLock(0));
        content = morvet::test::readFile(dir.filePath("sample.lock"));
    }
    content = "2147483000" + content.mid(content.indexOf('\n'));
    morvet::test::writeFile(lockPath, content);
    morvet::test::writeFile(SingleInstance::socketPath(data), "left behind");

    SingleInstance next(data, "morvet");
    EXPECT_EQ(await(next.claim()), SingleInstance::Claim::First);
    SingleInstance later(data, "morvet");
    EXPECT_EQ(await(later.claim()), SingleInstance::Claim::HandedOver) << "it listens on the socket again";
}
