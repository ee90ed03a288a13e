/*
 * Checks that overlapping first loads share one run, using a store whose load stays open until the
 * test releases its gate. The first caller to join gets the run and does the work; those that join
 * meanwhile wait and get no run back. When the holder's coroutine ends, they pass or throw with
 * it.
 */
#include "core/state/shared_load.h"

#include "core/utils/app_error.h"

#include "support/async.h"

#include <gtest/gtest.h>

#include <optional>

using namespace morvet;
using morvet::test::await;
using morvet::test::Gate;

namespace {

// A store with a first load that the test holds open.
struct Store {
    SharedLoad load;
    Gate gate;
    std::optional<int> value;
    int runs = 0;
    QString failure; // what the run tells the waiting callers

    QCoro::Task<> ensureLoaded() {
        if (value)
            co_return;
        auto joining = load.join();
        std::optional<SharedLoad::Run> run = co_await joining;
        // No run handed back means another caller's run went well while this one waited; after a
        // failed run the co_await above throws instead.
        if (!run)
            co_return;
        ++runs;
        auto opening = gate.wait();
        co_await opening;
        if (!failure.isEmpty()) {
            // Must come before the throw, which destroys the run on its way out. Waiters get the
            // bare text, the first caller its prefixed one.
            run->fail(failure);
            throw AppError(QStringLiteral("first caller: ") + failure);
        }
        value = 7;
    }
};

} // namespace

TEST(SharedLoad, CallersThatComeWhileItRunsWaitForTheSameRun) {
    Store store;
    auto first = store.ensureLoaded();
    auto second = store.ensureLoaded();
    auto third = store.ensureLoaded();
    EXPECT_TRUE(store.load.isRunning());
    store.gate.release();
    await(std::move(first));
    await(std::move(second));
    await(std::move(third));
    EXPECT_EQ(store.runs, 1);
    EXPECT_EQ(store.value, 7);
    EXPECT_FALSE(store.load.isRunning());
}

TEST(SharedLoad, AFailedRunReleasesItsWaitersWithItsErrorAndTheNextCallRunsAgain) {
    Store store;
    store.failure = QStringLiteral("folder cannot be made");
    auto first = store.ensureLoaded();
    auto second = store.ensureLoaded();
    store.gate.release();
    EXPECT_THROW(await(std::move(first)), AppError);
    try {
        await(std::move(second));
        FAIL() << "the waiter passed";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "folder cannot be made");
    }
    EXPECT_FALSE(store.load.isRunning()) << "the run ended with its failing holder";

    store.failure.clear();
    await(store.ensureLoaded());
    EXPECT_EQ(store.runs, 2);
    EXPECT_EQ(store.value, 7);
}
