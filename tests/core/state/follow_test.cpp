#include "core/state/follow.h"

#include "core/utils/app_error.h"

#include "support/async.h"

#include <gtest/gtest.h>

#include <memory>

using namespace morvet;
using morvet::test::await;

namespace {

// A source whose next build gives `next`, or fails when `fail` is set.
struct Source {
    int next = 0;
    bool fail = false;
    int builds = 0;
    AsyncProvider<int> provider{[this]() -> QCoro::Task<int> {
        ++builds;
        if (fail)
            throw AppError(QStringLiteral("down"));
        co_return next;
    }};

    void rebuildWith(int value) {
        next = value;
        provider.invalidate();
        morvet::test::drainEvents();
    }
};

} // namespace

TEST(Follow, ActsOnlyWhenTheProjectionOfASettledValueChanges) {
    Source source;
    source.next = 1;
    await(source.provider.future());
    QObject owner;
    QList<int> calls;
    follow(source.provider, &owner, [](const int &v) { return v % 10; }, [&](int tens) { calls << tens; });

    source.rebuildWith(1);  // a loading step, then the same value
    source.rebuildWith(11); // another value, the same projection
    EXPECT_TRUE(calls.isEmpty());
    source.rebuildWith(2);
    source.provider.setData(3);
    source.fail = true;
    source.rebuildWith(4); // a failure keeps the last value: nothing to do
    EXPECT_EQ(calls, QList<int>({2, 3}));
}

TEST(Follow, StartsFromTheFirstValueUnlessTheFollowerSaysWhatItAssumed) {
    struct Case {
        std::optional<int> assumed;
        int first;
        QList<int> expected; // after the first value, then 5
    };
    const Case cases[] = {
        {std::nullopt, 1, {5}}, // the follower awaits the first value itself
        {0, 1, {1, 5}},         // it assumed 0 until there was a value
        {1, 1, {5}},
    };
    for (const Case &c : cases) {
        Source source;
        QObject owner;
        QList<int> calls;
        follow(source.provider, &owner, [](const int &v) { return v; }, [&](int v) { calls << v; }, c.assumed);
        EXPECT_EQ(source.builds, 0) << "following never starts a build";
        source.next = c.first;
        await(source.provider.future());
        source.rebuildWith(5);
        EXPECT_EQ(calls, c.expected) << "assumed " << c.assumed.value_or(-1);
    }
}

TEST(Follow, AProjectionOfTheWholeStateSeesFailures) {
    Source source;
    source.next = 1;
    await(source.provider.future());
    QObject owner;
    QStringList calls;
    follow(
        source.provider, &owner,
        [](const AsyncValue<int> &s) { return s.hasError() ? QStringLiteral("failed") : QString::number(*s.valueOrNull()); },
        [&](const QString &v) { calls << v; });
    source.fail = true;
    source.rebuildWith(1);
    source.rebuildWith(2); // failed again: the same projection (its loading step, 1 kept, does not count)
    source.fail = false;
    source.rebuildWith(2);
    EXPECT_EQ(calls, QStringList({"failed", "2"}));
}

TEST(Follow, EndsWithItsOwner) {
    Source source;
    source.next = 1;
    await(source.provider.future());
    auto owner = std::make_unique<QObject>();
    int calls = 0;
    follow(source.provider, owner.get(), [](const int &v) { return v; }, [&](int) { ++calls; });
    source.rebuildWith(2);
    owner.reset();
    source.rebuildWith(3);
    EXPECT_EQ(calls, 1);
}
