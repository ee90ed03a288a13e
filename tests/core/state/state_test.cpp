/*
 * Exercises the state layer: lazily built async providers, families that share one provider per
 * key, real and manual schedulers, and the scope that supplies the current scheduler and clock. In
 * the provider tests a read starts a build coroutine, invalidate() supersedes it with another
 * while the last value stays readable, and future() or settledWithin() waits for the outcome.
 * Gates and short sleeps hold builds open, so the tests decide which build finishes first. The
 * scope outlives a single test, so the test that changes it resets it at both ends.
 */
#include "core/network/http_client.h"
#include "core/state/app_scope.h"
#include "core/state/family.h"
#include "core/state/provider.h"
#include "core/state/settle.h"
#include "core/state/scheduler.h"
#include "features/sources/xtream_api.h"

#include "support/async.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

using morvet::test::Gate;

TEST(AsyncProvider, BuildsOnFirstReadAndKeepsDataWhileReloading) {
    int builds = 0;
    AsyncProvider<int> provider([&]() -> QCoro::Task<int> {
        // The sleep makes the build suspend, so the loading state can be seen; a build without a
        // wait would already be done when invalidate() returns.
        auto pause = appScheduler().sleep(1);
        co_await pause;
        co_return ++builds;
    });
    EXPECT_EQ(builds, 0); // lazy
    // This read starts the build, and future() below joins it rather than starting a second: the
    // result is 1, not 2.
    EXPECT_TRUE(provider.state().isLoading());
    EXPECT_EQ(await(provider.future()), 1);

    provider.invalidate();
    ASSERT_TRUE(provider.state().isLoading());
    ASSERT_TRUE(provider.state().hasValue());
    EXPECT_EQ(*provider.state().valueOrNull(), 1); // previous data stays readable
    EXPECT_EQ(await(provider.future()), 2);
}

TEST(AsyncProvider, ErrorKeepsPreviousDataAndFutureThrows) {
    bool fail = false;
    AsyncProvider<QString> provider([&]() -> QCoro::Task<QString> {
        auto pause = appScheduler().sleep(1);
        co_await pause;
        if (fail)
            throw AppError("panel said no");
        co_return QStringLiteral("ok");
    });
    EXPECT_EQ(await(provider.future()), "ok");
    fail = true;
    provider.invalidate();
    EXPECT_THROW(await(provider.future()), AppError);
    EXPECT_TRUE(provider.state().hasError());
    EXPECT_EQ(provider.state().errorMessage(), "panel said no");
    // The error state carries both the message and the last good value, so the empty fallback
    // passed here is not used.
    EXPECT_EQ(provider.state().valueOr({}), "ok");
}

TEST(AsyncProvider, StaleResultNeverOverwritesNewerOne) {
    Gate slow, fast;
    int call = 0;
    AsyncProvider<int> provider([&]() -> QCoro::Task<int> {
        // Copied before the wait, because call is already 2 when build 1 resumes. Returning call
        // itself would make both builds yield 2 and hide a stale overwrite.
        const int mine = ++call;
        auto waiting = (mine == 1 ? slow : fast).wait();
        co_await waiting;
        co_return mine;
    });
    provider.state();      // build 1 waits on `slow`
    provider.invalidate(); // build 2 waits on `fast`
    fast.release();
    EXPECT_EQ(await(provider.future()), 2);
    slow.release(); // build 1 finishes late
    // Gives the late build its chance to deliver 1. Without this the check below could pass merely
    // because build 1 had not resumed yet.
    morvet::test::drainEvents();
    EXPECT_EQ(*provider.state().valueOrNull(), 2);

    provider.setData(7); // a direct value also supersedes running builds
    EXPECT_EQ(*provider.state().valueOrNull(), 7);
}

TEST(AsyncProvider, AWaiterSurvivesABuildThatFinishesAtOnce) {
    // invalidate() on a provider whose build needs no wait signals loading
    // and data in one go; a future() waiting meanwhile resumes once.
    Gate first;
    int call = 0;
    AsyncProvider<int> provider([&]() -> QCoro::Task<int> {
        const int mine = ++call;
        // Only build 1 suspends. Build 2 runs straight through, so it completes inside the
        // invalidate() call that started it.
        if (mine == 1)
            co_await first.wait();
        co_return mine;
    });
    {
        auto waiting = provider.future(); // build 1 waits on `first`
        provider.invalidate();            // build 2 is done at once
        // The wait began during build 1 but yields 2: a waiter follows the provider to its current
        // result, not the build it first met.
        EXPECT_EQ(await(std::move(waiting)), 2);
    }
    morvet::test::drainEvents();
    // Lets the superseded build 1 return its 1, which must not replace the 2 already stored.
    first.release();
    morvet::test::drainEvents();
    EXPECT_EQ(*provider.state().valueOrNull(), 2);
}

TEST(AsyncProvider, AWaitWithADeadlineEndsThereOnceThoughTheProviderSignalsMeanwhile) {
    // The start-up's wait for the language: the provider stays loading and
    // signals twice in one go before the deadline (two deliveries queued for
    // one waiter). The wait ends at its deadline, once, unsettled; a later
    // wait sees the value.
    Gate never;
    AsyncProvider<int> provider([&]() -> QCoro::Task<int> {
        auto waiting = never.wait();
        co_await waiting;
        co_return 1;
    });
    QTimer noise;
    noise.setSingleShot(true);
    QObject::connect(&noise, &QTimer::timeout, [&] {
        provider.invalidate();
        provider.invalidate();
    });
    auto waiting = settledWithin(provider, std::chrono::milliseconds(150));
    // Both invalidations come about 20 ms in, well before the 150 ms deadline, so their signals
    // find the waiter still suspended.
    noise.start(20);
    EXPECT_FALSE(await(std::move(waiting)));
    EXPECT_TRUE(provider.peek().isLoading());
    morvet::test::drainEvents(); // what was queued for the wait runs now

    never.release();
    EXPECT_TRUE(await(settledWithin(provider, std::chrono::seconds(10))));
    EXPECT_EQ(*provider.peek().valueOrNull(), 1);
    EXPECT_TRUE(await(settledWithin(provider, std::chrono::milliseconds(0)))); // settled: at once
}

TEST(AsyncProvider, InvalidateBeforeFirstReadDoesNotBuild) {
    int builds = 0;
    AsyncProvider<int> provider([&]() -> QCoro::Task<int> { co_return ++builds; });
    int changes = 0;
    QObject::connect(&provider, &ProviderBase::changed, [&] { ++changes; });
    provider.invalidate();
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(changes, 0);
}

namespace {

// The key of the families below. Equality covers both fields, so {"s1", 1} and {"s1", 2} name two
// members, while two separately built {"s1", 1} records name one.
struct Args {
    QString sourceId;
    int kind = 0;
    bool operator==(const Args &) const = default;
};

// Counts its constructions through the given counter, which lets a test tell a shared member from
// one made anew. The builder captures the arguments by value because it runs after the
// constructor's reference may be gone. Its value joins both fields: "s1" and 1 give "s11".
class Member : public ValueProvider<QString> {
public:
    explicit Member(const Args &args, int *created)
        : ValueProvider<QString>([args] { return args.sourceId + QString::number(args.kind); }) {
        ++*created;
    }
};

} // namespace

TEST(Family, EqualArgumentsShareOneMember) {
    int created = 0;
    Family<Args, Member> family([&](const Args &a) { return std::make_shared<Member>(a, &created); },
                                Lifetime::KeepAlive);
    auto a = family.get({"s1", 1});
    auto b = family.get(Args{QStringLiteral("s1"), 1}); // a different but equal record
    auto c = family.get({"s1", 2});
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(created, 2);
    EXPECT_EQ(a->value(), "s11");

    a.reset();
    b.reset();
    c.reset();
    EXPECT_EQ(family.liveCount(), 2); // kept alive without holders
    family.get({"s1", 1});
    EXPECT_EQ(created, 2);
}

TEST(Family, AutoDisposeDropsUnwatchedMembers) {
    int created = 0;
    Family<Args, Member> family([&](const Args &a) { return std::make_shared<Member>(a, &created); },
                                Lifetime::AutoDispose);
    {
        auto held = family.get({"s1", 0});
        auto again = family.get({"s1", 0});
        EXPECT_EQ(created, 1);
        EXPECT_EQ(family.liveCount(), 1);
    }
    // Both handles pointed to the same member, so it goes only after the second of them has left
    // the block.
    EXPECT_EQ(family.liveCount(), 0);
    EXPECT_EQ(family.peek({"s1", 0}), nullptr);
    family.get({"s1", 0});
    EXPECT_EQ(created, 2); // rebuilt after disposal
}

TEST(Family, InvalidateReachesOnlyLiveMembers) {
    int created = 0;
    Family<Args, Member> family([&](const Args &a) { return std::make_shared<Member>(a, &created); },
                                Lifetime::AutoDispose);
    auto held = family.get({"s1", 0});
    // A value must have been built before invalidation has anything to signal; without this read
    // the count below would stay 0.
    held->value();
    int changes = 0;
    QObject::connect(held.get(), &ProviderBase::changed, [&] { ++changes; });
    family.invalidate({"s2", 0}); // not a member: nothing happens, nothing created
    EXPECT_EQ(created, 1);
    family.invalidateAll();
    EXPECT_EQ(changes, 1);
}

TEST(ManualScheduler, FiresTimersInTimeOrderAsTimeAdvances) {
    ManualScheduler scheduler;
    const qint64 start = scheduler.clock().nowMs();
    QStringList fired;
    TimerHandle late = scheduler.singleShot(500, [&] { fired << "late"; });
    TimerHandle early = scheduler.singleShot(100, [&] { fired << "early"; });
    // Logs the clock as it stands during the callback. A single advance(501) covers several ticks,
    // yet they read 200, 400 and 600, so time stops at each due moment instead of jumping to the
    // end.
    TimerHandle tick = scheduler.periodic(200, [&] { fired << QString::number(scheduler.clock().nowMs() - start); });
    // Due at 50, inside the first advance of 99, so the empty list there also proves that the
    // cancellation worked.
    TimerHandle cancelled = scheduler.singleShot(50, [&] { fired << "cancelled"; });
    cancelled.cancel();

    scheduler.advance(99);
    EXPECT_TRUE(fired.isEmpty());
    scheduler.advance(501);
    EXPECT_EQ(fired, QStringList({"early", "200", "400", "late", "600"}));
    EXPECT_EQ(scheduler.clock().nowMs() - start, 600);

    tick = TimerHandle(); // dropping the handle stops the periodic timer
    scheduler.advance(1000);
    EXPECT_EQ(fired.size(), 5);
    // Both single shots have fired, the cancelled one is gone and the periodic one ended with its
    // handle, which leaves nothing queued.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST(QtScheduler, SleepResumesAfterTheDelay) {
    QElapsedTimer timer;
    timer.start();
    QtScheduler scheduler;
    await(scheduler.sleep(30));
    // The bound lies a little under the 30 ms asked for, to tolerate a timer that fires slightly
    // early. There is no upper bound, since a busy machine may wake late.
    EXPECT_GE(timer.elapsed(), 25);
}

TEST(AsyncProvider, AFailedBuildKeepsWhatKindOfFailureItWas) {
    // A screen tells a panel's refusal from a network failure, and a
    // time-out from other network failures, by the kept exception.
    struct Case {
        const char *name;
        std::function<void()> fail;
        bool panelReply;
        // Empty when the kept failure is not an HttpError at all.
        std::optional<HttpError::Kind> httpKind;
    };
    const Case cases[] = {
        {"panel reply", [] { throw PanelReplyError(QStringLiteral("the panel said Blocked")); }, true, std::nullopt},
        {"time-out",
         [] { throw HttpError(HttpError::Kind::ReceiveTimeout, QStringLiteral("no answer")); },
         false, HttpError::Kind::ReceiveTimeout},
        {"refused", [] { throw HttpError(HttpError::Kind::Connection, QStringLiteral("refused")); }, false,
         HttpError::Kind::Connection},
        {"other", [] { throw AppError(QStringLiteral("something else")); }, false, std::nullopt},
        {"not ours", [] { throw std::runtime_error("plain"); }, false, std::nullopt},
    };
    for (const Case &c : cases) {
        AsyncProvider<int> provider([&]() -> QCoro::Task<int> {
            c.fail();
            // Not reached, as each case throws, but it makes the lambda a coroutine, so the
            // exception is delivered through the task.
            co_return 0;
        });
        // Even the plain std::runtime_error reaches the waiter as an AppError. The finer kind is
        // read from the provider's state below.
        EXPECT_THROW(await(provider.future()), AppError) << c.name;
        const AsyncValue<int> &state = provider.state();
        ASSERT_TRUE(state.hasError()) << c.name;
        ASSERT_TRUE(state.exception()) << c.name;
        EXPECT_FALSE(state.errorMessage().isEmpty()) << c.name;
        EXPECT_TRUE(state.errorIs<std::exception>()) << c.name;
        EXPECT_EQ(state.errorIs<PanelReplyError>(), c.panelReply) << c.name;
        EXPECT_EQ(state.errorIs<HttpError>(), c.httpKind.has_value()) << c.name;
        const std::optional<HttpError> http = state.errorAs<HttpError>();
        // Two empty optionals compare equal, so this one line also covers the cases that are not
        // HTTP failures.
        EXPECT_EQ(http ? std::optional(http->kind()) : std::nullopt, c.httpKind) << c.name;
    }

    // Success clears the failure; a state made from a text alone has none.
    bool fail = true;
    AsyncProvider<int> provider([&]() -> QCoro::Task<int> {
        if (fail)
            throw PanelReplyError(QStringLiteral("no"));
        co_return 1;
    });
    EXPECT_THROW(await(provider.future()), AppError);
    fail = false;
    provider.invalidate();
    EXPECT_EQ(await(provider.future()), 1);
    EXPECT_FALSE(provider.state().exception());
    EXPECT_FALSE(provider.state().errorIs<PanelReplyError>());
    EXPECT_FALSE(AsyncValue<int>::error(QStringLiteral("text")).exception());
}

TEST(AsyncProvider, AHeldValueIsDataFromTheStartAndChangesOnlyThroughSetData) {
    AsyncProvider<int> held(AsyncProvider<int>::Held{7});
    int changes = 0;
    QObject::connect(&held, &ProviderBase::changed, [&] { ++changes; });
    EXPECT_TRUE(held.peek().hasData());
    EXPECT_EQ(*held.peek().valueOrNull(), 7);
    EXPECT_EQ(await(held.future()), 7);
    EXPECT_EQ(changes, 0) << "reading builds nothing";

    held.setData(8);
    EXPECT_EQ(changes, 1);
    // The result is 8, not the initial 7: setData() also replaced what a rebuild starts from.
    held.invalidate(); // builds again from what it holds
    EXPECT_EQ(await(held.future()), 8);
    EXPECT_TRUE(held.state().hasData());
}

TEST(AppScope, TimeAndTimersComeFromTheScope) {
    AppScope::resetForTesting();
    // Nothing put in place: a Qt scheduler on the wall clock.
    EXPECT_NE(dynamic_cast<QtScheduler *>(&appScheduler()), nullptr);
    EXPECT_EQ(&appClock(), &appScheduler().clock());

    // A manual scheduler moves the clock with its timers.
    AppScope::resetForTesting();
    auto manual = std::make_unique<ManualScheduler>(1000);
    // Taken before the move below, which hands ownership to the scope and leaves the pointer null.
    // The reference is good until the scope lets the scheduler go.
    ManualScheduler &scheduler = *manual;
    AppScope::current().override<Scheduler>(std::move(manual));
    EXPECT_EQ(&appScheduler(), &scheduler);
    int fired = 0;
    TimerHandle timer = appScheduler().singleShot(500, [&] { ++fired; });
    scheduler.advance(500);
    EXPECT_EQ(fired, 1);
    // The manual clock began at 1000 and was advanced by 500.
    EXPECT_EQ(appClock().nowMs(), 1500);

    // A clock of its own wins over the scheduler's.
    auto clock = std::make_unique<ManualClock>(42);
    const Clock &own = *clock;
    AppScope::current().override<Clock>(std::move(clock));
    EXPECT_EQ(&appClock(), &own);
    // The manual scheduler is still in place with its clock at 1500, so 42 can only come from the
    // separately set clock.
    EXPECT_EQ(appClock().nowMs(), 42);
    // Drops the manual clock and scheduler, so that a later test in this process does not run on
    // time that stands still.
    AppScope::resetForTesting();
}
