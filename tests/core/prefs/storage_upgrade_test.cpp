// The files that earlier versions kept directly in the shared data folder move
// into Morvet's own: only Morvet's, whole, and a move that cannot be made
// loses nothing.
#include "core/prefs/storage_upgrade.h"

#include "core/db/migration.h"
#include "core/db/sqlite_connection.h"

#include "support/files.h"
#include "support/morvet_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace morvet;
using morvet::test::makeMorvetDatabase;
using morvet::test::modeOf;
using morvet::test::readFile;
using morvet::test::writeFile;

namespace {

const QByteArray kSettings = R"({"subtitle":{"size":42},"tracks":{"audio":"tur"}})";

class StorageUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_layout.earlierDatabase = path("share/morvet.sqlite");
        m_layout.database = path("share/morvet/morvet.sqlite");
        m_layout.earlierSettings = path("share/settings.json");
        m_layout.settings = path("share/morvet/app_prefs.json");
        m_layout.earlierPlayerCache = path("share/morvet/mpv_cache");
    }
    void TearDown() override { StorageUpgrade::setFaultsForTesting({}); }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    static QStringList sourceNames(const QString &file) {
        SqliteConnection connection(file);
        QStringList names;
        for (const auto &row : connection.query(QStringLiteral("SELECT name FROM sources ORDER BY name")))
            names.append(fromSqlValue<QString>(row.at(0)));
        return names;
    }
    static QStringList entries(const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    StorageUpgrade::Layout m_layout;
};

} // namespace

TEST_F(StorageUpgradeTest, MorvetsFilesMoveIntoItsDataFolder) {
    makeMorvetDatabase(m_layout.earlierDatabase, "Home panel");
    writeFile(m_layout.earlierSettings, kSettings);
    writeFile(m_layout.earlierPlayerCache + "/stream.cache", "cached");
    writeFile(path("share/morvet/settings.json"), R"({"locale":"tr"})"); // already where it belongs

    const StorageUpgrade::Report report = StorageUpgrade::upgrade(m_layout);
    EXPECT_EQ(report.lines.size(), 3) << report.lines.join('\n').toStdString();
    EXPECT_TRUE(report.databaseKept.isEmpty());
    EXPECT_TRUE(report.settingsKept.isEmpty());
    EXPECT_EQ(sourceNames(m_layout.database), QStringList{"Home panel"});
    EXPECT_EQ(readFile(m_layout.settings), kSettings);
    EXPECT_FALSE(QFileInfo::exists(m_layout.earlierPlayerCache));
    EXPECT_EQ(entries(path("share")), QStringList{"morvet"});
    EXPECT_EQ(entries(path("share/morvet")), QStringList({"app_prefs.json", "morvet.sqlite", "settings.json"}));

    // Once moved, nothing is left to do.
    EXPECT_TRUE(StorageUpgrade::upgrade(m_layout).lines.isEmpty());
}

// A database that a run left with its latest writes still in its WAL file
// moves with them: nothing it held is lost, and no companion stays behind.
TEST_F(StorageUpgradeTest, TheDatabaseMovesWithWhatItsCompanionsHold) {
    makeMorvetDatabase(path("live/morvet.sqlite"), "Home panel");
    {
        SqliteConnection writer(path("live/morvet.sqlite"));
        writer.execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        writer.execute(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        writer.execute(QStringLiteral("INSERT INTO sources (id, name, type, config_json, created_at) "
                                      "VALUES ('s2', 'Only in the log', 'm3u', '{}', 0)"));
        // The files as a killed run leaves them: the new row only in "-wal".
        QDir().mkpath(path("share"));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            ASSERT_TRUE(QFile::copy(path("live/morvet.sqlite") + suffix, m_layout.earlierDatabase + suffix));
    }
    ASSERT_TRUE(QFileInfo::exists(m_layout.earlierDatabase + "-wal"));

    StorageUpgrade::upgrade(m_layout);
    EXPECT_EQ(sourceNames(m_layout.database), QStringList({"Home panel", "Only in the log"}));
    EXPECT_EQ(entries(path("share")), QStringList{"morvet"});
}

// What is not Morvet's stays exactly as it is: its bytes, its mode, its
// place; and nothing is made for it in Morvet's folder.
TEST_F(StorageUpgradeTest, AnotherProgramsFilesStayUntouched) {
    struct Case {
        const char *what;
        QByteArray settings;
        bool sqlite;
        const char *tables; // for a SQLite file
        int version;
    };
    const Case cases[] = {
        {"other sections, another database", R"({"theme":"dark"})", true, "CREATE TABLE notes (id INTEGER)", 0},
        {"a known section beside an unknown one", R"({"subtitle":{},"window":{}})", true,
         "CREATE TABLE sources (id TEXT); CREATE TABLE notes (id INTEGER)", 3},
        {"a known section that is no object", R"({"tracks":"tur"})", true, "CREATE TABLE sources (id TEXT)", 0},
        {"an empty object, an empty database", "{}", true, "", 0},
        {"no JSON, no SQLite", "theme=dark\n", false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path("share")).removeRecursively();
        writeFile(m_layout.earlierSettings, c.settings);
        if (c.sqlite) {
            SqliteConnection other(m_layout.earlierDatabase);
            if (qstrlen(c.tables) > 0)
                other.execute(QString::fromLatin1(c.tables));
            other.setUserVersion(c.version);
        } else {
            writeFile(m_layout.earlierDatabase, "not a database");
        }
        for (const QString &file : {m_layout.earlierSettings, m_layout.earlierDatabase})
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        const QByteArray databaseBytes = readFile(m_layout.earlierDatabase);

        const StorageUpgrade::Report report = StorageUpgrade::upgrade(m_layout);
        EXPECT_TRUE(report.lines.isEmpty()) << report.lines.join('\n').toStdString();
        EXPECT_EQ(readFile(m_layout.earlierSettings), c.settings);
        EXPECT_EQ(readFile(m_layout.earlierDatabase), databaseBytes);
        EXPECT_EQ(modeOf(m_layout.earlierSettings), 0644);
        EXPECT_EQ(modeOf(m_layout.earlierDatabase), 0644);
        EXPECT_EQ(entries(path("share")), QStringList({"morvet.sqlite", "settings.json"}));
    }
}

// A file already in the data folder is never replaced; the earlier one stays.
TEST_F(StorageUpgradeTest, NothingMovesOverAFileAlreadyThere) {
    makeMorvetDatabase(m_layout.earlierDatabase, "Earlier");
    makeMorvetDatabase(m_layout.database, "Current");
    writeFile(m_layout.earlierSettings, kSettings);
    writeFile(m_layout.settings, R"({"tracks":{"audio":"deu"}})");

    const StorageUpgrade::Report report = StorageUpgrade::upgrade(m_layout);
    ASSERT_EQ(report.lines.size(), 2);
    EXPECT_TRUE(report.lines[0].contains("stays where it is")) << report.lines[0].toStdString();
    EXPECT_EQ(sourceNames(m_layout.database), QStringList{"Current"});
    EXPECT_EQ(sourceNames(m_layout.earlierDatabase), QStringList{"Earlier"});
    EXPECT_EQ(readFile(m_layout.settings), R"({"tracks":{"audio":"deu"}})");
    EXPECT_EQ(readFile(m_layout.earlierSettings), kSettings);
    EXPECT_TRUE(report.databaseKept.isEmpty());
}

// Where a file cannot be renamed (another file system) it is copied; a copy
// that fails leaves the original where it is, whole, and in use for the run;
// an original that cannot be removed after its copy leaves both copies.
TEST_F(StorageUpgradeTest, AMoveThatFailsLosesNothing) {
    struct Case {
        const char *what;
        StorageUpgrade::Faults faults;
        bool moved;
        bool originalsStay;
        const char *line;
    };
    const Case cases[] = {
        {"copied instead", {.rename = true}, true, false, "copied "},
        {"nothing moves", {.rename = true, .copy = true}, false, true, "could not move "},
        {"both copies stay", {.rename = true, .removeOriginal = true}, true, true, "the earlier copy stays"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path("share")).removeRecursively();
        makeMorvetDatabase(m_layout.earlierDatabase, "Home panel");
        writeFile(m_layout.earlierSettings, kSettings);
        const QByteArray databaseBytes = readFile(m_layout.earlierDatabase);
        StorageUpgrade::setFaultsForTesting(c.faults);

        const StorageUpgrade::Report report = StorageUpgrade::upgrade(m_layout);
        ASSERT_EQ(report.lines.size(), 2) << report.lines.join('\n').toStdString();
        for (const QString &line : report.lines)
            EXPECT_TRUE(line.contains(c.line)) << line.toStdString();
        EXPECT_EQ(report.databaseKept, c.moved ? QString() : m_layout.earlierDatabase);
        EXPECT_EQ(report.settingsKept, c.moved ? QString() : m_layout.earlierSettings);
        EXPECT_EQ(QFileInfo::exists(m_layout.database), c.moved);
        if (c.moved) {
            EXPECT_EQ(sourceNames(m_layout.database), QStringList{"Home panel"});
            EXPECT_EQ(readFile(m_layout.settings), kSettings);
        }
        EXPECT_EQ(QFileInfo::exists(m_layout.earlierDatabase), c.originalsStay);
        if (c.originalsStay) {
            EXPECT_EQ(readFile(m_layout.earlierDatabase), databaseBytes);
            EXPECT_EQ(readFile(m_layout.earlierSettings), kSettings);
        }
        // No half-written copy is left in the data folder.
        const QStringList left = entries(path("share/morvet"));
        for (const QString &name : left)
            EXPECT_TRUE(name == "morvet.sqlite" || name == "app_prefs.json") << name.toStdString();
    }
}
