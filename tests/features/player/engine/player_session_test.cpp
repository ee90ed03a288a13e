/*
 * Drives a PlayerSession against a recording fake player and a hand-moved clock, then compares the
 * calls, property writes and log lines that result. The fixture builds the session lazily, and its
 * factory keeps a pointer to the fake it hands over, so a test can feed playback state in and read
 * commands out. A typical test opens a stream, clears the recorded calls, triggers an action and
 * checks what was recorded after it. The scheduler has to be in the AppScope before a session is
 * created, because the session takes its timers from there. Commands are awaited, while timer
 * effects show up after the test advances the scheduler.
 */
#include "features/player/engine/player_session.h"

#include "core/config/app_paths.h"
#include "core/state/app_scope.h"
#include "core/utils/app_error.h"
#include "core/utils/detached.h"
#include "features/player/engine/fake_player.h"

#include "support/async.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <QLoggingCategory>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::LogCapture;
using morvet::test::waitUntil;

namespace {

// The path holds a user name and a secret segment that the log test searches for; changing them
// here means changing the strings checked there.
const QString kUrl = QStringLiteral("http://panel.example:8080/movie/john/s3cret/42.mp4");

// Member order matters. The session is given a pointer to m_shutdown and uses the scheduler, so
// m_session is declared after both, and the temporary folder comes first so that it outlives them
// all.
class PlayerSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // All roots point into the temporary folder, because the session creates and wipes its
        // cache folder on the real disk.
        AppPaths::setRootsForTesting(m_dir.filePath(QStringLiteral("support")), m_dir.filePath(QStringLiteral("docs")),
                                     m_dir.filePath(QStringLiteral("cache")));
        // The session's steps are trace lines, which these tests read.
        QLoggingCategory::setFilterRules(QStringLiteral("morvet.trace.debug=true"));
    }
    void TearDown() override {
        // The session goes first, while its scheduler and paths are still in place, and draining
        // lets deferred work finish against them. The scope owns the scheduler, so m_scheduler
        // must not be used once the scope has been reset.
        m_session.reset();
        test::drainEvents();
        AppScope::resetForTesting();
        AppPaths::setRootsForTesting(QString(), QString());
        QLoggingCategory::setFilterRules(QString());
    }

    // Builds the session on the first call and returns the same one afterwards. After
    // m_session.reset() the next call makes a new session with a new fake, replacing m_player and
    // m_config; the table tests use this to start each row fresh.
    PlayerSession &session() {
        if (!m_session) {
            PlayerSession::Dependencies deps;
            // Keeps a raw pointer before ownership passes to the caller, and a copy of the
            // configuration for the first test to inspect. m_player is valid only while that fake
            // exists.
            deps.makePlayer = [this](const PlayerConfiguration &config) -> std::unique_ptr<IPlayer> {
                m_config = config;
                auto player = std::make_unique<FakePlayer>();
                m_player = player.get();
                return player;
            };
            // The address is handed over, so the coordinator must stay alive as long as the
            // session can use it.
            deps.shutdown = &m_shutdown;
            m_session = PlayerSession::create(deps);
        }
        return *m_session;
    }
    // Calling session() first guarantees that m_player is set. It also means that calling this
    // after m_session.reset() creates a new session instead of reaching the old fake.
    FakePlayer &player() {
        session();
        return *m_player;
    }
    // Must match the folder the session derives from the cache root, since both the expected
    // cache-dir option and the wipe checks are built from it.
    QString cacheDir() const { return m_dir.filePath(QStringLiteral("cache/morvet/mpv_cache")); }

    // A file playing at position of duration (milliseconds), reported playing.
    void playing(qint64 position, qint64 duration) {
        // Opening at 0 leaves no start seek waiting for the duration set next. Clearing the calls
        // last keeps the option writes and the open out of the counts that tests make afterwards.
        await(session().open(kUrl, 0));
        player().setDuration(duration);
        player().setPosition(position);
        player().clearCalls();
    }

    // A failed ASSERT returns from this helper but not from the calling test, so the test goes on
    // after a timeout and is still reported as failed.
    static void waitFor(const QFuture<void> &future) {
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, 5000));
    }

    QTemporaryDir m_dir;
    // The session's timers come from the AppScope's scheduler.
    static ManualScheduler &scopeScheduler() {
        // The reference is taken before the unique_ptr is moved into the scope. Moving the pointer
        // does not move the scheduler, so the reference stays valid until the scope drops it.
        AppScope::resetForTesting();
        auto scheduler = std::make_unique<ManualScheduler>();
        ManualScheduler &held = *scheduler;
        AppScope::current().override<Scheduler>(std::move(scheduler));
        return held;
    }
    // This initializer runs while the fixture is constructed, before SetUp and before session()
    // can be called, so the session finds the manual scheduler in the scope.
    ManualScheduler &m_scheduler = scopeScheduler();
    ShutdownCoordinator m_shutdown;
    std::shared_ptr<PlayerSession> m_session;
    // Not owned; set by the factory in session().
    FakePlayer *m_player = nullptr;
    PlayerConfiguration m_config;
};

// The order is part of the expectation, because tests compare whole lists. The failing-option test
// also relies on cache-secs being the fourth entry. Both byte limits are 64 * 1024 * 1024 =
// 67108864, the same value as the player's bufferSize.
QStringList expectedOptions(const QString &cacheDir) {
    return {QStringLiteral("cache=yes"),
            QStringLiteral("cache-on-disk=yes"),
            QStringLiteral("cache-dir=") + cacheDir,
            QStringLiteral("cache-secs=10"),
            QStringLiteral("demuxer-max-bytes=67108864"),
            QStringLiteral("demuxer-max-back-bytes=67108864"),
            QStringLiteral("demuxer-readahead-secs=1"),
            QStringLiteral("initial-audio-sync=no"),
            QStringLiteral("force-seekable=yes"),
            QStringLiteral("keep-open=always"),
            QStringLiteral("hr-seek=no"),
            QStringLiteral("cache-pause=no"),
            QStringLiteral("cache-pause-initial=no"),
            QStringLiteral("cache-pause-wait=0")};
}

} // namespace

TEST_F(PlayerSessionTest, MakesThePlayerWithItsConfigurationAndRegistersTheExitTask) {
    session();
    EXPECT_EQ(m_config.logLevel, "error");
    EXPECT_EQ(m_config.bufferSize, 67108864);
    // The network protocols, without "file": remote playlists must not reach local files.
    EXPECT_EQ(m_config.protocolWhitelist,
              QStringList({"udp", "rtp", "tcp", "tls", "data", "http", "https", "crypto"}));
    // The exit task is registered when the session is created, before anything is opened.
    EXPECT_EQ(m_shutdown.size(), 1);
    EXPECT_EQ(session().videoController()->player(), m_player);
}

TEST_F(PlayerSessionTest, FirstOpenSetsObserversOptionsAndCapInOrderThenOpens) {
    LogCapture logs;
    await(session().applyQualityCap(QStringLiteral("6000000")));
    EXPECT_TRUE(player().calls().isEmpty()) << "a cap before the first open is only stored";

    await(session().open(kUrl, 0));
    EXPECT_EQ(player().observedNames(), QStringList({"pause", "core-idle", "paused-for-cache",
                                                     "cache-buffering-state", "demuxer-cache-time", "eof-reached"}));
    // The fixed options come first and the stored cap last. Comparing the full list catches a
    // missing, extra or reordered write.
    QStringList expected = expectedOptions(cacheDir());
    expected << QStringLiteral("hls-bitrate=6000000");
    EXPECT_EQ(player().propertyWrites(), expected);
    EXPECT_EQ(player().callNames().last(), "open");
    // The second argument is the start position: a start of 0 is passed as "none", not as "0".
    EXPECT_EQ(player().calls().last().args, QStringList({kUrl, "none", "play"}));
    EXPECT_TRUE(QDir(cacheDir()).exists());
    EXPECT_TRUE(logs.contains(QStringLiteral("[Morvet] hls-bitrate set to \"6000000\"")));

    // Later opens only apply the remembered cap.
    player().clearCalls();
    // Observers and options are set up once per session, so a second open writes a single
    // property.
    await(session().open(kUrl, 0));
    EXPECT_EQ(player().propertyWrites(), QStringList({"hls-bitrate=6000000"}));
    EXPECT_EQ(player().count("observe"), 0);
}

TEST_F(PlayerSessionTest, RemovingTheCapSetsLibmpvsNoCapValue) {
    LogCapture logs;
    await(session().open(kUrl, 0));
    await(session().applyQualityCap(QStringLiteral("1000000")));
    player().clearCalls();
    // An empty "hls-bitrate" is refused by libmpv and would keep the old cap.
    await(session().applyQualityCap(std::nullopt));
    // Removing the cap shows up in three forms: "max" goes to the player, qualityCap() becomes
    // empty, and the log says "(auto)".
    EXPECT_EQ(player().propertyWrites(), QStringList({"hls-bitrate=max"}));
    EXPECT_FALSE(session().qualityCap().has_value());
    EXPECT_TRUE(logs.contains(QStringLiteral("hls-bitrate set to \"(auto)\"")));

    // A refused write ends up in the log and not in an exception; if it were thrown, await would
    // fail the test here.
    player().failingProperties.insert(QStringLiteral("hls-bitrate"));
    await(session().applyQualityCap(QStringLiteral("max")));
    EXPECT_TRUE(logs.contains(QStringLiteral("[Morvet] applyQualityCap failed: setting hls-bitrate failed")));
}

TEST_F(PlayerSessionTest, AFailingOptionStopsTheRestButTheStreamStillOpens) {
    LogCapture logs;
    player().failingProperties.insert(QStringLiteral("cache-secs"));
    player().failingObservers.insert(QStringLiteral("core-idle"));
    await(session().open(kUrl, 0));
    EXPECT_TRUE(logs.contains(QStringLiteral("[Morvet] observeProperty core-idle failed: observing core-idle failed")));
    // The fake records an observer even when registering it fails, so the count of 6 includes
    // core-idle.
    EXPECT_EQ(player().observedNames().size(), 6) << "the next observers are still registered";
    const QStringList writes = player().propertyWrites();
    // The failed write is recorded too: entries 0 to 3 end with cache-secs itself, and entry 4 is
    // already the cap. With no cap stored, that is "max".
    EXPECT_EQ(writes.mid(0, 4), expectedOptions(cacheDir()).mid(0, 4));
    EXPECT_EQ(writes.value(4), "hls-bitrate=max") << "nothing after the failed option";
    EXPECT_TRUE(logs.contains(QStringLiteral("[Morvet] mpv cache config failed: setting cache-secs failed")));
    EXPECT_EQ(player().callNames().last(), "open");

    // Not retried by a later open.
    player().clearCalls();
    await(session().open(kUrl, 0));
    EXPECT_EQ(player().propertyWrites(), QStringList({"hls-bitrate=max"}));
}

TEST_F(PlayerSessionTest, RefusesAddressesThatAreNotNetworkStreams) {
    for (const char *address : {"file:///etc/passwd", "/home/user/movie.mkv", "ftp://host/a.ts", "smb://nas/x"}) {
        // The refusal happens before the player is touched, and the address is not remembered,
        // which is why goLive below has nothing to reopen.
        EXPECT_THROW(await(session().open(QString::fromLatin1(address), 0)), AppError) << address;
    }
    EXPECT_EQ(player().count("open"), 0);
    EXPECT_FALSE(session().currentUrl().has_value());
    await(session().goLive());
    EXPECT_EQ(player().count("open"), 0) << "goLive has nothing to reopen";
}

// A start position is passed to open first and checked once the duration is known. For a start of
// 1800000, a position of 1799000 is 1000 ms short and accepted, while 1797000 is 3000 ms short and
// leads to one seek to 1800000.
TEST_F(PlayerSessionTest, StartSeek) {
    struct Row {
        const char *name;
        qint64 startAt;
        std::optional<qint64> reachedAt; // none: no duration report within 8 s
        bool seeks;
    };
    const Row rows[] = {
        {"zero start passes no start and never seeks", 0, 0, false},
        {"reached within 2 s is not sought again", 1800000, 1799000, false},
        {"reached 3 s early is sought", 1800000, 1797000, true},
        {"no duration within 8 s: no seek", 1800000, std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new session for each row, so a start seek still waiting from the row before cannot
        // react to this row's reports.
        m_session.reset();
        LogCapture logs;
        await(session().open(kUrl, row.startAt));
        EXPECT_EQ(player().calls().last().args.value(1),
                  row.startAt > 0 ? QString::number(row.startAt) : QStringLiteral("none"));
        player().clearCalls();
        player().setDuration(0); // reports below 1 ms are not the one waited for
        if (row.reachedAt) {
            // The position has to be in place before the duration is reported, because that report
            // is what triggers the comparison.
            player().setPosition(*row.reachedAt);
        } else {
            // One millisecond past the 8 s wait, so the duration reported below comes too late,
            // even though position 10 is far from the requested start.
            m_scheduler.advance(8001);
            player().setPosition(10);
        }
        const int linesBefore = logs.lines().size();
        player().setDuration(3600000);
        EXPECT_EQ(player().count("seek"), row.seeks ? 1 : 0);
        if (row.seeks) {
            EXPECT_EQ(player().calls().last().args, QStringList({QString::number(row.startAt)}));
        }
        EXPECT_EQ(logs.lines().size(), linesBefore) << "the start seek logs nothing";
        // A different value, so it counts as a new report. The upper bound of 1 fits both the rows
        // that seek and those that do not.
        player().setDuration(3600001);
        EXPECT_LE(player().count("seek"), 1) << "only the first duration report counts";
    }
}

// The session forces pause=no when libmpv reports a pause that the user did not ask for, provided
// the duration is known and the end is not near. Remaining time is judged in whole seconds: 60000
// - 57500 = 2500 ms counts as 2 and is near the end, while 60000 - 57000 = 3000 ms counts as 3 and
// is not.
TEST_F(PlayerSessionTest, SelfPauseIsUndoneOnlyWhenTheUserDidNotPause) {
    struct Row {
        const char *name;
        bool userPaused;
        qint64 duration;
        qint64 position;
        const char *value;
        bool undone;
        // Null where the row checks only the property write and not the state line.
        const char *stateLog;
    };
    const Row rows[] = {
        {"user paused: stays", true, 60000, 10000, "yes", false,
         "mpv[pause]=yes (userPaused=true, fileReady=true, nearEof=false)"},
        {"libmpv paused mid-file: undone", false, 60000, 10000, "yes", true,
         "mpv[pause]=yes (userPaused=false, fileReady=true, nearEof=false)"},
        {"2.5 s left (2 whole seconds): stays", false, 60000, 57500, "yes", false,
         "mpv[pause]=yes (userPaused=false, fileReady=true, nearEof=true)"},
        {"3 s left: undone", false, 60000, 57000, "yes", true, nullptr},
        {"past the end: stays", false, 60000, 61000, "yes", false, nullptr},
        {"duration unknown: stays", false, 0, 0, "yes", false,
         "mpv[pause]=yes (userPaused=false, fileReady=false, nearEof=false)"},
        {"unpausing: nothing to do", false, 60000, 10000, "no", false, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_session.reset();
        LogCapture logs;
        playing(row.position, row.duration);
        if (row.userPaused)
            await(session().pauseByUser());
        // Drops whatever pauseByUser sent, so a pause=no found below can come only from the
        // reaction to the report.
        player().clearCalls();
        // Goes in through the observed property, the way libmpv announces a pause, and not through
        // the playing state.
        player().reportProperty(QStringLiteral("pause"), QString::fromLatin1(row.value));
        EXPECT_EQ(player().propertyWrites().contains(QStringLiteral("pause=no")), row.undone);
        if (row.stateLog) {
            EXPECT_TRUE(logs.contains(QString::fromLatin1(row.stateLog)));
        }
        if (row.undone) {
            EXPECT_TRUE(logs.contains(QStringLiteral(
                "mpv self-paused (cache=full, !userPaused, !EOF) - forcing pause=no via direct property")));
        }
        if (row.userPaused) {
            EXPECT_TRUE(logs.contains(QStringLiteral("mpv pause=yes but userPaused=true - leaving paused")));
        }
    }
}

TEST_F(PlayerSessionTest, ResumeRetryPressesPlayEverySecondUntilPlaybackResumes) {
    LogCapture logs;
    playing(10000, 60000);
    session().enableAutoResume();
    // Counted after the first call, so the comparison shows whether the second call subscribes
    // again.
    const int listeners = player().playingListeners();
    session().enableAutoResume();
    EXPECT_EQ(player().playingListeners(), listeners) << "a second call adds no subscription";
    EXPECT_FALSE(session().resumeRetryRunning());

    // From here the fake records play but stays stopped, which keeps the retry going; otherwise
    // the first press would end it.
    player().playReportsPlaying = false;
    player().setPlaying(false); // stuck
    EXPECT_TRUE(session().resumeRetryRunning());
    EXPECT_TRUE(logs.contains(QStringLiteral("[Morvet] auto-resume: starting 1s retry timer (playing=false event)")));
    // The first press comes a full second after the stop, not at once: nothing at 999 ms, one
    // press at 1000 ms.
    m_scheduler.advance(999);
    EXPECT_EQ(player().count("play"), 0);
    m_scheduler.advance(1);
    EXPECT_EQ(player().count("play"), 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("auto-resume retry: pressing play")));
    // 59 more seconds add 59 presses to the first one, which makes 60.
    m_scheduler.advance(59000); // no limit on the number of presses
    EXPECT_EQ(player().count("play"), 60);

    // The subscription from enableAutoResume stops the timer as soon as playing is reported,
    // without waiting for a tick. The later 5 s confirm that no press is left over.
    player().setPlaying(true);
    EXPECT_FALSE(session().resumeRetryRunning());
    EXPECT_TRUE(logs.contains(QStringLiteral("auto-resume: mpv resumed, stopping retry timer")));
    m_scheduler.advance(5000);
    EXPECT_EQ(player().count("play"), 60);
}

TEST_F(PlayerSessionTest, ResumeRetryStopsOnUserPauseAndNearTheEnd) {
    LogCapture logs;
    playing(10000, 60000);
    session().enableAutoResume();
    player().playReportsPlaying = false;
    player().setPlaying(false);
    ASSERT_TRUE(session().resumeRetryRunning());
    await(session().pauseByUser());
    EXPECT_FALSE(session().resumeRetryRunning());
    EXPECT_TRUE(session().userPaused());
    // Going to playing and back produces a new playing=false event, the one that would start the
    // retry if the user had not paused.
    player().setPlaying(true);
    player().setPlaying(false);
    EXPECT_FALSE(session().resumeRetryRunning()) << "no retry while the user pauses";

    // Clears the user pause and presses play. Since the fake stays stopped, no playing event
    // follows, so playByUser has to start the timer itself.
    await(session().playByUser()); // still not playing: starts again
    EXPECT_FALSE(session().userPaused());
    EXPECT_TRUE(session().resumeRetryRunning());
    EXPECT_TRUE(logs.contains(QStringLiteral("auto-resume: starting 1s retry timer (playByUser but state still paused)")));
    // The end is checked on the tick: the timer keeps running after the position changes and stops
    // one second later.
    player().setPosition(57500); // 2.5 s left
    m_scheduler.advance(1000);
    EXPECT_FALSE(session().resumeRetryRunning());
    EXPECT_TRUE(logs.contains(QStringLiteral("auto-resume: near EOF - stop retry")));

    // The same limit applies when starting: a new playing=false event this close to the end does
    // not bring the timer back.
    player().setPlaying(true);
    player().setPlaying(false);
    EXPECT_FALSE(session().resumeRetryRunning()) << "near the end no retry starts";
}

TEST_F(PlayerSessionTest, ResumeRetryTickSeesPlayingWithoutTheSubscription) {
    LogCapture logs;
    playing(10000, 60000);
    player().playReportsPlaying = false;
    player().setPlaying(false);
    // enableAutoResume was not called, so the timer started here has no listener to stop it and
    // must check the playing state on each tick.
    await(session().playByUser());
    ASSERT_TRUE(session().resumeRetryRunning());
    player().setPlaying(true); // nobody listens: the next tick notices
    m_scheduler.advance(1000);
    EXPECT_FALSE(session().resumeRetryRunning());
    EXPECT_TRUE(logs.contains(QStringLiteral("auto-resume: mpv playing - stop retry")));
}

TEST_F(PlayerSessionTest, UserCommands) {
    LogCapture logs;
    playing(10000, 60000);
    await(session().pauseByUser());
    EXPECT_TRUE(logs.contains(QStringLiteral("[Morvet] pauseByUser called - _userPaused becoming TRUE")));

    player().playReportsPlaying = false;
    player().clearCalls();
    // Moves the clock away from its value at opening, so the seek time compared below has to be
    // read at the moment of the seek.
    m_scheduler.advance(5000);
    await(session().seekByUser(95500));
    // The log cuts to whole seconds, so 95500 ms appears as 95s.
    EXPECT_TRUE(logs.contains(QStringLiteral("[Morvet] seekByUser(95s) - _userPaused becoming FALSE")));
    EXPECT_FALSE(session().userPaused());
    ASSERT_TRUE(session().lastUserSeekAt().has_value());
    EXPECT_EQ(session().lastUserSeekAt()->toMSecsSinceEpoch(), m_scheduler.clock().nowMs());
    // The seek comes before play, and pause=no is written last, directly as a property, so
    // playback continues even if the user had paused.
    EXPECT_EQ(player().callNames(), QStringList({"seek", "play", "setMpvProperty"}));
    EXPECT_EQ(player().propertyWrites(), QStringList({"pause=no"}));

    // goLive reopens the address as it is: no options, no cap, user pause kept.
    await(session().pauseByUser());
    player().clearCalls();
    await(session().goLive());
    EXPECT_EQ(player().callNames(), QStringList({"stop", "open"}));
    EXPECT_EQ(player().calls().last().args, QStringList({kUrl, "none", "play"}));
    EXPECT_TRUE(session().userPaused());

    player().clearCalls();
    // silence() pauses and then sets the volume to 0. With the pause failing, the volume call
    // still has to be made, and await must not throw.
    player().failingCalls.insert(QStringLiteral("pause"));
    await(session().silence()); // a failing step does not stop the next
    EXPECT_EQ(player().callNames(), QStringList({"pause", "setVolume"}));
    EXPECT_EQ(player().calls().last().args, QStringList({"0"}));
}

TEST_F(PlayerSessionTest, ReopenWithFreshCacheWipesTheFolderAndLogsNoCredentials) {
    LogCapture logs;
    await(session().open(kUrl, 0));
    QDir cache(cacheDir());
    // A nested folder with a file in it, so removing only the top-level entries' files would not
    // be enough to pass.
    ASSERT_TRUE(cache.mkpath(QStringLiteral("sub/deeper")));
    QFile chunk(cache.filePath(QStringLiteral("sub/deeper/chunk.bin")));
    ASSERT_TRUE(chunk.open(QIODevice::WriteOnly));
    chunk.write("cached bytes");
    chunk.close();
    player().clearCalls();

    // Puts credentials in the user info, the path and the query. The log line may show just
    // scheme, host and port, while the player must receive the address unchanged.
    const QString address = QStringLiteral("http://john:pw@panel.example:8080/movie/john/s3cret/42.mp4?token=abc");
    // The coroutine runs at once up to its first suspension, so the stop is already recorded
    // before anything is awaited.
    QCoro::Task<> reopening = session().reopenWithFreshCache(address, 42900);
    EXPECT_EQ(player().callNames(), QStringList({"stop"}));
    m_scheduler.advance(199);
    // Gives the coroutine a chance to resume, so that an open before the 200 ms are over would be
    // noticed.
    test::drainEvents();
    EXPECT_EQ(player().count("open"), 0) << "waits 200 ms after the stop";
    m_scheduler.advance(1);
    await(std::move(reopening));

    EXPECT_TRUE(cache.exists());
    // The folder itself stays and only its contents go; hidden entries are listed too, so
    // leftovers of that kind also fail the test.
    EXPECT_TRUE(cache.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(logs.contains(QStringLiteral("[Morvet] reopenWithFreshCache start url=http://panel.example:8080 startAt=42s")));
    EXPECT_TRUE(logs.contains(QStringLiteral("[Morvet] reopenWithFreshCache wiped ") + cacheDir()));
    // Covers the lines of the first open as well, since the capture began before it.
    for (const QString &line : logs.lines()) {
        EXPECT_FALSE(line.contains(QLatin1String("s3cret")) || line.contains(QLatin1String("john")) ||
                     line.contains(QLatin1String("token")))
            << qPrintable(line);
    }
    EXPECT_EQ(player().callNames().last(), "open");
    // The player gets the exact 42900 ms, although the log shows 42s.
    EXPECT_EQ(player().calls().last().args, QStringList({address, "42900", "play"}));
}

TEST_F(PlayerSessionTest, ReopenWithFreshCacheOnAMissingFolderMakesItEmpty) {
    await(session().open(kUrl, 0));
    ASSERT_TRUE(QDir(cacheDir()).removeRecursively());
    QCoro::Task<> reopening = session().reopenWithFreshCache(kUrl, 0);
    // The pause after the stop is 200 ms here as well; without advancing the clock, the await
    // below would not finish.
    m_scheduler.advance(200);
    await(std::move(reopening));
    EXPECT_TRUE(QDir(cacheDir()).exists());
    EXPECT_EQ(player().callNames().last(), "open");
}

TEST_F(PlayerSessionTest, DisposeRunsOnceForEveryCaller) {
    playing(10000, 60000);
    // Puts a subscription and a running retry timer in place, so disposal has both to clean up.
    session().enableAutoResume();
    player().playReportsPlaying = false;
    player().setPlaying(false);
    ASSERT_TRUE(session().resumeRetryRunning());
    ASSERT_EQ(m_shutdown.size(), 1);
    player().clearCalls();

    // The second call is made before the first is waited for. Both futures must finish, yet the
    // player sees a single sequence: pause and volume 0, then stop, then dispose.
    const QFuture<void> first = session().disposeAsync();
    const QFuture<void> second = session().disposeAsync();
    waitFor(first);
    waitFor(second);
    // Disposal takes the session's task off the coordinator, so this run must not dispose of the
    // player again. A call made after everything is over still gets a future that finishes.
    await(m_shutdown.runAll()); // the exit hook finds nothing left to do
    waitFor(session().disposeAsync());

    EXPECT_EQ(player().callNames(), QStringList({"pause", "setVolume", "stop", "dispose"}));
    EXPECT_EQ(m_shutdown.size(), 0);
    EXPECT_FALSE(session().resumeRetryRunning());
    EXPECT_EQ(player().playingListeners(), 0);
    // Five retry intervals without a press show that the timer is really gone, not just reported
    // as stopped.
    m_scheduler.advance(5000);
    EXPECT_EQ(player().count("play"), 0);
}

TEST_F(PlayerSessionTest, TheExitHookDisposesASessionStillOpen) {
    playing(10000, 60000);
    // Watches the session without owning it. It must expire once the fixture lets go, which shows
    // that neither the exit task nor the finished disposal still holds a reference.
    std::weak_ptr<PlayerSession> weak = m_session;
    await(m_shutdown.runAll());
    EXPECT_EQ(player().count("dispose"), 1);
    EXPECT_TRUE(player().isDisposed());
    // The exit run already did the work, so this call finishes without a second dispose reaching
    // the player.
    waitFor(session().disposeAsync());
    EXPECT_EQ(player().count("dispose"), 1);
    m_session.reset();
    test::drainEvents();
    EXPECT_TRUE(weak.expired());
}

TEST_F(PlayerSessionTest, APlayerOpenedWhileTheExitRoadWaitsIsDisposedOnIt) {
    // The exit's first task takes long (a history save queued behind a
    // refresh); the user opens a player meanwhile. The same exit disposes of
    // it, so its libmpv core does not run through the process's teardown.
    m_shutdown.registerTask(makeShutdownTask([this]() -> QCoro::Task<> {
        // Creating the session registers its own exit task while runAll is already working through
        // the tasks, so runAll must also pick up tasks added during the run.
        session();
        co_return;
    }));
    await(m_shutdown.runAll());
    EXPECT_TRUE(player().isDisposed());
    EXPECT_EQ(player().count("dispose"), 1);
    EXPECT_EQ(m_shutdown.size(), 0);
}

TEST_F(PlayerSessionTest, AReopenUnderWayWhenTheScreenClosesEndsQuietly) {
    await(session().open(kUrl, 0));
    player().clearCalls();
    LogCapture logs;
    // Becomes null when the session is destroyed and does not keep it alive, so it shows how long
    // the detached reopen holds on to it.
    QPointer<PlayerSession> alive(m_session.get());
    // As the screen's watchdog starts it: nobody waits for it.
    runDetached(session().reopenWithFreshCache(kUrl, 0));
    // Halfway through the 200 ms pause, so disposal lands between the stop and the wipe.
    m_scheduler.advance(100); // into the pause after the stop
    waitFor(session().disposeAsync());
    m_session.reset(); // the screen lets go of its session
    test::drainEvents();
    ASSERT_TRUE(alive) << "the reopen under way keeps its session";
    // Uses m_player directly, because player() would create a new session now that m_session is
    // empty.
    EXPECT_EQ(m_player->count("open"), 0);

    // Takes the clock to 300 ms after the stop, past the end of the pause. The reopen then
    // resumes, finds its session disposed, and ends without wiping the cache folder.
    m_scheduler.advance(200);
    // The last reference is released when the coroutine finishes, which may need the event loop,
    // so the test waits for it instead of checking at once.
    EXPECT_TRUE(waitUntil([&] { return !alive; })) << "the session goes once the reopen ended";
    EXPECT_FALSE(logs.contains(QStringLiteral("reopenWithFreshCache wiped"))) << "nothing is wiped for a closed screen";
    EXPECT_FALSE(logs.contains(QStringLiteral("QEventDispatcher error")));
}
