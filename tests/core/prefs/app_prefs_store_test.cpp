/*
 * Runs the preferences store against real files in a temporary folder and checks both sides of it:
 * what a section read returns and which bytes end up on disk. A store takes the file in once,
 * answers later reads from memory and writes its whole content on each section write, so the tests
 * build a new store whenever they need the file itself to be read. Reads and writes are tasks that
 * may overlap, which is why several tests start them first and await them later. The rest covers
 * broken files, refused writes and the one shared store of the app.
 */
#include "core/prefs/app_prefs_store.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/state/app_scope.h"
#include "core/utils/app_error.h"

#include "support/failing_disk.h"
#include "support/files.h"
#include "support/async.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace morvet;
using morvet::test::readFile;
using morvet::test::writeFile;
using morvet::test::await;
using morvet::test::LogCapture;

namespace {

// Malformed text or a root that is no object gives an empty object and no error, so a mistyped
// literal shows up as a mismatch against {}.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(json).object(); }

class AppPrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("settings.json"));
    }
    // Replaces the fixture's store with one that has read nothing yet. A reference from an earlier
    // call dangles afterwards, so a test that calls this again must not go back to the old one.
    AppPrefsStore &store() {
        m_store = std::make_unique<AppPrefsStore>(m_path);
        return *m_store;
    }
    // Goes past the store to the disk, so it shows what was really written and not what is held in
    // memory.
    QJsonObject fileObject() const { return QJsonDocument::fromJson(readFile(m_path)).object(); }
    QString backup() const { return m_path + QStringLiteral(".bak"); }

    // Declared before m_store, so the store is destroyed first and the folder is removed only
    // after that.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<AppPrefsStore> m_store;
};

TEST_F(AppPrefsStoreTest, ReadSectionGivesObjectsOnly) {
    writeFile(m_path, R"({"subtitle":{"size":42,"color":"#ffffff"},"tracks":["en","de"],"adultFilter":"off","n":3})");
    AppPrefsStore &prefs = store();
    // An array, a string, a number and an absent name all look alike to the caller: no section.
    for (const char *name : {"tracks", "adultFilter", "n", "missing"})
        EXPECT_EQ(await(prefs.readSection(QString::fromLatin1(name))), std::nullopt) << name;

    std::optional<QJsonObject> subtitle = await(prefs.readSection(QStringLiteral("subtitle")));
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(*subtitle, object(R"({"size":42,"color":"#ffffff"})"));
    subtitle->insert(QStringLiteral("size"), 10);
    EXPECT_EQ(await(prefs.readSection(QStringLiteral("subtitle")))->value(QStringLiteral("size")).toInt(), 42)
        << "changing the copy leaves the store alone";
}

TEST_F(AppPrefsStoreTest, WriteSectionReplacesItAndKeepsTheOthers) {
    writeFile(m_path, R"({"tracks":["en"],"subtitle":{"size":42}})");
    AppPrefsStore &prefs = store();
    await(prefs.writeSection(QStringLiteral("tracks"), object(R"({"audio":"de","subtitle":"no"})")));
    EXPECT_EQ(await(prefs.readSection(QStringLiteral("tracks"))), object(R"({"audio":"de","subtitle":"no"})"));
    // QJsonObject keeps its keys sorted, so "subtitle" comes before "tracks" here although the
    // input had them the other way round.
    EXPECT_EQ(readFile(m_path), R"({"subtitle":{"size":42},"tracks":{"audio":"de","subtitle":"no"}})")
        << "compact JSON";
    // A second store has only the file to go by, so this proves that the untouched section was
    // written out and not just remembered.
    EXPECT_EQ(await(store().readSection(QStringLiteral("subtitle"))), object(R"({"size":42})"));
}

TEST_F(AppPrefsStoreTest, ChainedWritesEachWriteTheLatestContent) {
    AppPrefsStore &prefs = store();
    // The tasks are collected and awaited only after all 30 writes were issued, so that they queue
    // up behind each other.
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("s%1").arg(i % 3);
        writes.push_back(prefs.writeSection(name, QJsonObject{{QStringLiteral("i"), i}}));
    }
    for (auto &write : writes)
        await(std::move(write));
    // The last i for each name wins: 27 % 3 = 0, 28 % 3 = 1 and 29 % 3 = 2. An older snapshot
    // written late would leave a smaller number in one of the sections.
    EXPECT_EQ(fileObject(), object(R"({"s0":{"i":27},"s1":{"i":28},"s2":{"i":29}})"));
}

TEST_F(AppPrefsStoreTest, ASectionWrittenDuringTheFirstLoadIsKept) {
    writeFile(m_path, R"({"subtitle":{"size":42}})");
    AppPrefsStore &prefs = store();
    auto read = prefs.readSection(QStringLiteral("subtitle")); // starts the load
    // Issued before the load is awaited: if the loaded content simply replaced what is in memory,
    // "tracks" would be lost, and if the write did not wait for the load, "subtitle" would be
    // missing from the file.
    auto write = prefs.writeSection(QStringLiteral("tracks"), object(R"({"audio":"en"})"));
    EXPECT_EQ(await(std::move(read)), object(R"({"size":42})"));
    await(std::move(write));
    EXPECT_EQ(await(prefs.readSection(QStringLiteral("tracks"))), object(R"({"audio":"en"})"));
    EXPECT_EQ(fileObject(), object(R"({"subtitle":{"size":42},"tracks":{"audio":"en"}})"));
}

TEST_F(AppPrefsStoreTest, AReadAndAWriteInFlightEndWhenTheStoreGoesFirst) {
    writeFile(m_path, R"({"subtitle":{"size":42}})");
    AppPrefsStore &prefs = store();
    auto read = prefs.readSection(QStringLiteral("subtitle")); // the file read is on its thread now
    auto write = prefs.writeSection(QStringLiteral("tracks"), object(R"({"audio":"en"})"));
    // From here prefs dangles and only the two tasks and the file may be used. Both tasks must
    // still finish with their full result, so they cannot depend on the store being alive.
    m_store.reset();
    EXPECT_EQ(await(std::move(read)), object(R"({"size":42})"));
    await(std::move(write));
    EXPECT_EQ(fileObject(), object(R"({"subtitle":{"size":42},"tracks":{"audio":"en"}})"));
}

TEST_F(AppPrefsStoreTest, UnusableFileCountsAsEmptyAndABrokenOneIsKeptAside) {
    struct Case {
        std::optional<QByteArray> content; // nothing: no file
        bool keptAside;
    };
    // Blank content has nothing worth keeping, so only text that is present but cannot be read as
    // an object goes to the backup. The array case is valid JSON with the wrong root.
    const Case cases[] = {
        {std::nullopt, false},
        {QByteArray(""), false},
        {QByteArray("  \n"), false},
        {QByteArray(R"({"subtitle":{"size":4)"), true},
        {QByteArray(R"([{"subtitle":{}}])"), true},
        {QByteArray("<html>oops</html>"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.value_or("<no file>").constData());
        QFile::remove(m_path);
        QFile::remove(backup());
        if (c.content)
            writeFile(m_path, *c.content);
        LogCapture log;
        // A new store for each case, as the previous one still holds its sections in memory and
        // would not look at the new file.
        AppPrefsStore &prefs = store();
        EXPECT_EQ(await(prefs.readSection(QStringLiteral("subtitle"))), std::nullopt);
        EXPECT_TRUE(log.lines().isEmpty()) << "an unusable file is not an error";

        await(prefs.writeSection(QStringLiteral("tracks"), object(R"({"audio":"en"})")));
        EXPECT_EQ(readFile(m_path), R"({"tracks":{"audio":"en"}})");
        EXPECT_EQ(readFile(backup()), c.keptAside ? *c.content : QByteArray("<missing>"));
        await(prefs.writeSection(QStringLiteral("subtitle"), object(R"({"size":40})")));
        // The second write replaces a good file, and that must not push the broken original out of
        // the backup.
        EXPECT_EQ(readFile(backup()), c.keptAside ? *c.content : QByteArray("<missing>"));
    }
}

TEST_F(AppPrefsStoreTest, FailedWriteIsReportedAndTheNextWriteTriesAgain) {
    // A folder at this path cannot be read as a file or replaced by one, so the load finds nothing
    // and the write fails.
    ASSERT_TRUE(QDir().mkpath(m_path)); // a folder where the file should be
    LogCapture log;
    AppPrefsStore &prefs = store();
    EXPECT_EQ(await(prefs.readSection(QStringLiteral("tracks"))), std::nullopt);
    EXPECT_THROW(await(prefs.writeSection(QStringLiteral("tracks"), object(R"({"audio":"en"})"))), AppError);
    EXPECT_TRUE(log.contains(QStringLiteral("[Morvet] appPrefs.write FAILED: ")));
    // The failed write still changed the section in memory; only the disk lacks it.
    EXPECT_EQ(await(prefs.readSection(QStringLiteral("tracks"))), object(R"({"audio":"en"})"));

    ASSERT_TRUE(QDir(m_path).removeRecursively());
    // Names only "subtitle", yet "tracks" must arrive too, because a write puts out all sections
    // and so makes up for the one that failed.
    await(prefs.writeSection(QStringLiteral("subtitle"), object(R"({"size":40})")));
    EXPECT_EQ(fileObject(), object(R"({"subtitle":{"size":40},"tracks":{"audio":"en"}})"))
        << "the sections held in memory reach the file";
}

// A full disk found out at the flush: the file stays byte for byte, the
// section is held in memory, the caller learns why and the store says so.
TEST_F(AppPrefsStoreTest, AWriteTheDiskRefusesKeepsTheFileAndTheSectionInMemory) {
    writeFile(m_path, R"({"subtitle":{"size":42}})");
    AppPrefsStore &prefs = store();
    // Must be connected before the write, since a spy records only signals emitted after its
    // creation.
    QSignalSpy failed(&prefs, &AppPrefsStore::writeFailed);
    {
        // The fault lasts as long as this object; the block ends it before the file is checked.
        morvet::test::FailingSettingsDisk disk(morvet::test::FailingSettingsDisk::Fault::LostBuffer);
        try {
            await(prefs.writeSection(QStringLiteral("tracks"), object(R"({"audio":"en"})")));
            ADD_FAILURE() << "the write reports the full disk";
        } catch (const SettingsWriteError &error) {
            EXPECT_EQ(error.cause(), SettingsWriteError::Cause::DiskFull);
        }
    }
    EXPECT_EQ(readFile(m_path), R"({"subtitle":{"size":42}})");
    ASSERT_EQ(failed.count(), 1);
    // The signal carries the same cause as the exception, so a listener that did not make the call
    // can tell the reason as well.
    EXPECT_EQ(failed.at(0).at(0).value<SettingsWriteError::Cause>(), SettingsWriteError::Cause::DiskFull);
    EXPECT_EQ(await(prefs.readSection(QStringLiteral("tracks"))), object(R"({"audio":"en"})"));
    EXPECT_EQ(await(prefs.damage()), std::nullopt) << "a file that was read well is not damaged";
}

// What the first read found wrong is reported once the file is read: where it
// is and where its content was copied (nothing to copy from a blank file).
TEST_F(AppPrefsStoreTest, AnUnreadableFileIsReportedWithItsCopy) {
    // A missing file is a normal first start, but an existing empty one counts as damaged, though
    // there is nothing to copy.
    const struct {
        std::optional<QByteArray> content;
        bool damaged;
        bool copied;
    } cases[] = {
        {std::nullopt, false, false},
        {QByteArray(R"({"a":{}})"), false, false},
        {QByteArray(R"({"subtitle":{"size":4)"), true, true},
        {QByteArray("[1]"), true, true},
        {QByteArray(""), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content.value_or("<no file>").constData());
        QFile::remove(m_path);
        QFile::remove(backup());
        if (c.content)
            writeFile(m_path, *c.content);
        // Asking for the damage is enough to have the file read; no section has to be requested
        // first.
        const std::optional<SettingsDamage> damage = await(store().damage());
        ASSERT_EQ(damage.has_value(), c.damaged);
        // The case without a file ends here, so c.content holds a value in the checks below.
        if (!damage)
            continue;
        EXPECT_EQ(damage->path, m_path);
        EXPECT_EQ(damage->keptAs, c.copied ? backup() : QString());
        EXPECT_EQ(readFile(backup()), c.copied ? *c.content : QByteArray("<missing>"));
        EXPECT_EQ(readFile(m_path), *c.content) << "the file itself stays until the next write";
    }
}

TEST(AppPrefsStoreProvider, OneStoreInMorvetsDataFolder) {
    QTemporaryDir dir;
    // The app scope, name and roots are process-wide. They are set before the first
    // appPrefsStore() call, as the store's path depends on the name and the root.
    AppScope::resetForTesting();
    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
    AppPaths::setRootsForTesting(dir.path(), dir.filePath(QStringLiteral("docs")));

    AppPrefsStore &prefs = appPrefsStore();
    EXPECT_EQ(&prefs, &appPrefsStore());
    await(prefs.writeSection(QStringLiteral("adultFilter"), object(R"({"enabled":true})")));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("morvet/app_prefs.json"))), R"({"adultFilter":{"enabled":true}})");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("settings.json")))) << "nothing in the shared folder";

    // Done while dir still exists, so that later tests find neither this store nor roots that
    // point into a removed folder.
    AppScope::resetForTesting();
    AppPaths::setRootsForTesting(QString(), QString());
}

} // namespace
