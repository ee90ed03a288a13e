/*
 * Runs UserPreferences against a real settings file in a temporary folder and an in-memory key
 * store, then checks what ends up in each. Calls start when they are made and are finished with
 * await(), so several tests start a few calls first and await them later to exercise overlapping
 * work. The file is compared as exact bytes, which makes key order and compact spacing part of
 * what is tested. Each store() call stands for a new run: the file and the key store carry over,
 * while the map in memory starts again. The TMDB key takes its own path, into the key store and
 * out of any older file.
 */
#include "core/prefs/user_preferences.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"
#include "core/utils/app_error.h"

#include "support/failing_disk.h"
#include "support/files.h"
#include "support/async.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// GoogleTest builds a new fixture object for each test, so every test gets its own folder and key
// store, and nothing written by one test is seen by the next.
class UserPreferencesTest : public ::testing::Test {
protected:
    // The configuration is process-wide, so it is set again before each test. Its name is also the
    // "[Morvet]" prefix that the log checks look for. The settings folder is not created here,
    // because MissingFolderIsCreatedOnLoad needs it to be absent.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
        m_path = m_dir.filePath(QStringLiteral("morvet/settings.json"));
    }

    // A fresh store, as at the start of a run.
    UserPreferences &store() {
        // The new store is built before the assignment destroys the old one. A reference from an
        // earlier store() call dangles from here on, so tests must not use it again.
        m_store = std::make_unique<UserPreferences>(m_path, m_secrets);
        return *m_store;
    }

    // Reads the disk and not the store, so it shows what was really written. An absent file gives
    // the bytes "<missing>".
    QByteArray file() const { return readFile(m_path); }
    QString backup() const { return m_path + QStringLiteral(".bak"); }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // store goes before the key store it was given and before the folder that holds its file.
    QTemporaryDir m_dir;
    QString m_path;
    MemorySecretStore m_secrets;
    std::unique_ptr<UserPreferences> m_store;
};

TEST_F(UserPreferencesTest, TrimsAndBlankRemoves) {
    // The value is what a caller passes, read is what getString() must then give back, and file is
    // the whole settings file after the write.
    struct Case {
        std::optional<QString> value;
        std::optional<QString> read;
        QByteArray file;
    };
    // The cases run on one store and build on each other. A real value stands before each empty
    // one, so every removal has something to remove: "tr" is on disk when the blanks arrive, "en"
    // when the null string does, and "fr" when nullopt does. All three must leave "{}" and not an
    // empty text under the key.
    const Case cases[] = {
        {QStringLiteral("  de \t"), QStringLiteral("de"), R"({"locale":"de"})"},
        {QStringLiteral("tr"), QStringLiteral("tr"), R"({"locale":"tr"})"},
        {QStringLiteral("   "), std::nullopt, "{}"},
        {QStringLiteral("en"), QStringLiteral("en"), R"({"locale":"en"})"},
        {QString(), std::nullopt, "{}"},
        {QStringLiteral("fr"), QStringLiteral("fr"), R"({"locale":"fr"})"},
        {std::nullopt, std::nullopt, "{}"},
    };
    UserPreferences &prefs = store();
    for (const Case &c : cases) {
        await(prefs.setString(UserPreferences::kLocale, c.value));
        EXPECT_EQ(await(prefs.getString(UserPreferences::kLocale)), c.read) << c.file.constData();
        EXPECT_EQ(file(), c.file);
    }
    // The key is set first, since remove() on a file that is already "{}" would prove nothing.
    await(prefs.setString(UserPreferences::kLocale, QStringLiteral("de")));
    await(prefs.remove(UserPreferences::kLocale));
    EXPECT_EQ(file(), "{}");
    // This replaces the store that prefs refers to, so it has to be the last step of the test.
    EXPECT_EQ(await(store().getString(UserPreferences::kLocale)), std::nullopt) << "a new run reads the file";
}

TEST_F(UserPreferencesTest, ConcurrentWritesEndWithTheLastStateInFirstSetOrder) {
    UserPreferences &prefs = store();
    std::vector<QCoro::Task<>> calls;
    // All started before any has finished: the first one is still loading.
    for (int round = 0; round < 20; ++round) {
        // Three keys change in each round. The last round is 19, which is odd, so "mid" ends with
        // a null string and is gone from the result, although round 18 had set it to "m".
        calls.push_back(prefs.setString(QStringLiteral("zeta"), QString::number(round)));
        calls.push_back(prefs.setString(QStringLiteral("alpha"), QStringLiteral("a%1").arg(round)));
        calls.push_back(prefs.setString(QStringLiteral("mid"), round % 2 ? QString() : QStringLiteral("m")));
    }
    // A key that first appears at the very end must come last in the file, although "beta" sorts
    // before "mid" and "zeta".
    calls.push_back(prefs.setString(QStringLiteral("beta"), QStringLiteral("last")));
    for (auto &call : calls)
        await(std::move(call));

    // The file holds only the final values, in the order the keys were first set and not by
    // alphabet. All 61 calls shared one load; a second read in between could have brought back
    // older values.
    EXPECT_EQ(file(), R"({"zeta":"19","alpha":"a19","beta":"last"})");
    EXPECT_EQ(prefs.fileReads(), 1);
}

TEST_F(UserPreferencesTest, KeepsTheKeyOrderAndOtherValuesOfAnExistingFile) {
    // The loose spacing, the number and the nested object are there to show what a rewrite keeps
    // and what it normalises.
    writeFile(m_path, R"({"playback_quality":"720p", "count": 5, "locale":"en", "nested":{"b":1,"a":[true]}})");
    UserPreferences &prefs = store();
    await(prefs.setString(QStringLiteral("added"), QStringLiteral("x")));
    await(prefs.setString(UserPreferences::kLocale, QStringLiteral("tr")));
    // At the top level the order stays: "locale" changes in its old place and "added" goes to the
    // end, although it was set first. The number stays a number. Inside "nested" the order is not
    // kept: "b","a" comes back as "a","b". The spaces are dropped.
    EXPECT_EQ(file(),
              R"({"playback_quality":"720p","count":5,"locale":"tr","nested":{"a":[true],"b":1},"added":"x"})");
}

TEST_F(UserPreferencesTest, ValuesThatAreNotTextsReadAsNothing) {
    // One key for each JSON type. The number 5 and the text "5" stand side by side to show that
    // nothing is converted: only the second can be read.
    writeFile(m_path, R"({"n":5,"b":true,"z":null,"l":["x"],"o":{"x":"y"},"s":"5"})");
    UserPreferences &prefs = store();
    for (const char *key : {"n", "b", "z", "l", "o", "missing"})
        EXPECT_EQ(await(prefs.getString(QString::fromLatin1(key))), std::nullopt) << key;
    EXPECT_EQ(await(prefs.getString(QStringLiteral("s"))), QStringLiteral("5"));
}

TEST_F(UserPreferencesTest, EarlyCallersShareOneRead) {
    writeFile(m_path, R"({"locale":"de","playback_quality":"1080p"})");
    UserPreferences &prefs = store();
    // Both reads start before either is awaited, so the second finds the load under way and has to
    // join it instead of opening the file again.
    auto first = prefs.getString(UserPreferences::kLocale);
    auto second = prefs.getString(UserPreferences::kPlaybackQuality);
    EXPECT_EQ(await(std::move(first)), QStringLiteral("de"));
    EXPECT_EQ(await(std::move(second)), QStringLiteral("1080p"));
    EXPECT_EQ(prefs.fileReads(), 1);

    writeFile(m_path, R"({"locale":"tr"})"); // changed behind the store's back
    EXPECT_EQ(await(prefs.getString(UserPreferences::kLocale)), QStringLiteral("de")) << "the map stays cached";
    EXPECT_EQ(prefs.fileReads(), 1);
}

TEST_F(UserPreferencesTest, MissingFolderIsCreatedOnLoad) {
    // Nothing has made the folder yet. Loading creates it, but the file itself only appears with
    // the first write.
    UserPreferences &prefs = store();
    EXPECT_EQ(await(prefs.getString(UserPreferences::kLocale)), std::nullopt);
    EXPECT_TRUE(QFileInfo(QFileInfo(m_path).absolutePath()).isDir());
    EXPECT_FALSE(QFileInfo::exists(m_path)) << "reading writes nothing";
}

TEST_F(UserPreferencesTest, UnreadableFileIsLoggedTreatedAsEmptyAndKeptAside) {
    // The two flags are independent: logged says whether a parse failure is reported, and
    // keptAside whether the old bytes are copied to the .bak file.
    struct Case {
        QByteArray content;
        bool logged;
        bool keptAside;
    };
    // Broken JSON is both logged and kept. An array or a bare text is valid JSON but not an
    // object, so it is kept without a parse error. An empty file fails to parse, yet there is
    // nothing in it to keep.
    const Case cases[] = {
        {R"({"locale":"de", "playback)", true, true},
        {"<html>Not JSON</html>", true, true},
        {R"(["locale","de"])", false, true},
        {R"("just a text")", false, true},
        {"", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.constData());
        // All cases share one path. Without this the empty file, which must leave no copy, would
        // find the one from the case before it.
        QFile::remove(backup());
        writeFile(m_path, c.content);
        // Capturing starts before the store exists, so the line from its load cannot be missed,
        // and each case sees only its own lines.
        LogCapture log;
        UserPreferences &prefs = store();
        EXPECT_EQ(await(prefs.getString(UserPreferences::kLocale)), std::nullopt);
        EXPECT_EQ(log.contains(QStringLiteral("[Morvet] prefs.parse FAILED: ")), c.logged) << log.lines().join('|').toStdString();
        EXPECT_EQ(file(), c.content) << "nothing is changed by reading";

        // The write replaces the damaged file, so by the time it finishes the old bytes must be in
        // the copy, or they would be lost.
        await(prefs.setString(UserPreferences::kLocale, QStringLiteral("tr")));
        EXPECT_EQ(file(), R"({"locale":"tr"})");
        EXPECT_EQ(readFile(backup()), c.keptAside ? c.content : QByteArray("<missing>"));

        // The file is now valid and holds "tr". Copying it aside again would overwrite the only
        // trace of the damaged content.
        await(prefs.setString(UserPreferences::kPlaybackQuality, QStringLiteral("480p")));
        EXPECT_EQ(readFile(backup()), c.keptAside ? c.content : QByteArray("<missing>"))
            << "a later write keeps the first copy";
    }
}

TEST_F(UserPreferencesTest, FailedWriteIsLoggedAndReportedAndTheChangeStays) {
    // A folder at the file's path can neither be read as a file nor replaced by one, so both the
    // load and each write fail. The failed read is logged under the same prefs.parse name as bad
    // JSON.
    ASSERT_TRUE(QDir().mkpath(m_path)); // a folder where the file should be
    LogCapture log;
    UserPreferences &prefs = store();
    EXPECT_EQ(await(prefs.getString(UserPreferences::kLocale)), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("[Morvet] prefs.parse FAILED: ")));

    EXPECT_THROW(await(prefs.setString(UserPreferences::kLocale, QStringLiteral("de"))), AppError);
    bool found = false;
    // One captured entry may span several lines of text, which is why the line break is looked for
    // inside a single element.
    for (const QString &line : log.lines()) {
        if (line.startsWith(QStringLiteral("[Morvet] prefs.write FAILED: "))) {
            found = true;
            EXPECT_TRUE(line.contains(QLatin1Char('\n'))) << "error, line break, then where it failed";
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(await(prefs.getString(UserPreferences::kLocale)), QStringLiteral("de")) << "the in-memory change stays";
    EXPECT_TRUE(QFileInfo(m_path).isDir()) << "the folder is not moved aside";
    EXPECT_FALSE(QFileInfo::exists(backup()));

    EXPECT_THROW(await(prefs.remove(UserPreferences::kLocale)), AppError) << "each failing write reports";
}

// A full disk found out at the flush, or a sync the disk refuses: the file
// stays byte for byte, the change holds in memory, and the failure says what
// a person is told.
TEST_F(UserPreferencesTest, AWriteTheDiskRefusesKeepsTheFileAndTheChange) {
    using Fault = morvet::test::FailingSettingsDisk::Fault;
    // Each fault starts from the same file and a new store, so a change held in memory from one
    // round cannot hide a failure in the next.
    for (const Fault fault : {Fault::LostBuffer, Fault::RefusedSync, Fault::RefusedWrite}) {
        SCOPED_TRACE(int(fault));
        writeFile(m_path, R"({"locale":"en","playback_quality":"720p"})");
        UserPreferences &prefs = store();
        QSignalSpy failed(&prefs, &UserPreferences::writeFailed);
        LogCapture log;
        {
            // The inner block limits the failing disk to this one write; the checks after it run
            // once the object is gone.
            morvet::test::FailingSettingsDisk disk(fault);
            // A try block is used because the cause has to be looked at as well as the type. All
            // three faults must be reported as a full disk.
            try {
                await(prefs.setString(UserPreferences::kLocale, QStringLiteral("tr")));
                ADD_FAILURE() << "the write reports the full disk";
            } catch (const SettingsWriteError &error) {
                EXPECT_EQ(error.cause(), SettingsWriteError::Cause::DiskFull);
            }
        }
        // Disk and memory now differ on purpose: the file still says "en" while the store answers
        // "tr". The signal fires once for the failed write, beside the exception its caller gets.
        EXPECT_EQ(file(), R"({"locale":"en","playback_quality":"720p"})");
        EXPECT_EQ(failed.count(), 1);
        EXPECT_TRUE(log.contains(QStringLiteral("[Morvet] prefs.write FAILED: ")));
        EXPECT_EQ(await(prefs.getString(UserPreferences::kLocale)), QStringLiteral("tr"));
    }
}

TEST_F(UserPreferencesTest, AnUnreadableFileIsReportedWithItsCopy) {
    writeFile(m_path, R"({"locale":"de", "playb)");
    UserPreferences &prefs = store();
    // No other call comes before this one, so damage() has to load the file itself. The copy is
    // already there when it returns, without any write.
    const std::optional<SettingsDamage> damage = await(prefs.damage());
    ASSERT_TRUE(damage);
    EXPECT_EQ(damage->path, m_path);
    EXPECT_EQ(damage->keptAs, backup());
    EXPECT_EQ(readFile(backup()), R"({"locale":"de", "playb)");
    EXPECT_EQ(await(prefs.getString(UserPreferences::kLocale)), std::nullopt) << "the defaults are in use";

    // The .bak file from before still exists, so damage is judged by the file just loaded and not
    // by an old copy lying beside it.
    writeFile(m_path, R"({"locale":"de"})");
    EXPECT_EQ(await(store().damage()), std::nullopt);
}

TEST_F(UserPreferencesTest, FolderThatCannotBeCreated) {
    // With a regular file named "morvet" in the way, the settings folder cannot be made, and
    // neither the load nor a later write can succeed.
    writeFile(m_dir.filePath(QStringLiteral("morvet")), "a file where the folder should be");
    UserPreferences &prefs = store();
    auto starter = prefs.getString(UserPreferences::kLocale);
    auto waiter = prefs.getString(UserPreferences::kLocale);
    EXPECT_EQ(await(std::move(starter)), std::nullopt) << "the caller that started the load goes on";
    EXPECT_THROW(await(std::move(waiter)), AppError) << "the callers that waited get the error";
    EXPECT_EQ(await(prefs.getString(UserPreferences::kLocale)), std::nullopt) << "the empty map is cached";
    // The load counts as done, but writing still needs the folder, so the error comes back here.
    EXPECT_THROW(await(prefs.setString(UserPreferences::kLocale, QStringLiteral("de"))), AppError);
}

// ---- the TMDB API key lives in the key store ----

TEST_F(UserPreferencesTest, ReadsAndWritesInFlightEndWhenTheStoreGoesFirst) {
    writeFile(m_path, R"({"locale":"de"})");
    await(m_secrets.write(UserPreferences::kTmdbApiKey, QStringLiteral("0123abcd")));
    UserPreferences &prefs = store();
    auto locale = prefs.getString(UserPreferences::kLocale); // the file read is on its thread now
    auto key = prefs.getString(UserPreferences::kTmdbApiKey);
    auto write = prefs.setString(UserPreferences::kPlaybackQuality, QStringLiteral("720p"));
    // Three calls are still open when the store is destroyed. They must finish without touching
    // it, and the write must still reach the disk. The key store belongs to the fixture and stays
    // alive, so the key can still be read.
    m_store.reset();
    EXPECT_EQ(await(std::move(locale)), QStringLiteral("de"));
    EXPECT_EQ(await(std::move(key)), QStringLiteral("0123abcd"));
    await(std::move(write));
    EXPECT_EQ(file(), R"({"locale":"de","playback_quality":"720p"})");
}

// At the end of the run the key store may go too while a key read waits for
// the file: that read then fails, and never reaches the store that went.
TEST_F(UserPreferencesTest, AKeyReadInFlightWhenTheKeyStoreGoesToo) {
    writeFile(m_path, R"({"locale":"de"})");
    // This key store is separate from the fixture's, because the test has to destroy it while a
    // read is open.
    auto secrets = std::make_unique<MemorySecretStore>();
    await(secrets->write(UserPreferences::kTmdbApiKey, QStringLiteral("0123abcd")));
    auto prefs = std::make_unique<UserPreferences>(m_path, *secrets);
    auto key = prefs->getString(UserPreferences::kTmdbApiKey); // the file read is on its thread now
    // The store goes before the key store it was given, the same order in which the fixture takes
    // its members down.
    prefs.reset();
    secrets.reset();
    try {
        await(std::move(key));
        ADD_FAILURE() << "the read ends with an error";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "The key store was closed");
    }
}

TEST_F(UserPreferencesTest, TmdbKeyGoesToTheKeyStoreOnly) {
    UserPreferences &prefs = store();
    await(prefs.setString(UserPreferences::kLocale, QStringLiteral("de")));
    // The key is trimmed like any other value, but must leave the file as it was.
    await(prefs.setString(UserPreferences::kTmdbApiKey, QStringLiteral("  0123abcd  ")));
    EXPECT_EQ(m_secrets.contents().value(UserPreferences::kTmdbApiKey), QStringLiteral("0123abcd"));
    EXPECT_EQ(file(), R"({"locale":"de"})");
    EXPECT_EQ(await(prefs.getString(UserPreferences::kTmdbApiKey)), QStringLiteral("0123abcd"));

    await(prefs.setString(UserPreferences::kTmdbApiKey, QStringLiteral("  ")));
    EXPECT_FALSE(m_secrets.contents().contains(UserPreferences::kTmdbApiKey)) << "blank deletes the entry";
    EXPECT_EQ(await(prefs.getString(UserPreferences::kTmdbApiKey)), std::nullopt);
    // The entry is already gone, so this also shows that removing a missing key finishes without
    // an error.
    await(prefs.remove(UserPreferences::kTmdbApiKey));
    EXPECT_FALSE(file().contains("tmdb"));
}

TEST_F(UserPreferencesTest, TmdbKeyFromAnEarlierVersionMovesIntoTheKeyStore) {
    writeFile(m_path, R"({"locale":"en","tmdb_api_key":"legacy-key","playback_quality":"720p"})");
    UserPreferences &prefs = store();
    // Reading is what triggers the move. When the call returns, the key is in the key store and
    // gone from the file, and the other entries keep their order.
    EXPECT_EQ(await(prefs.getString(UserPreferences::kTmdbApiKey)), QStringLiteral("legacy-key"));
    EXPECT_EQ(m_secrets.contents().value(UserPreferences::kTmdbApiKey), QStringLiteral("legacy-key"));
    EXPECT_EQ(file(), R"({"locale":"en","playback_quality":"720p"})");
    EXPECT_EQ(await(store().getString(UserPreferences::kTmdbApiKey)), QStringLiteral("legacy-key"))
        << "the next run finds it in the key store";
}

TEST_F(UserPreferencesTest, TmdbKeyStaysInTheFileWhileTheKeyStoreRefuses) {
    const QByteArray legacy = R"({"tmdb_api_key":"legacy-key","locale":"en"})";
    writeFile(m_path, legacy);
    // While this is set, the key store refuses reads as well as writes. The read below therefore
    // falls back to the copy in the file, which must not be dropped, since it is the only one.
    m_secrets.setFailing(true);
    UserPreferences &prefs = store();
    EXPECT_EQ(await(prefs.getString(UserPreferences::kTmdbApiKey)), QStringLiteral("legacy-key"));
    EXPECT_EQ(file(), legacy);

    EXPECT_THROW(await(prefs.setString(UserPreferences::kTmdbApiKey, QStringLiteral("new-key"))), SecretStoreError);
    EXPECT_EQ(file(), legacy) << "never written in the clear, old copy kept";
    EXPECT_EQ(await(prefs.getString(UserPreferences::kTmdbApiKey)), QStringLiteral("legacy-key"));

    // The same store goes on, so the move is tried again on a later read and does not need a new
    // run.
    m_secrets.setFailing(false);
    EXPECT_EQ(await(prefs.getString(UserPreferences::kTmdbApiKey)), QStringLiteral("legacy-key"));
    EXPECT_EQ(file(), R"({"locale":"en"})") << "moved once the key store accepts it";
}

TEST_F(UserPreferencesTest, TmdbKeyInTheKeyStoreWinsOverAnOldCopy) {
    writeFile(m_path, R"({"tmdb_api_key":"old-key"})");
    // Both places hold a key now, and they differ, so the result shows which one wins. Moving the
    // old copy here would overwrite the newer key.
    await(m_secrets.write(UserPreferences::kTmdbApiKey, QStringLiteral("current-key")));
    UserPreferences &prefs = store();
    EXPECT_EQ(await(prefs.getString(UserPreferences::kTmdbApiKey)), QStringLiteral("current-key"));
    EXPECT_EQ(file(), "{}") << "the stale copy leaves the file";
}

TEST_F(UserPreferencesTest, TmdbKeyReadFailsClearlyWithoutAKeyStore) {
    // Unlike the test before last, the file has no old copy to fall back on, so the failure
    // reaches the caller instead of looking like a key that was never set.
    m_secrets.setFailing(true);
    UserPreferences &prefs = store();
    EXPECT_THROW(await(prefs.getString(UserPreferences::kTmdbApiKey)), SecretStoreError);
    EXPECT_EQ(await(prefs.getString(UserPreferences::kLocale)), std::nullopt) << "other keys still work";
}

TEST_F(UserPreferencesTest, TmdbKeyCallsKeepTheirOrder) {
    writeFile(m_path, R"({"tmdb_api_key":"legacy-key"})");
    UserPreferences &prefs = store();
    // The move of the old copy must not overwrite a key set right after it.
    auto read = prefs.getString(UserPreferences::kTmdbApiKey);
    // Started while the read is still open, so it has to wait its turn. The read moves
    // "legacy-key" and returns it, then this call replaces it with "new-key". The other way round,
    // the old key would win.
    auto set = prefs.setString(UserPreferences::kTmdbApiKey, QStringLiteral("new-key"));
    EXPECT_EQ(await(std::move(read)), QStringLiteral("legacy-key"));
    await(std::move(set));
    EXPECT_EQ(m_secrets.contents().value(UserPreferences::kTmdbApiKey), QStringLiteral("new-key"));
    EXPECT_EQ(await(prefs.getString(UserPreferences::kTmdbApiKey)), QStringLiteral("new-key"));
    EXPECT_EQ(file(), "{}");
}

// Does not use the fixture, since it tests the shared store that the program itself gets. The
// configuration, paths and scope are process-wide and are set up by hand.
TEST(UserPreferencesProvider, OneStoreInTheSlugFolderWithTheScopeKeyStore) {
    QTemporaryDir dir;
    AppScope::resetForTesting();
    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("My TV+ Box!")));
    AppPaths::setRootsForTesting(dir.path(), dir.filePath(QStringLiteral("docs")));
    // The override has to be in place before the first userPreferences() call, so that the shared
    // store is built with this key store.
    auto &secrets = AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());

    UserPreferences &prefs = userPreferences();
    EXPECT_EQ(&prefs, &userPreferences());
    await(prefs.setString(UserPreferences::kLocale, QStringLiteral("de")));
    await(prefs.setString(UserPreferences::kTmdbApiKey, QStringLiteral("k")));
    // The folder name comes from the application name: "My TV+ Box!" becomes "my_tv_box", in lower
    // case with the signs dropped and the spaces turned into underscores.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("my_tv_box/settings.json"))), R"({"locale":"de"})");
    EXPECT_EQ(await(secrets.read(UserPreferences::kTmdbApiKey)), QStringLiteral("k"));

    // Puts the process-wide state back, so that tests running later do not inherit the temporary
    // folder or the odd name. Neither prefs nor secrets may be used after this.
    AppScope::resetForTesting();
    AppPaths::setRootsForTesting(QString(), QString());
    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
}

} // namespace
