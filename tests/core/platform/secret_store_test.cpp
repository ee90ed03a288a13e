/*
 * Checks the in-memory secret store that tests use in place of the system's, then which store
 * secretStore() hands out. Calls are asynchronous, and await() turns each into a plain value or a
 * thrown SecretStoreError. The provider test works on the shared AppScope, so it resets the scope
 * before and after use.
 */
#include "core/platform/secret_store.h"

#include "core/state/app_scope.h"

#include "support/async.h"

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;

TEST(MemorySecretStore, ReadsWritesAndRemovesByKey) {
    MemorySecretStore store;
    EXPECT_EQ(await(store.read(QStringLiteral("a"))), std::nullopt);
    await(store.write(QStringLiteral("a"), QStringLiteral("1")));
    await(store.write(QStringLiteral("a"), QStringLiteral("2")));
    await(store.write(QStringLiteral("b"), QString()));
    EXPECT_EQ(await(store.read(QStringLiteral("a"))), QStringLiteral("2"));
    EXPECT_EQ(await(store.read(QStringLiteral("b"))), QString()) << "an empty secret is still an entry";
    await(store.remove(QStringLiteral("a")));
    EXPECT_NO_THROW(await(store.remove(QStringLiteral("a"))));
    EXPECT_EQ(await(store.read(QStringLiteral("a"))), std::nullopt);
    // Counts writes, not entries: "a" twice and "b" once make 3, and the removals add nothing.
    EXPECT_EQ(store.writeCount(), 3);
}

TEST(MemorySecretStore, FailingModeRefusesEveryCallClearly) {
    MemorySecretStore store;
    await(store.write(QStringLiteral("k"), QStringLiteral("v")));
    store.setFailing(true);
    // A plain try block, because the message is checked as well as the type; FAIL() ends the test
    // if the read succeeds.
    try {
        await(store.read(QStringLiteral("k")));
        FAIL() << "read should fail";
    } catch (const SecretStoreError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("key store"))) << e.what();
    }
    EXPECT_THROW(await(store.write(QStringLiteral("k"), QStringLiteral("w"))), SecretStoreError);
    EXPECT_THROW(await(store.remove(QStringLiteral("k"))), SecretStoreError);
    store.setFailing(false);
    EXPECT_EQ(await(store.read(QStringLiteral("k"))), QStringLiteral("v")) << "nothing changed while refusing";
}

TEST(SecretStoreProvider, IsTheSystemKeyStoreUnlessTheScopeHoldsAnother) {
    AppScope::resetForTesting();
    SecretStore &real = secretStore();
    EXPECT_NE(dynamic_cast<KeychainSecretStore *>(&real), nullptr);
    // Repeated calls give the same object, not a new store each time.
    EXPECT_EQ(&real, &secretStore());

    // Empties the scope again, so that the override is in place before the store is next asked
    // for.
    AppScope::resetForTesting();
    auto &fake = AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
    EXPECT_EQ(&secretStore(), &fake);
    // Leaves no fake behind for later tests in this process.
    AppScope::resetForTesting();
}
