#include "core/state/turn_queue.h"

#include "core/utils/app_error.h"
#include "core/state/scheduler.h"

#include "support/async.h"

#include <gtest/gtest.h>

#include <vector>

using namespace morvet;
using morvet::test::await;

namespace {

// Holds a turn across a real wait, so later takers queue up behind it.
QCoro::Task<> holder(TurnQueue &queue, std::vector<int> &log, int id, bool fail) {
    auto turn = co_await queue.take();
    log.push_back(id);
    auto pause = appScheduler().sleep(id % 2 ? 5 : 1);
    co_await pause;
    log.push_back(-id);
    if (fail)
        throw AppError(QStringLiteral("holder %1 failed").arg(id));
}

} // namespace

TEST(TurnQueue, TurnsFollowTheCallsAndAFailureReleasesItsTurn) {
    TurnQueue queue;
    std::vector<int> log;
    std::vector<QCoro::Task<>> holders;
    for (int id = 1; id <= 5; ++id)
        holders.push_back(holder(queue, log, id, id == 2));
    for (int id = 1; id <= 5; ++id) {
        if (id == 2)
            EXPECT_THROW(await(std::move(holders[id - 1])), AppError);
        else
            await(std::move(holders[id - 1]));
    }
    EXPECT_EQ(log, (std::vector<int>{1, -1, 2, -2, 3, -3, 4, -4, 5, -5}));
}

TEST(Completion, ReleasesEveryWaiterAndLaterOnesPassAtOnce) {
    Completion done;
    int passed = 0;
    auto wait = [&]() -> QCoro::Task<> {
        const QFuture<void> finished = done.future();
        co_await finished;
        ++passed;
    };
    auto a = wait();
    auto b = wait();
    morvet::test::drainEvents();
    EXPECT_EQ(passed, 0);
    done.finish();
    await(std::move(a));
    await(std::move(b));
    await(wait());
    EXPECT_EQ(passed, 3);
}
