#include "core/shutdown/shutdown_coordinator.h"
#include "core/utils/app_error.h"

#include "support/async.h"

#include <QCoroTimer>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace morvet;
using namespace std::chrono_literals;

namespace {

// A task that notes its name when it starts and when it ends; it waits a
// little in between so that running tasks side by side would show.
ShutdownTask recording(QStringList &log, const QString &name, bool fails = false) {
    return makeShutdownTask([&log, name, fails]() -> QCoro::Task<> {
        log << name + QStringLiteral(" start");
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(10ms);
        co_await timer;
        log << name + QStringLiteral(" end");
        if (fails)
            throw AppError(name + QStringLiteral(" failed"));
    });
}

TEST(ShutdownCoordinatorTest, EmptyRunCompletesAtOnce) {
    ShutdownCoordinator coordinator;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        co_await coordinator.runAll();
        done = true;
    }();
    EXPECT_TRUE(done); // nothing to wait for: finished before the event loop ran
    test::await(std::move(run));
}

TEST(ShutdownCoordinatorTest, TasksRunOneAfterTheOtherInRegistrationOrder) {
    ShutdownCoordinator coordinator;
    QStringList log;
    const ShutdownTask first = recording(log, QStringLiteral("first"));
    coordinator.registerTask(first);
    coordinator.registerTask(recording(log, QStringLiteral("second")));
    coordinator.registerTask(first); // the same task twice runs twice
    test::await(coordinator.runAll());
    EXPECT_EQ(log, QStringList({"first start", "first end", "second start", "second end", "first start",
                                "first end"}));
}

TEST(ShutdownCoordinatorTest, FailingTaskIsSkippedOver) {
    ShutdownCoordinator coordinator;
    QStringList log;
    coordinator.registerTask(recording(log, QStringLiteral("first"), /*fails=*/true));
    coordinator.registerTask(makeShutdownTask([]() -> QCoro::Task<> {
        throw AppError(QStringLiteral("fails before it waits"));
        co_return;
    }));
    coordinator.registerTask(recording(log, QStringLiteral("second")));
    EXPECT_NO_THROW(test::await(coordinator.runAll()));
    EXPECT_EQ(log, QStringList({"first start", "first end", "second start", "second end"}));
}

TEST(ShutdownCoordinatorTest, RunTakesTheListSoASecondRunFindsItEmpty) {
    ShutdownCoordinator coordinator;
    QStringList log;
    coordinator.registerTask(recording(log, QStringLiteral("only")));
    test::await(coordinator.runAll());
    EXPECT_EQ(coordinator.size(), 0);
    test::await(coordinator.runAll());
    EXPECT_EQ(log, QStringList({"only start", "only end"}));
}

TEST(ShutdownCoordinatorTest, UnregisterRemovesTheFirstEntryOfThatTaskOnly) {
    ShutdownCoordinator coordinator;
    QStringList log;
    const ShutdownTask a = recording(log, QStringLiteral("a"));
    const ShutdownTask b = recording(log, QStringLiteral("b"));
    coordinator.registerTask(a);
    coordinator.registerTask(b);
    coordinator.registerTask(a);

    coordinator.unregisterTask(recording(log, QStringLiteral("a"))); // an equal-looking but other task
    EXPECT_EQ(coordinator.size(), 3);
    coordinator.unregisterTask(a);
    EXPECT_EQ(coordinator.size(), 2);

    test::await(coordinator.runAll());
    EXPECT_EQ(log, QStringList({"b start", "b end", "a start", "a end"}));
}

TEST(ShutdownCoordinatorTest, TasksRegisteredDuringARunRunInALaterRoundOfIt) {
    // A player opened while a long exit waits registers its task then: the
    // same run disposes of it, after the tasks it had taken.
    ShutdownCoordinator coordinator;
    QStringList log;
    const ShutdownTask late = recording(log, QStringLiteral("late"));
    const ShutdownTask later = recording(log, QStringLiteral("later"));
    const ShutdownTask second = recording(log, QStringLiteral("second"));
    coordinator.registerTask(makeShutdownTask([&]() -> QCoro::Task<> {
        log << QStringLiteral("first");
        coordinator.registerTask(late);     // runs in the next round
        coordinator.unregisterTask(second); // this round goes on with its own copy
        co_return;
    }));
    coordinator.registerTask(second);
    coordinator.registerTask(makeShutdownTask([&]() -> QCoro::Task<> {
        coordinator.registerTask(later);
        co_return;
    }));

    test::await(coordinator.runAll());
    EXPECT_EQ(log, QStringList({"first", "second start", "second end", "late start", "late end", "later start",
                                "later end"}));
    EXPECT_EQ(coordinator.size(), 0);

    // One registered in the last round runs too.
    log.clear();
    coordinator.registerTask(makeShutdownTask([&]() -> QCoro::Task<> {
        coordinator.registerTask(late);
        co_return;
    }));
    test::await(coordinator.runAll());
    EXPECT_EQ(log, QStringList({"late start", "late end"}));
    EXPECT_EQ(coordinator.size(), 0);
}

TEST(ShutdownCoordinatorTest, OneProcessWideInstance) {
    EXPECT_EQ(&ShutdownCoordinator::instance(), &ShutdownCoordinator::instance());
}

} // namespace
