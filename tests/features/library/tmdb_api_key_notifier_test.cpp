/*
 * Checks that the TMDB key ends up in the key store and not in the settings file, and that the
 * provider's state agrees with what is stored. Each test prepares the file or the fake key store,
 * asks the provider, and then looks at both places directly. A key found in the file is moved when
 * the provider builds its state, so the file has to be written before the first request. Failures
 * of the key store are switched on and off to show that neither a move nor a change loses the old
 * key.
 */
#include "features/library/library_providers.h"

#include "core/prefs/user_preferences.h"

#include "support/library_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;

namespace {

// The same name serves for the entry in the settings file and for the one in the key store.
const QString kEntry = QStringLiteral("tmdb_api_key");

class TmdbApiKeyTest : public morvet::test::LibraryTest {
protected:
    QString prefsFile() const { return AppPaths::userSettingsFile(); }
    // Read from disk at each call, so a check sees what was really written. Text that is not JSON
    // gives an empty object.
    QJsonObject prefs() const { return QJsonDocument::fromJson(readFile(prefsFile())).object(); }
    void writePrefs(const QJsonObject &object) { writeFile(prefsFile(), QJsonDocument(object).toJson()); }
    // Tells a missing entry from an empty one, so a removed key cannot be mistaken for one stored
    // as blank text.
    std::optional<QString> storedKey() {
        const auto it = secrets().contents().constFind(kEntry);
        return it == secrets().contents().constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
};

TEST_F(TmdbApiKeyTest, NoKeyAnywhereIsTheEmptyText) {
    EXPECT_EQ(await(tmdbApiKeyProvider().future()), QString(""));
    EXPECT_FALSE(storedKey());
}

TEST_F(TmdbApiKeyTest, AKeyLeftInTheSettingsFileMovesIntoTheKeyStore) {
    writePrefs({{QStringLiteral("locale"), QStringLiteral("tr")}, {kEntry, QStringLiteral("abc123")}});
    EXPECT_EQ(await(tmdbApiKeyProvider().future()), QStringLiteral("abc123"));
    EXPECT_EQ(storedKey(), QStringLiteral("abc123"));
    EXPECT_FALSE(prefs().contains(kEntry));
    EXPECT_EQ(prefs().value(QStringLiteral("locale")).toString(), QStringLiteral("tr")) << "other settings stay";
}

TEST_F(TmdbApiKeyTest, TheKeyStaysInTheFileWhileTheKeyStoreRefusesIt) {
    writePrefs({{kEntry, QStringLiteral("abc123")}});
    secrets().setFailing(true);
    // Only has to end without an error.
    await(tmdbApiKeyProvider().future());
    EXPECT_EQ(prefs().value(kEntry).toString(), QStringLiteral("abc123")) << "a failed move loses nothing";
    EXPECT_FALSE(storedKey());

    secrets().setFailing(false);
    // The provider keeps its built state, so without this the move would not be tried a second
    // time.
    tmdbApiKeyProvider().invalidate();
    EXPECT_EQ(await(tmdbApiKeyProvider().future()), QStringLiteral("abc123"));
    EXPECT_EQ(storedKey(), QStringLiteral("abc123")) << "tried again at the next build";
    EXPECT_FALSE(prefs().contains(kEntry));
}

TEST_F(TmdbApiKeyTest, SetKeyTrimsAndBlankOrClearRemoves) {
    TmdbApiKeyNotifier &key = tmdbApiKeyProvider();
    EXPECT_EQ(await(key.future()), QString(""));

    await(key.setKey(QStringLiteral("  k-1  ")));
    EXPECT_EQ(await(key.future()), QStringLiteral("k-1"));
    EXPECT_EQ(storedKey(), QStringLiteral("k-1"));

    // Only blanks are left after trimming to nothing, so the entry is removed rather than stored
    // empty.
    await(key.setKey(QStringLiteral("   ")));
    EXPECT_EQ(await(key.future()), QString(""));
    EXPECT_FALSE(storedKey());

    await(key.setKey(QStringLiteral("k-2")));
    await(key.clear());
    EXPECT_EQ(await(key.future()), QString(""));
    EXPECT_FALSE(storedKey());
    EXPECT_FALSE(prefs().contains(kEntry)) << "the key is never written to the settings file";
}

TEST_F(TmdbApiKeyTest, AFailedChangeIsReportedWithoutTheKeyAndKeepsTheState) {
    TmdbApiKeyNotifier &key = tmdbApiKeyProvider();
    await(key.setKey(QStringLiteral("old-key")));
    EXPECT_EQ(await(key.future()), QStringLiteral("old-key"));

    // Switched on only after the old key is stored, so that there is a state to keep.
    secrets().setFailing(true);
    try {
        await(key.setKey(QStringLiteral("new-secret-key")));
        ADD_FAILURE() << "setKey should fail";
    } catch (const AppError &error) {
        EXPECT_FALSE(error.message().contains(QStringLiteral("new-secret-key"))) << error.message().toStdString();
    }
    EXPECT_THROW(await(key.clear()), AppError);
    // The error goes to the caller alone: the state still holds data, the old key, after both
    // failed changes.
    EXPECT_TRUE(key.state().hasData());
    EXPECT_EQ(*key.state().valueOrNull(), QStringLiteral("old-key"));
}

} // namespace
