#include "background_activities.h"
#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/l10n/translations.h"
#include "core/platform/secret_store.h"
#include "core/platform/single_instance.h"
#include "core/prefs/app_prefs_store.h"
#include "core/prefs/user_preferences.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"
#include "core/state/scheduler.h"
#include "core/theme/app_theme.h"
#include "core/trailer/trailer_server.h"
#include "core/utils/app_error.h"
#include "exit_controller.h"
#include "features/player/engine/player_session.h"
#include "features/sources/source_providers.h"
#include "startup_steps.h"
#include "tavelo_app_state.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/visible_texts.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

using namespace morvet;
using morvet::test::await;
using morvet::test::defaultFolderMode;
using morvet::test::makeWithMode;
using morvet::test::modeOf;
using morvet::test::writeFile;
using morvet::test::LogCapture;
using morvet::test::visibleTexts;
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

// Reads what the first frame of the first window shown will draw: the texts
// of its visible items, on the GUI thread just before that frame is made.
class FirstFrameTexts : public QObject {
public:
    FirstFrameTexts() { qApp->installEventFilter(this); }
    ~FirstFrameTexts() override { qApp->removeEventFilter(this); }

    bool seen = false;
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *window = qobject_cast<QQuickWindow *>(watched);
        if (window && event->type() == QEvent::Show) {
            connect(window, &QQuickWindow::afterAnimating, this, [this, window] {
                if (seen)
                    return;
                seen = true;
                texts = visibleTexts(window->contentItem());
            });
        }
        return false;
    }
};

// A key store that never answers (a locked or absent Secret Service).
class SilentSecrets final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString &) override {
        auto never = nextTimeout(&m_never);
        co_await never;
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

// A step that ends the start on purpose (the user quits, another copy runs)
// stops it without a failure: no error handler, no failure window.
TEST(StartupSequence, AStepThatStopsTheStartReportsNoFailure) {
    AppConfig::setInstance(AppConfig::fromName("Morvet"));
    LogCapture log;
    StartupSequence sequence;
    sequence.add(step("config", false, ok));
    sequence.add(step("instance", false, []() -> QCoro::Task<> {
        throw StartupStopped("the running Morvet shows its window", 0);
        co_return;
    }));
    sequence.add(step("rootView", false, ok));
    EXPECT_FALSE(await(sequence.run()));
    EXPECT_EQ(sequence.ran(), QStringList({"config", "instance"}));
    EXPECT_EQ(sequence.stoppedWith(), 0);
    EXPECT_TRUE(sequence.failed().isEmpty());
    EXPECT_TRUE(sequence.fatalError().isEmpty());
    EXPECT_EQ(log.lines(), QStringList({"[Morvet] start-up ends at step \"instance\": the running Morvet shows its window"}));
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
                                  "player", "trailerServer", "legacyMigration", "instance", "ensureUserDir", "window",
                                  "library", "rootView"}));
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
    EXPECT_EQ(sequence.ran().size(), 14);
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

namespace {
QStringList g_qtMessages;
void keepQtMessage(QtMsgType, const QMessageLogContext &, const QString &message) { g_qtMessages.append(message); }
} // namespace

// A picture that cannot be loaded (or any other warning of a view) is one
// line of the log, not that line and the engine's own dump besides.
TEST_F(RealStartup, AViewsWarningIsLoggedOnce) {
    StartupContext context;
    context.handleSignals = false;
    StartupSequence sequence = buildStartupSequence(context);
    ASSERT_TRUE(await(sequence.run()));

    const QString missing = QUrl::fromLocalFile(m_root.filePath("missing-poster.png")).toString();
    LogCapture log;
    g_qtMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepQtMessage);
    QQmlComponent component(context.engine.get());
    component.setData(("import QtQuick\nImage { source: \"" + missing + "\" }").toUtf8(), QUrl("qrc:/test/Poster.qml"));
    std::unique_ptr<QObject> image(component.create());
    ASSERT_TRUE(image) << component.errorString().toStdString();
    const auto mentions = [&](const QStringList &lines) {
        return std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(missing); });
    };
    EXPECT_TRUE(waitUntil([&] { return mentions(log.lines()) > 0; }));
    test::drainEvents();
    qInstallMessageHandler(previous);
    EXPECT_EQ(mentions(log.lines()), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(mentions(g_qtMessages), 0) << g_qtMessages.join('\n').toStdString();
}

// Where the window system can move and resize a window without its title
// bar, the window has none and the root view draws the title strip with the
// window buttons, keeping its height free above the pages; in full screen the
// strip goes and the pages take the whole window. Elsewhere the system title
// bar stays, and one line says so.
TEST_F(RealStartup, TheWindowDrawsItsOwnTitleStripWhereTheWindowSystemAllowsIt) {
    for (const bool movable : {true, false}) {
        SCOPED_TRACE(movable ? "frameless windows move here" : "they do not");
        AppScope::resetForTesting();
        AppScope::current().override<SecretStore>(std::make_unique<SilentSecrets>());
        LogCapture log;
        StartupContext context;
        context.handleSignals = false;
        context.framelessSupported = [movable] { return movable; };
        StartupSequence sequence = buildStartupSequence(context);
        ASSERT_TRUE(await(sequence.run()));
        ASSERT_TRUE(context.rootView && context.window);
        QQuickWindow &window = *context.window;
        EXPECT_EQ(window.flags().testFlag(Qt::FramelessWindowHint), movable);
        EXPECT_EQ(log.contains("[Morvet] window: the window system (offscreen) cannot move a window without its "
                               "title bar; the system title bar is used"),
                  !movable);

        auto *strip = context.rootView->findChild<QQuickItem *>("windowStrip");
        auto *pages = context.rootView->findChild<QQuickItem *>("shellContent");
        ASSERT_TRUE(strip && pages);
        const auto stripDrawn = [&] { return strip->isVisible() && strip->height() == 36; };
        const auto pagesTop = [&] { return pages->mapToScene(QPointF(0, 0)).y(); };
        EXPECT_EQ(stripDrawn(), movable);
        EXPECT_EQ(pagesTop(), movable ? 36 : 0);
        auto *close = context.rootView->findChild<QQuickItem *>("windowClose");
        ASSERT_TRUE(close);
        EXPECT_EQ(close->isVisible(), movable);

        window.showFullScreen();
        EXPECT_TRUE(waitUntil([&] { return !stripDrawn() && pagesTop() == 0; }));
        window.showNormal();
        EXPECT_TRUE(waitUntil([&] { return stripDrawn() == movable && pagesTop() == (movable ? 36 : 0); }));
    }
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

// The window's first frame shows the saved language, the user's own texts
// included, and no translation key.
TEST_F(RealStartup, TheFirstFrameShowsTheSavedLanguageNotKeys) {
    AppPaths::setRootsForTesting(m_root.filePath("support"), m_root.filePath("docs"), m_root.filePath("cache"));
    writeFile(AppPaths::userSettingsFile(), R"({"locale":"de"})");
    writeFile(QDir(Translations::userDir()).filePath("de.json"), R"({"nav":{"home":"Mein Start"}})");
    const QHash<QString, QString> german = Translations::readFlatTable("de", QString());

    FirstFrameTexts firstFrame;
    StartupContext context;
    context.handleSignals = false;
    StartupSequence sequence = buildStartupSequence(context);
    EXPECT_TRUE(await(sequence.run()));
    ASSERT_TRUE(waitUntil([&] { return firstFrame.seen; }));

    const QStringList keys = Translations::readFlatTable("en", QString()).keys();
    for (const QString &text : firstFrame.texts)
        EXPECT_FALSE(keys.contains(text)) << "a key on the first frame: " << text.toStdString();
    EXPECT_TRUE(firstFrame.texts.contains("Mein Start")) << firstFrame.texts.join(" | ").toStdString();
    EXPECT_TRUE(firstFrame.texts.contains(german.value("nav.live"))) << firstFrame.texts.join(" | ").toStdString();
}

// After a start and the first use of each store, everything Morvet keeps for
// its user is owner-only, and the user's documents folders are as the system
// makes them.
TEST_F(RealStartup, StorageIsOwnerOnlyAfterAFreshStart) {
    AppPaths::setRootsForTesting(m_root.filePath("support"), m_root.filePath("docs"), m_root.filePath("cache"));
    StartupContext context;
    context.handleSignals = false;
    StartupSequence sequence = buildStartupSequence(context);
    ASSERT_TRUE(await(sequence.run()));
    ASSERT_TRUE(waitUntil([] { return !sourcesProvider().state().isLoading(); })); // the database opened
    await(userPreferences().setString(UserPreferences::kLocale, "tr"));
    await(appPrefsStore().writeSection("tracks", QJsonObject{{"audio", "tur"}}));
    PlayerSession::cacheDir();

    const struct {
        QString path;
        int mode;
    } expected[] = {
        {AppPaths::dataDir(), 0700},
        {AppPaths::userSettingsFile(), 0600},
        {AppPaths::sectionedSettingsFile(), 0600},
        {AppPaths::databaseFile(), 0600},
        {AppPaths::playerCacheDir(), 0700},
        {Translations::userDir(), defaultFolderMode()},
        {AppPaths::documentsSlugDir(), defaultFolderMode()},
    };
    for (const auto &e : expected)
        EXPECT_EQ(modeOf(e.path), e.mode) << e.path.toStdString();
}

// Files and folders that an earlier version made readable by others are
// tightened at start; the user's documents are left as they are.
TEST_F(RealStartup, StartTightensStorageMadeWithWiderPermissions) {
    AppPaths::setRootsForTesting(m_root.filePath("support"), m_root.filePath("docs"), m_root.filePath("cache"));
    const struct {
        QString path;
        bool folder;
        int before, after;
    } cases[] = {
        {AppPaths::dataDir(), true, 0755, 0700},
        {AppPaths::userSettingsFile(), false, 0644, 0600},
        {AppPaths::userSettingsFile() + ".bak", false, 0644, 0600},
        {AppPaths::playerCacheDir(), true, 0777, 0700},
        {AppPaths::sectionedSettingsFile(), false, 0666, 0600},
        {AppPaths::databaseFile(), false, 0644, 0600},
        {AppPaths::cacheDir(), true, 0755, 0700},
        {AppPaths::imageCacheDir(), true, 0755, 0700},
        {QDir(Translations::userDir()).filePath("de.json"), false, 0644, 0644},
        {QDir(AppPaths::documentsSlugDir()).filePath("downloads"), true, 0755, 0755},
    };
    for (const auto &c : cases)
        makeWithMode(c.path, c.before, c.folder);
    QFile::resize(AppPaths::databaseFile(), 0); // an empty database

    StartupContext context;
    context.handleSignals = false;
    StartupSequence sequence = buildStartupSequence(context);
    ASSERT_TRUE(await(sequence.run()));
    EXPECT_TRUE(sequence.failed().isEmpty()) << sequence.failed().join(", ").toStdString();
    for (const auto &c : cases)
        EXPECT_EQ(modeOf(c.path), c.after) << c.path.toStdString();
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

// A damaged library file is asked about before the root view reads it; the
// start goes on with a new library and the damaged file kept beside it.
TEST_F(RealStartup, ADamagedLibraryIsAskedAboutBeforeTheShell) {
    AppPaths::setRootsForTesting(m_root.filePath("support"), m_root.filePath("docs"), m_root.filePath("cache"));
    ASSERT_TRUE(QDir().mkpath(AppPaths::dataDir()));
    writeFile(AppPaths::databaseFile(), QByteArray(8192, 'z'));
    StartupContext context;
    context.handleSignals = false;
    QStringList askedAt;
    context.askAboutDamage = [&](LibraryDamage &) -> QCoro::Task<std::optional<LibraryDamage::Choice>> {
        askedAt.append(context.rootView ? "after the shell" : "before the shell");
        co_return LibraryDamage::Choice::StartEmpty;
    };
    StartupSequence sequence = buildStartupSequence(context);
    EXPECT_TRUE(await(sequence.run()));
    EXPECT_EQ(askedAt, QStringList{"before the shell"});
    const QStringList kept = QDir(AppPaths::dataDir()).entryList({"morvet.damaged-*.sqlite"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(test::readFile(QDir(AppPaths::dataDir()).filePath(kept.first())), QByteArray(8192, 'z'));
    ASSERT_TRUE(waitUntil([] { return !sourcesProvider().state().isLoading(); }));
    EXPECT_TRUE(sourcesProvider().state().hasData()) << "a new, empty library";
}

// A second start on the same data folder brings the first one's window to the
// front and ends at once, before it touches a file.
TEST_F(RealStartup, ASecondStartHandsOverToTheFirst) {
    AppPaths::setRootsForTesting(m_root.filePath("support"), m_root.filePath("docs"), m_root.filePath("cache"));
    StartupContext first;
    first.handleSignals = false;
    StartupSequence running = buildStartupSequence(first);
    ASSERT_TRUE(await(running.run()));
    ASSERT_TRUE(waitUntil([&] { return first.window->isVisible(); }));
    QSignalSpy raised(first.instance.get(), &SingleInstance::raiseRequested);

    LogCapture log;
    StartupContext second;
    second.handleSignals = false;
    StartupSequence again = buildStartupSequence(second);
    EXPECT_FALSE(await(again.run()));
    EXPECT_EQ(again.stoppedWith(), 0);
    EXPECT_EQ(again.ran().last(), "instance");
    EXPECT_EQ(raised.count(), 1);
    EXPECT_FALSE(second.rootView);
    EXPECT_TRUE(log.contains("its window is brought to the front")) << log.lines().join('\n').toStdString();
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
                auto ticked = nextTimeout(&tick);
                co_await ticked;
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
