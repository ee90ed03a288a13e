#include "core/state/turn_queue.h"

#include "core/state/next_signal.h"
#include "core/state/provider.h"

#include "core/utils/app_error.h"
#include "core/state/scheduler.h"
#include "core/state/timer_or_release.h"

#include "support/async.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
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

// The wait on a signal resumes once, from the event loop, however often the
// sender signals meanwhile, and ends (false) when the sender goes first.
TEST(NextSignal, ResumesOnceOnTheSignalAndEndsWithItsSender) {
    using Sender = ValueProvider<int>;
    const auto waitOn = [](Sender *sender, std::optional<bool> &came, int &resumed) -> QCoro::Task<> {
        auto next = nextSignal(sender, &ProviderBase::changed);
        came = co_await next;
        ++resumed;
    };
    const auto signalTwice = [](Sender &sender) {
        for (int i = 0; i < 2; ++i) {
            sender.value();
            sender.invalidate(); // a built value signals changed()
        }
    };
    Sender sender([] { return 1; });
    std::optional<bool> came;
    int resumed = 0;
    waitOn(&sender, came, resumed);
    signalTwice(sender);
    EXPECT_EQ(resumed, 0) << "never from inside the emission";
    morvet::test::drainEvents();
    EXPECT_EQ(came, true);
    EXPECT_EQ(resumed, 1);

    auto gone = std::make_unique<Sender>([] { return 2; });
    std::optional<bool> cameBeforeEnd;
    int resumedAfterEnd = 0;
    waitOn(gone.get(), cameBeforeEnd, resumedAfterEnd);
    gone.reset();
    morvet::test::drainEvents();
    EXPECT_EQ(cameBeforeEnd, false);
    EXPECT_EQ(resumedAfterEnd, 1);
}

// A sleep whose scheduler goes before its time ends then, instead of staying
// suspended for good.
TEST(ManualScheduler, ASleepEndsWhenItsSchedulerGoes) {
    bool woke = false;
    auto scheduler = std::make_unique<ManualScheduler>();
    [](Scheduler &on, bool &out) -> QCoro::Task<> {
        auto pause = on.sleep(60'000);
        co_await pause;
        out = true;
    }(*scheduler, woke);
    morvet::test::drainEvents();
    EXPECT_FALSE(woke);
    scheduler.reset();
    morvet::test::drainEvents();
    EXPECT_TRUE(woke);
}

// A time-out that also ends its wait when let go runs exactly once, however
// it ends: on time, with its handle dropped, or with its scheduler gone.
TEST(ManualScheduler, ATimerRunOrReleasedRunsOnceHoweverItEnds) {
    enum class End { OnTime, HandleDropped, SchedulerGone };
    for (const End end : {End::OnTime, End::HandleDropped, End::SchedulerGone}) {
        SCOPED_TRACE(static_cast<int>(end));
        int runs = 0;
        auto scheduler = std::make_unique<ManualScheduler>();
        TimerHandle handle = singleShotOrRelease(*scheduler, 1000, [&runs] { ++runs; });
        scheduler->advance(999);
        EXPECT_EQ(runs, 0);
        if (end == End::OnTime)
            scheduler->advance(1);
        else if (end == End::HandleDropped)
            handle.cancel();
        else
            scheduler.reset();
        EXPECT_EQ(runs, 1);
        handle.cancel();
        scheduler.reset();
        EXPECT_EQ(runs, 1);
    }
}
