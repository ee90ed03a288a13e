/*
 * Checks how the data folder of the app's former name, "tavelo", is taken over under the current
 * one. Most tests call migrateIn on a single base folder; the last two go through run, which gets
 * its folders from AppPaths and the target name from AppConfig. Each outcome is judged by the
 * folders on disk and by the log, where a migration leaves exactly one line and a skipped one
 * leaves none. Name, roots and the forced rename failure are process-wide, so the fixture resets
 * them after each test.
 */
#include "core/prefs/legacy_storage_migration.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"

#include "support/files.h"
#include "support/async.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::readFile;
using morvet::test::writeFile;
using morvet::test::await;
using morvet::test::LogCapture;

namespace {

class LegacyStorageMigrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
        m_base = m_dir.path();
        // Both folders lie side by side in one base, so the ordinary case is a plain rename.
        m_legacy = m_dir.filePath(QStringLiteral("tavelo"));
        m_target = m_dir.filePath(QStringLiteral("morvet"));
    }
    // These settings outlive the fixture: a rename failure left switched on would send every later
    // migration down the copy path.
    void TearDown() override {
        LegacyStorageMigration::setRenameFailsForTesting(false);
        AppPaths::setRootsForTesting(QString(), QString());
        AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
    }

    // A legacy folder with a file, a hidden file and a nested folder.
    void makeLegacy(const QString &legacy) {
        writeFile(legacy + QStringLiteral("/settings.json"), R"({"locale":"de"})");
        writeFile(legacy + QStringLiteral("/.hidden"), "h");
        writeFile(legacy + QStringLiteral("/mpv_cache/a/b.bin"), "bin");
        // Holds no file, so a copy that creates folders only on the way to their files would miss
        // it.
        QDir().mkpath(legacy + QStringLiteral("/empty"));
    }
    void expectLegacyContent(const QString &folder) {
        EXPECT_EQ(readFile(folder + QStringLiteral("/settings.json")), R"({"locale":"de"})");
        EXPECT_EQ(readFile(folder + QStringLiteral("/.hidden")), "h");
        EXPECT_EQ(readFile(folder + QStringLiteral("/mpv_cache/a/b.bin")), "bin");
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/empty")).isDir());
    }

    QTemporaryDir m_dir;
    QString m_base, m_legacy, m_target;
};

TEST_F(LegacyStorageMigrationTest, RenamesTheLegacyFolder) {
    makeLegacy(m_legacy);
    LogCapture log;
    // Only the base and the new name are passed; the former name is known to the migration itself.
    await(LegacyStorageMigration::migrateIn(m_base, QStringLiteral("morvet")));
    expectLegacyContent(m_target);
    EXPECT_FALSE(QFileInfo::exists(m_legacy));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("[Morvet] migrated legacy storage ") + m_legacy +
                                       QStringLiteral(" -> ") + m_target});
}

TEST_F(LegacyStorageMigrationTest, CopiesWhenTheRenameFails) {
    makeLegacy(m_legacy);
    // The link points to a real file, so its absence from the copy comes from being a link and not
    // from being broken.
    QFile::link(m_legacy + QStringLiteral("/settings.json"), m_legacy + QStringLiteral("/link"));
    LegacyStorageMigration::setRenameFailsForTesting(true);
    LogCapture log;
    await(LegacyStorageMigration::migrateIn(m_base, QStringLiteral("morvet")));
    expectLegacyContent(m_target);
    expectLegacyContent(m_legacy); // the legacy folder stays
    EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral("/link"))) << "links are skipped";
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("[Morvet] copied legacy storage ") + m_legacy +
                                       QStringLiteral(" -> ") + m_target});
}

TEST_F(LegacyStorageMigrationTest, DoesNothingWithoutLegacyOrWithAnExistingTarget) {
    // One capture spans all three cases, so the check at the end shows that each of them was
    // silent.
    LogCapture log;
    await(LegacyStorageMigration::migrateIn(m_base, QStringLiteral("morvet")));
    EXPECT_FALSE(QFileInfo::exists(m_target)) << "no legacy folder";

    makeLegacy(m_legacy);
    // The two locales tell the folders apart: "de" in the target would mean that the legacy file
    // had overwritten it.
    writeFile(m_target + QStringLiteral("/settings.json"), R"({"locale":"tr"})");
    await(LegacyStorageMigration::migrateIn(m_base, QStringLiteral("morvet")));
    expectLegacyContent(m_legacy);
    EXPECT_EQ(readFile(m_target + QStringLiteral("/settings.json")), R"({"locale":"tr"})");
    EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral("/.hidden"))) << "nothing merged";

    // A matching name is not enough; the legacy entry has to be a folder.
    writeFile(m_dir.filePath(QStringLiteral("other/tavelo")), "a file, not a folder");
    await(LegacyStorageMigration::migrateIn(m_dir.filePath(QStringLiteral("other")), QStringLiteral("morvet")));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("other/morvet"))));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(LegacyStorageMigrationTest, RunMigratesApplicationSupportAndDocuments) {
    const QString support = m_dir.filePath(QStringLiteral("support"));
    const QString documents = m_dir.filePath(QStringLiteral("docs"));
    // The folder name is the slug of this name: lower case, each run of other characters turned
    // into one underscore and none left at the end, so "My TV+ Box!" becomes "my_tv_box".
    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("My TV+ Box!")));
    AppPaths::setRootsForTesting(support, documents);
    makeLegacy(support + QStringLiteral("/tavelo"));
    writeFile(documents + QStringLiteral("/tavelo/downloads/film.mkv"), "video");

    LogCapture log;
    await(LegacyStorageMigration::run());
    expectLegacyContent(support + QStringLiteral("/my_tv_box"));
    EXPECT_EQ(readFile(documents + QStringLiteral("/my_tv_box/downloads/film.mkv")), "video");
    // One line for each of the two roots. The count stays at 2 after the second run, which finds
    // both targets in place.
    EXPECT_EQ(log.lines().size(), 2);

    await(LegacyStorageMigration::run()); // once the target exists it never acts again
    EXPECT_EQ(log.lines().size(), 2);
}

TEST_F(LegacyStorageMigrationTest, RunDoesNothingUnderTheFormerName) {
    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Tavelo")));
    // The test rests on this: only when the slug equals the former name are the legacy and target
    // folders the same, leaving nothing to migrate.
    ASSERT_EQ(AppConfig::instance().slug, QStringLiteral("tavelo"));
    AppPaths::setRootsForTesting(m_base, m_dir.filePath(QStringLiteral("docs")));
    makeLegacy(m_legacy);
    LogCapture log;
    await(LegacyStorageMigration::run());
    expectLegacyContent(m_legacy);
    // The documents root lies in this base as well, so the list also shows that no "docs" folder
    // was created.
    EXPECT_EQ(QDir(m_base).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("tavelo")});
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace
