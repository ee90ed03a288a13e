// Where a start keeps Morvet's files on a Linux desktop: only in Morvet's own
// data and cache folders under the XDG base folders, never loose in the
// folders every program shares, and files of today's layout carried over at
// the first start (another program's files left as they are).
#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/db/migration.h"
#include "core/db/sqlite_connection.h"
#include "core/platform/secret_store.h"
#include "core/prefs/app_prefs_store.h"
#include "core/prefs/storage_upgrade.h"
#include "core/prefs/user_preferences.h"
#include "core/state/app_scope.h"
#include "features/player/engine/player_session.h"
#include "features/sources/source_providers.h"
#include "startup_steps.h"

#include "app_version.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/morvet_database.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::LogCapture;
using morvet::test::makeMorvetDatabase;
using morvet::test::modeOf;
using morvet::test::readFile;
using morvet::test::waitUntil;
using morvet::test::writeFile;

namespace {

class StorageLayout : public morvet::test::AppScopeTest {
protected:
    void TearDown() override {
        StorageUpgrade::setFaultsForTesting({});
        AppScopeTest::TearDown();
    }

    QString generic(const QString &relative = {}) const { return m_root.filePath("support/" + relative); }
    QString data(const QString &relative = {}) const { return m_root.filePath("support/morvet/" + relative); }

    // A start as the program makes it, through to the root view.
    void start() {
        StartupContext context;
        context.handleSignals = false;
        StartupSequence sequence = buildStartupSequence(context);
        ASSERT_TRUE(await(sequence.run()));
        EXPECT_TRUE(sequence.failed().isEmpty()) << sequence.failed().join(", ").toStdString();
        ASSERT_TRUE(waitUntil([] { return !sourcesProvider().state().isLoading(); }));
    }
    // The names of the sources in the database in use.
    QStringList sourceNames() {
        auto names = std::make_shared<QStringList>();
        auto reading = database().forEachRow(QStringLiteral("SELECT name FROM sources ORDER BY name"), {},
                                             [names](const SqliteStatement &row) { names->append(row.text(0)); });
        await(std::move(reading));
        return *names;
    }
    // Ends the run's services, so the next start opens every file anew.
    void endRun() {
        auto closing = database().close();
        await(std::move(closing));
        AppScope::resetForTesting();
        AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
    }
    static QStringList entries(const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

// The XDG base folders of a scratch home, read by QStandardPaths as the
// program reads them (outside its test mode).
class ScratchXdg {
public:
    explicit ScratchXdg(const QString &home) {
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            m_saved.append({name, qgetenv(name)});
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/xdg-data"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home + "/xdg-cache"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/xdg-config"));
        QStandardPaths::setTestModeEnabled(false);
        AppPaths::setRootsForTesting(QString(), QString());
    }
    ~ScratchXdg() {
        for (const auto &[name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        QStandardPaths::setTestModeEnabled(true);
        QGuiApplication::setApplicationName(QString());
    }

private:
    QList<std::pair<const char *, QByteArray>> m_saved;
};

} // namespace

// Under the XDG folders a user sets, a start and the first use of every store
// put each file into Morvet's own data or cache folder, which are the
// application folders Qt itself uses for Morvet; nothing lands loose in the
// shared folders. The window's desktop name and icon are the installed
// entry's.
TEST_F(StorageLayout, EveryFileLandsInMorvetsOwnFoldersUnderTheXdgFolders) {
    const QString home = m_root.filePath("home");
    ScratchXdg xdg(home);
    start();
    await(userPreferences().setString(UserPreferences::kLocale, "tr"));
    await(appPrefsStore().writeSection("tracks", QJsonObject{{"audio", "tur"}}));
    PlayerSession::cacheDir();

    EXPECT_EQ(AppPaths::dataDir(), home + "/xdg-data/morvet");
    EXPECT_EQ(AppPaths::cacheDir(), home + "/xdg-cache/morvet");
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), AppPaths::dataDir());
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), AppPaths::cacheDir());
    EXPECT_EQ(entries(home + "/xdg-data"), QStringList{"morvet"});
    // The font library may keep its own cache there; nothing else is.
    QStringList cached = entries(home + "/xdg-cache");
    cached.removeAll("fontconfig");
    EXPECT_EQ(cached, QStringList{"morvet"});
    for (const QString &file : {AppPaths::databaseFile(), AppPaths::userSettingsFile(), AppPaths::sectionedSettingsFile()}) {
        EXPECT_EQ(QFileInfo(file).path(), AppPaths::dataDir()) << file.toStdString();
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
    }
    EXPECT_TRUE(QFileInfo(AppPaths::cacheDir() + "/mpv_cache").isDir());
    EXPECT_EQ(modeOf(AppPaths::dataDir()), 0700);

    EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(buildinfo::desktopId));
    EXPECT_TRUE(QGuiApplication::windowIcon().availableSizes().contains(QSize(256, 256)));
    endRun();
}

// A home laid out as earlier versions left it: the database and the
// sectioned settings directly in the shared data folder, the player cache in
// the data folder. The first start moves Morvet's files into its folder and
// works on them there; another program's files beside them keep their bytes
// and modes, however Morvet writes its own settings.
TEST_F(StorageLayout, TheFirstStartCarriesTodaysLayoutOverAndLeavesOtherFilesAlone) {
    makeMorvetDatabase(generic("morvet.sqlite"), "Home panel");
    writeFile(generic("settings.json"), R"({"tracks":{"audio":"tur"}})");
    writeFile(data("settings.json"), R"({"locale":"de"})");
    writeFile(data("mpv_cache/segment"), "cached");
    writeFile(generic("something.sqlite"), "another program's database");
    writeFile(generic("other/settings.json"), R"({"theme":"dark"})");
    ASSERT_EQ(::chmod(QFile::encodeName(generic("something.sqlite")).constData(), 0644), 0);

    LogCapture log;
    start();
    EXPECT_EQ(sourceNames(), QStringList{"Home panel"});
    EXPECT_EQ(await(appPrefsStore().readSection("tracks")), QJsonObject({{"audio", "tur"}}));
    EXPECT_EQ(await(userPreferences().getString(UserPreferences::kLocale)), std::optional<QString>("de"));
    EXPECT_TRUE(log.contains("[Morvet] moved " + generic("morvet.sqlite") + " to " + data("morvet.sqlite")));
    EXPECT_EQ(entries(generic()), QStringList({"morvet", "other", "something.sqlite"}));
    EXPECT_FALSE(QFileInfo::exists(data("mpv_cache")));
    EXPECT_EQ(readFile(generic("something.sqlite")), "another program's database");
    EXPECT_EQ(modeOf(generic("something.sqlite")), 0644);
    endRun();
}

// Another program's settings.json in the shared data folder, where earlier
// versions kept theirs, is neither read nor tightened nor replaced.
TEST_F(StorageLayout, AForeignSettingsFileInTheSharedFolderIsNeverTouched) {
    const QByteArray foreign = "[\"not an object\", \"of another program\"]";
    writeFile(generic("settings.json"), foreign);
    ASSERT_EQ(::chmod(QFile::encodeName(generic("settings.json")).constData(), 0644), 0);
    makeMorvetDatabase(generic("morvet.sqlite"), "Home panel");
    {
        SqliteConnection notMorvets(generic("morvet.sqlite"));
        notMorvets.execute(QStringLiteral("CREATE TABLE notes (id INTEGER)"));
    }
    const QByteArray foreignDatabase = readFile(generic("morvet.sqlite"));
    ASSERT_EQ(::chmod(QFile::encodeName(generic("morvet.sqlite")).constData(), 0644), 0);

    start();
    await(appPrefsStore().writeSection("tracks", QJsonObject{{"audio", "tur"}}));
    EXPECT_TRUE(sourceNames().isEmpty()); // a database of its own in its folder
    EXPECT_EQ(readFile(generic("settings.json")), foreign);
    EXPECT_EQ(modeOf(generic("settings.json")), 0644);
    EXPECT_EQ(readFile(generic("morvet.sqlite")), foreignDatabase);
    EXPECT_EQ(modeOf(generic("morvet.sqlite")), 0644);
    EXPECT_EQ(entries(generic()), QStringList({"morvet", "morvet.sqlite", "settings.json"}));
    endRun();
}

// A move that cannot be made leaves the earlier files where they are and in
// use for that run (the library is all there); the next start moves them.
TEST_F(StorageLayout, AFailedMoveKeepsTheLibraryInUseAndTheNextStartMovesIt) {
    makeMorvetDatabase(generic("morvet.sqlite"), "Home panel");
    writeFile(generic("settings.json"), R"({"tracks":{"audio":"tur"}})");
    // Beside the settings kept in use there: another program's file.
    writeFile(generic("settings.json.bak"), "another program's");
    ASSERT_EQ(::chmod(QFile::encodeName(generic("settings.json.bak")).constData(), 0644), 0);
    StorageUpgrade::setFaultsForTesting({.rename = true, .copy = true});

    LogCapture log;
    start();
    EXPECT_EQ(sourceNames(), QStringList{"Home panel"});
    EXPECT_EQ(await(appPrefsStore().readSection("tracks")), QJsonObject({{"audio", "tur"}}));
    EXPECT_TRUE(log.contains("[Morvet] could not move " + generic("morvet.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(data("morvet.sqlite")));
    EXPECT_EQ(modeOf(generic("settings.json.bak")), 0644);
    endRun();

    StorageUpgrade::setFaultsForTesting({});
    start();
    EXPECT_EQ(sourceNames(), QStringList{"Home panel"});
    EXPECT_EQ(AppPaths::databaseFile(), data("morvet.sqlite"));
    EXPECT_EQ(entries(generic()), QStringList({"morvet", "settings.json.bak"}));
    EXPECT_EQ(readFile(generic("settings.json.bak")), "another program's");
    EXPECT_EQ(modeOf(generic("settings.json.bak")), 0644);
    endRun();
}
