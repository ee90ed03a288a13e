#include "background_activities.h"
#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/l10n/translations.h"
#include "core/platform/secret_store.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"
#include "core/state/scheduler.h"
#include "core/theme/app_theme.h"
#include "core/trailer/trailer_server.h"
#include "core/utils/app_error.h"
#include "exit_controller.h"
#include "startup_steps.h"
#include "tavelo_app_state.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/log_capture.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace morvet;
using morvet::test::await;
using morvet::test::LogCapture;
using morvet::test::waitUntil;

namespace {

QCoro::Task<> ok() { co_return; }
QCoro::Task<> failWith(QString message) {
    throw AppError(message);
    co_return;
}

StartupStep step(const QString &name, bool guarded, std::function<QCoro::Task<>()> run, QString label = {}) {
    return StartupStep{name, guarded, label.isEmpty() ? name : label, std::move(run)};
}

// A key store that never answers (a locked or absent Secret Service).
class SilentSecrets final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString &) override {
        co_await qCoro(&m_never, &QTimer::timeout);
        co_return std::nullopt;
    }
    QCoro::Task<> write(const QString &, const QString &) override { co_return; }
    QCoro::Task<> remove(const QString &) override { co_return; }

private:
    QTimer m_never;
};

} // namespace

TEST(StartupSequence, RunsInOrderAndGuardedFailuresGoOn) {
    AppConfig::setInstance(AppConfig::fromName("Morvet"));
    LogCapture log;
    StartupSequence sequence;
    sequence.add(step("one", false, ok));
    sequence.add(step("two", true, [] { return failWith("bind refused"); }, "trailer server start"));
    sequence.add(step("three", true, [] { return failWith("disk full"); }, "legacy migration"));
    sequence.add(step("four", false, ok));
    EXPECT_TRUE(await(sequence.run()));
    EXPECT_EQ(sequence.ran(), QStringList({"one", "two", "three", "four"}));
    EXPECT_EQ(sequence.failed(), QStringList({"two", "three"}));
    EXPECT_EQ(log.lines(), QStringList({"[Morvet] trailer server start failed: bind refused",
                                        "[Morvet] legacy migration failed: disk full"}));
}

TEST(StartupSequence, AnUnguardedFailureEndsStartUp) {
    AppConfig::setInstance(AppConfig::fromName("Tivi Box"));
    LogCapture log;
    StartupSequence sequence;
    sequence.add(step("config", false, ok));
    sequence.add(step("player", false, [] { return failWith("libmpv initialisation failed: no codecs"); }));
    sequence.add(step("trailerServer", true, ok));
    EXPECT_FALSE(await(sequence.run()));
    EXPECT_EQ(sequence.ran(), QStringList({"config", "player"}));
    EXPECT_EQ(sequence.fatalError(), "libmpv initialisation failed: no codecs");
    EXPECT_EQ(log.lines(), QStringList({"[Tivi Box] QEventDispatcher error: libmpv initialisation failed: no codecs"}));
    AppConfig::setInstance(AppConfig::fromName("Morvet"));
}

TEST(StartupSequence, TheApplicationsStepsInTheirFixedOrder) {
    StartupContext context;
    const StartupSequence sequence = buildStartupSequence(context);
    QStringList names, guarded;
    for (const StartupStep &s : sequence.steps()) {
        names.append(s.name);
        if (s.guarded)
            guarded.append(s.failureLabel);
    }
    EXPECT_EQ(names, QStringList({"binding", "imageCache", "config", "errorHandler", "asyncErrorHandler", "errorView",
                                  "player", "trailerServer", "legacyMigration", "ensureUserDir", "window", "rootView"}));
    EXPECT_EQ(guarded, QStringList({"trailer server start", "legacy migration", "ensureUserDir", "QQuickWindow init"}));
}

TEST(StartupSequence, LibmpvStartsWithoutConfigFiles) { EXPECT_NO_THROW(initialiseLibmpv()); }

// The whole sequence, headless: a broken user translation file, a documents
// folder that cannot be made and a key store that never answers still reach
// the shell, with the guarded failure logged; a failing player library ends
// start-up at that step.
class RealStartup : public morvet::test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        AppScope::current().override<SecretStore>(std::make_unique<SilentSecrets>());
    }
};

TEST_F(RealStartup, ReachesTheShellDespiteGuardedFailures) {
    QFile blocker(m_root.filePath("docs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // documents is a file: no user folder
    blocker.close();
    AppPaths::setRootsForTesting(m_root.filePath("support"), m_root.filePath("docs"));

    LogCapture log;
    StartupContext context;
    context.handleSignals = false;
    StartupSequence sequence = buildStartupSequence(context);
    EXPECT_TRUE(await(sequence.run()));
    EXPECT_EQ(sequence.ran().size(), 12);
    EXPECT_EQ(sequence.failed(), QStringList({"ensureUserDir"}));
    EXPECT_TRUE(log.contains("[Morvet] ensureUserDir failed: ")) << log.lines().join('\n').toStdString();
    ASSERT_TRUE(context.rootView);
    ASSERT_TRUE(context.window);
    EXPECT_EQ(context.window->title(), "Morvet");
    EXPECT_EQ(context.window->minimumSize(), QSize(1024, 720));
    EXPECT_EQ(context.window->color(), QColor(0x0B, 0x0B, 0x0F));
    EXPECT_TRUE(context.state->isDark()); // the key store has not answered
    EXPECT_TRUE(TrailerServer::instance().isRunning());
    EXPECT_EQ(appRouter().location(), "/home");
    EXPECT_TRUE(waitUntil([&] { return context.window->isVisible(); }));
}

TEST_F(RealStartup, BrokenUserTranslationFileIsSkipped) {
    AppPaths::setRootsForTesting(m_root.filePath("support"), m_root.filePath("docs"));
    const QString dir = Translations::userDir();
    QDir().mkpath(dir);
    QFile broken(QDir(dir).filePath("en.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ \"nav\": { \"home\": ");
    broken.close();

    StartupContext context;
    context.handleSignals = false;
    StartupSequence sequence = buildStartupSequence(context);
    EXPECT_TRUE(await(sequence.run()));
    EXPECT_TRUE(sequence.failed().isEmpty());
    const Translations en = await(Translations::load("en"));
    EXPECT_EQ(en.t("nav.home"), "Home");
}

TEST_F(RealStartup, APlayerLibraryFailureStopsAfterThatStep) {
    AppPaths::setRootsForTesting(m_root.filePath("support"), m_root.filePath("docs"));
    LogCapture log;
    StartupContext context;
    context.handleSignals = false;
    context.initialisePlayer = [] { throw AppError("libmpv initialisation failed: test"); };
    StartupSequence sequence = buildStartupSequence(context);
    EXPECT_FALSE(await(sequence.run()));
    EXPECT_EQ(sequence.ran().last(), "player");
    EXPECT_FALSE(context.rootView);
    EXPECT_TRUE(log.contains("[Morvet] QEventDispatcher error: libmpv initialisation failed: test"));
}

TEST(BackgroundActivities, GuideAtOnceAndEverySixHours) {
    ManualScheduler scheduler;
    QStringList calls;
    BackgroundActivities::Hooks hooks{
        [&]() -> QCoro::Task<> {
            calls.append("epgLoad");
            co_return;
        },
        [&]() -> QCoro::Task<> {
            calls.append("epgRefresh");
            throw AppError("guide host down"); // a failing run changes nothing
        }};
    LogCapture log;
    BackgroundActivities activities(scheduler, hooks);
    activities.start();
    activities.start();
    EXPECT_EQ(calls, QStringList({"epgLoad"}));

    calls.clear();
    scheduler.advance(BackgroundActivities::kEpgRefreshMs);
    EXPECT_EQ(calls.count("epgRefresh"), 1);
    EXPECT_TRUE(log.contains("[Morvet] epgAutoRefresh failed: guide host down"));
    scheduler.advance(BackgroundActivities::kEpgRefreshMs);
    EXPECT_EQ(calls.count("epgRefresh"), 2);
}

class RootView : public morvet::test::AppScopeTest {};

TEST_F(RootView, ItsBackgroundTimersRunOnTheScopesScheduler) {
    auto manual = std::make_unique<ManualScheduler>();
    ManualScheduler &scheduler = *manual;
    AppScope::current().override<Scheduler>(std::move(manual));
    int refreshes = 0;
    BackgroundActivities::Hooks hooks{[]() -> QCoro::Task<> { co_return; },
                                      [&]() -> QCoro::Task<> {
                                          ++refreshes;
                                          co_return;
                                      }};
    ExitController exit([]() -> QCoro::Task<> { co_return; }, [] {});
    TaveloAppState state(appRouter(), themeProvider(), hooks, exit);
    EXPECT_EQ(refreshes, 0);
    scheduler.advance(BackgroundActivities::kEpgRefreshMs);
    EXPECT_EQ(refreshes, 1);
}

TEST(ExitController, QuitsOnlyAfterTheExitTasksHaveRun) {
    bool tasksDone = false;
    bool release = false;
    int quits = 0;
    QTimer tick;
    ExitController exit(
        [&]() -> QCoro::Task<> {
            while (!release) {
                tick.start(5);
                co_await qCoro(&tick, &QTimer::timeout);
            }
            tasksDone = true;
        },
        [&] { ++quits; });

    QQuickWindow window;
    window.installEventFilter(&exit);
    window.show();
    EXPECT_FALSE(window.close()); // held back
    EXPECT_TRUE(exit.exiting());
    exit.requestExit(); // asking again changes nothing
    morvet::test::drainEvents();
    EXPECT_EQ(quits, 0);

    release = true;
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
    EXPECT_TRUE(tasksDone);
    EXPECT_TRUE(exit.exitAllowed());
    EXPECT_TRUE(window.close()); // now the close goes through
    morvet::test::drainEvents();
    EXPECT_EQ(quits, 1);
}

TEST(ExitController, NoTasksMeansAnImmediateExitAndAFailureNeverBlocksIt) {
    int quits = 0;
    ExitController plain([]() -> QCoro::Task<> { co_return; }, [&] { ++quits; });
    EXPECT_TRUE(await(plain.didRequestAppExit()));
    plain.requestExit();
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));

    ExitController failing([]() -> QCoro::Task<> { throw AppError("stuck"); }, [&] { ++quits; });
    failing.requestExit();
    ASSERT_TRUE(waitUntil([&] { return quits == 2; }));
}

TEST(ExitController, SigtermTakesTheSameRoad) {
    int quits = 0;
    ExitController exit([]() -> QCoro::Task<> { co_return; }, [&] { ++quits; });
    exit.installSignalHandlers();
    ::raise(SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
    EXPECT_TRUE(exit.exitAllowed());
}
