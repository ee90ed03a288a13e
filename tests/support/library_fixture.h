#pragma once

// The setting of every library store test: that of AppScopeTest (so
// database() opens a fresh file in the temporary application-support
// folder and the settings files live there), with that folder made and a
// manual clock in the scope.

#include "core/db/app_database.h"
#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "core/utils/app_error.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/files.h"

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace morvet::test {

// The time of a manual scheduler as the scope's clock, so timers and time
// stamps agree.
class SchedulerClock final : public Clock {
public:
    explicit SchedulerClock(const Scheduler &scheduler) : m_scheduler(scheduler) {}
    qint64 nowMs() const override { return m_scheduler.clock().nowMs(); }

private:
    const Scheduler &m_scheduler;
};

class LibraryTest : public AppScopeTest {
protected:
    // A whole second, so times survive the database's whole seconds.
    static constexpr qint64 kStartMs = 1'700'000'000'000;

    void SetUp() override {
        AppScopeTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QDir().mkpath(AppPaths::dataDir()));
        auto clock = std::make_unique<ManualClock>(kStartMs);
        m_clock = clock.get();
        AppScope::current().override<Clock>(std::move(clock));
    }

    void TearDown() override {
        AppScope::resetForTesting();
        drainEvents(); // what the ended services queued runs now, not in the next test
        AppScopeTest::TearDown();
    }

    // A manual scheduler starting at kStartMs in the scope, whose time is also
    // the scope's clock (the fixture's manual clock is gone then).
    ManualScheduler &useManualScheduler() {
        auto scheduler = std::make_unique<ManualScheduler>(kStartMs);
        ManualScheduler &installed = *scheduler;
        AppScope::current().override<Scheduler>(std::move(scheduler));
        AppScope::current().override<Clock>(std::make_unique<SchedulerClock>(installed));
        m_clock = nullptr;
        return installed;
    }

    AppDatabase &db() { return database(); }
    ManualClock &clock() { return *m_clock; }

    // Local time of the manual clock, as the database gives it back.
    QDateTime nowSeconds() const { return QDateTime::fromSecsSinceEpoch(m_clock->nowMs() / 1000); }

    static QByteArray readFile(const QString &path) { return test::readFile(path); }
    static void writeFile(const QString &path, const QByteArray &bytes) { test::writeFile(path, bytes); }

    ManualClock *m_clock = nullptr;
};

} // namespace morvet::test
