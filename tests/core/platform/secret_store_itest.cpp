// The real key store (QtKeychain over the Secret Service) against a private
// gnome-keyring, started by tests/support/with-keyring.sh.
#include "core/config/app_config.h"
#include "core/platform/secret_store.h"

#include "support/async.h"

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;

namespace {

// The test bodies run only when the environment marks the keyring as a private one; otherwise
// entries would go to whatever Secret Service the session offers.
class KeychainSecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so the skipped test starts no store, but TearDown still
        // runs.
        if (qEnvironmentVariable("MORVET_TEST_KEYRING") != QLatin1String("1"))
            GTEST_SKIP() << "no private Secret Service: "
                         << qPrintable(qEnvironmentVariable("MORVET_TEST_KEYRING_SKIP",
                                                            QStringLiteral("run through tests/support/with-keyring.sh")));
        AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
    }
    // The application name is process-wide and one test switches it, so it is put back even when
    // that test fails half way.
    void TearDown() override { AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet"))); }
};

TEST_F(KeychainSecretStoreTest, WritesReadsReplacesAndDeletes) {
    KeychainSecretStore store;
    const QString key = QStringLiteral("tmdb_api_key");

    // Needs a keyring without this key, which is why the test ends by removing it.
    EXPECT_EQ(await(store.read(key)), std::nullopt);
    await(store.write(key, QStringLiteral("first key")));
    EXPECT_EQ(await(store.read(key)), QStringLiteral("first key"));
    await(store.write(key, QStringLiteral("second key")));

    KeychainSecretStore again; // a new instance (a new run) finds the entry
    EXPECT_EQ(await(again.read(key)), QStringLiteral("second key"));

    await(store.remove(key));
    EXPECT_EQ(await(store.read(key)), std::nullopt);
    EXPECT_NO_THROW(await(store.remove(key))) << "deleting a missing entry succeeds";
}

TEST_F(KeychainSecretStoreTest, EntriesBelongToTheApplicationSlug) {
    KeychainSecretStore morvet;
    await(morvet.write(QStringLiteral("source-1"), QStringLiteral("p@ss word/ü")));

    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Other TV")));
    KeychainSecretStore other;
    EXPECT_EQ(await(other.read(QStringLiteral("source-1"))), std::nullopt);

    // The store made before the switch still finds its entry under the first name, and so it is
    // also the one that can remove it.
    EXPECT_EQ(await(morvet.read(QStringLiteral("source-1"))), QStringLiteral("p@ss word/ü"));
    await(morvet.remove(QStringLiteral("source-1")));
}

} // namespace
