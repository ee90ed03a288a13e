// The player screen's behaviour through its view model, with the fake player,
// the manual scheduler and a real history store.
#include "features/player/screen/player_view_model.h"

#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/l10n/locale_notifier.h"
#include "exit_controller.h"
#include "features/library/favorites_notifier.h"
#include "features/library/history_notifier.h"
#include "features/player/engine/player_session.h"
#include "features/player/picture/black_bar_detection.h"
#include "features/player/screen/seek_bar_model.h"
#include "shared/widgets/notices/save_notice.h"
#include "shared/widgets/notices/window_notice.h"

#include "support/async.h"
#include "support/fake_player_screen.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// The path carries credentials on purpose: ErrorsAreToldWithoutTheAddress reports this address in
// an error and then searches the log for s3cret, so that segment has to stay in the URL.
const QString kMovieUrl = QStringLiteral("http://panel.example:8080/movie/john/s3cret/42.mp4");
const QString kLiveUrl = QStringLiteral("http://panel.example:8080/live/john/s3cret/7.ts");

// The source id is fixed to "src", the same one row() asks the history store for. An item with
// another source would be written but not found by these tests.
MediaItem item(const QString &streamId, const QString &name, const QString &url, MediaKind kind,
               const QString &category = {}) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("src");
    f.streamId = streamId;
    f.name = name;
    f.streamUrl = url;
    f.kind = kind;
    f.categoryName = category;
    return MediaItem(std::move(f));
}

// Two calls build items with the same fields, so a test may open one movie() and use
// movie().item.id() of another to find its history row. The category is there because the history
// test expects it in the row.
PlayerArgs movie(qint64 startMs = 0) {
    return {item("42", "Film", kMovieUrl, MediaKind::Movie, "Drama"), false, startMs, std::nullopt};
}

// The stream id "7" is also the channel id under which TheLiveProgrammeLine adds its guide
// entries; the two have to stay equal for the programme to be found.
PlayerArgs live() { return {item("7", "TR: Haber", kLiveUrl, MediaKind::Live), true, 0, std::nullopt}; }

// Episode ids run from 1001 to 1003, while index counts from 0: index 2 is the current episode
// S1E3 with id 1003. The history test expects these numbers again as "src|ep-1003" with the parent
// "src|series:900".
SeriesQueue threeEpisodes(int index) {
    SeriesQueue q;
    q.seriesStreamId = QStringLiteral("900");
    q.sourceId = QStringLiteral("src");
    q.seriesName = QStringLiteral("Show");
    for (int i = 1; i <= 3; ++i) {
        SeriesEpisode e;
        e.id = QString::number(1000 + i);
        e.season = 1;
        e.episodeNumber = i;
        e.title = QStringLiteral("Chapter %1").arg(i);
        e.streamUrl = QStringLiteral("http://panel.example:8080/series/john/s3cret/%1.mkv").arg(1000 + i);
        q.episodes.append(e);
    }
    q.index = index;
    return q;
}

// The item is taken from the same queue that goes into the args, so the opened episode and the
// queue's current one agree.
PlayerArgs episode(int index) {
    const SeriesQueue q = threeEpisodes(index);
    return {q.itemFor(q.current()), false, 0, q};
}

class PlayerScreenTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a library that was not set up.
        if (HasFatalFailure())
            return;
        // The cache is reached through a static call and not through the fixture, so what one test
        // detected could otherwise still be there for the next one.
        BlackBarDetection::clearCacheForTesting();
        // The screen in Turkish, whose texts read as they always did.
        test::await(localeProvider().setLocale(QStringLiteral("tr")));
        m_scheduler = &useManualScheduler();
        m_env.history = &historyProvider();
        m_env.install();
    }
    // The view model goes first, while the history store it writes to still exists. Draining the
    // events then lets the work queued by its closing run before the library is taken down.
    void TearDown() override {
        m_vm.reset();
        test::drainEvents();
        LibraryTest::TearDown();
    }

    // The args have to be set before start(), which reads them. When a screen is already open, the
    // assignment destroys it after the new one has been built, so a test that opens several times
    // resets m_vm in between, as CompletionOfAMovie does.
    PlayerViewModel &open(const PlayerArgs &args) {
        m_vm = std::make_unique<PlayerViewModel>();
        m_vm->setArgsValue(QVariant::fromValue(args.location()));
        m_vm->start();
        test::drainEvents();
        return *m_vm;
    }
    PlayerViewModel &vm() { return *m_vm; }
    // Valid after open() with real player args; until a player has been made the pointer is null,
    // as WithoutPlayerArgsNothingStarts checks.
    FakePlayer &player() { return *m_env.player; }

    void advance(qint64 ms) {
        // In small steps, so what a timer starts (a retry's 200 ms pause)
        // runs before the next timer is due.
        for (qint64 done = 0; done < ms; done += 100) {
            // The last step is cut to what is left, so the clock lands exactly on the sum:
            // advance(250) moves it by 100, 100 and 50. With 0 the loop does not run and no events
            // are drained either.
            m_scheduler->advance(std::min<qint64>(100, ms - done));
            test::drainEvents();
        }
    }

    // The stored history row of the item, once the unawaited write landed.
    std::optional<HistoryEntry> row(const QString &contentId) {
        return await(historyProvider().getEntry(QStringLiteral("src"), contentId));
    }
    // Reads the row anew at each poll and treats a missing one as not there yet. The manual clock
    // stands still meanwhile, so waiting here does not set off the next periodic write. The result
    // is false when the wait runs out, so callers have to check it.
    bool waitForRow(const QString &contentId, const std::function<bool(const HistoryEntry &)> &done) {
        return waitUntil([&] {
            const std::optional<HistoryEntry> entry = row(contentId);
            return entry && done(*entry);
        });
    }

    // Plays to positionMs of durationMs, reported as the player would.
    void playAt(qint64 positionMs, qint64 durationMs) {
        // Live tests pass a duration of 0, since a live stream has none. For a movie the duration
        // matters: its report ends the opening watchdog, and without one the periodic history
        // write stores nothing.
        player().setDuration(durationMs);
        player().setPosition(positionMs);
        player().setPlaying(true);
        test::drainEvents();
    }

    ManualScheduler *m_scheduler = nullptr;
    test::FakePlayerScreen m_env;
    // Declared last and so destroyed first: should the view model still exist when the fixture
    // goes away, it does so before the environment it was given.
    std::unique_ptr<PlayerViewModel> m_vm;
};

} // namespace

TEST_F(PlayerScreenTest, WithoutPlayerArgsNothingStarts) {
    PlayerViewModel model;
    // A plain number cannot be turned into player args, so start() has nothing to open and does
    // not get as far as making a player.
    model.setArgsValue(QVariant(42));
    model.start();
    EXPECT_FALSE(model.started());
    EXPECT_EQ(m_env.player, nullptr);
}

TEST_F(PlayerScreenTest, OpensTheItemAtItsStartWithTheSavedQuality) {
    open(movie(61'000));
    ASSERT_TRUE(vm().started());
    EXPECT_EQ(vm().title(), "Film");
    // Picks the open calls out of the full record, because the session also makes other calls on
    // the player while it starts. Argument 0 is the address and argument 1 the start position in
    // milliseconds, written as text.
    const QList<FakePlayer::Call> opens = [&] {
        QList<FakePlayer::Call> out;
        for (const FakePlayer::Call &c : player().calls())
            if (c.name == "open")
                out.append(c);
        return out;
    }();
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens.first().args.value(0), kMovieUrl);
    EXPECT_EQ(opens.first().args.value(1), "61000");
    EXPECT_TRUE(player().propertyWrites().contains("hls-bitrate=max")); // auto: libmpv's own choice
    // Registered before the session: the last history write comes first at exit.
    EXPECT_EQ(m_env.shutdown.size(), 2);
}

TEST_F(PlayerScreenTest, TheOpeningWatchdogRetriesAt15_30_45AndFailsAt60) {
    // The fake player does not report playing after play, so the opening stays unanswered. This
    // has to be set through preparePlayer, because the player is made inside open() and changing
    // it afterwards would be too late.
    m_env.preparePlayer = [](FakePlayer &p) { p.playReportsPlaying = false; };
    test::LogCapture log;
    open(movie());
    // A file planted in the cache directory shows which retries wipe it: it survives the first one
    // and is gone after the second and third.
    const QString cacheFile = QDir(PlayerSession::cacheDir()).filePath(QStringLiteral("chunk"));
    const auto opens = [&] { return player().count(QStringLiteral("open")); };
    EXPECT_EQ(vm().statusLayer(), int(StatusView::Layer::Veil)); // no card before the first retry
    EXPECT_EQ(opens(), 1);

    struct Step {
        qint64 atMs;
        int opens;
        bool wiped;
        QString message;
    };
    // The opens count includes the first opening, so the retry at 15 s makes it 2 and the one at
    // 45 s makes it 4.
    const Step steps[] = {
        {15'000, 2, false, "Stream başlatılıyor."},
        {30'000, 3, true, "Yeniden deneniyor (2/3)"},
        {45'000, 4, true, "Yeniden deneniyor (3/3)"},
    };
    qint64 now = 0;
    for (const Step &step : steps) {
        // Written again for each step, since a wiping retry has deleted the file of the step
        // before and its absence would then prove nothing.
        test::writeFile(cacheFile, "cached");
        // now holds the extra 300 ms of the step before, so the second pass advances 30'000 -
        // 15'300 = 14'700 ms and still meets the retry exactly at 30 s.
        advance(step.atMs - now);
        advance(300); // a wiped retry waits 200 ms for the stop to settle
        now = step.atMs + 300;
        // The reopening may take real time, as the cache is wiped on disk. The manual clock stands
        // during the wait, so the watchdog does not come closer to its next retry.
        ASSERT_TRUE(waitUntil([&] { return opens() == step.opens; })) << step.atMs;
        EXPECT_EQ(QFile::exists(cacheFile), !step.wiped) << step.atMs;
        EXPECT_EQ(vm().vodStatus(), VodStatus::Opening);
        EXPECT_EQ(vm().statusLayer(), int(StatusView::Layer::Card));
        EXPECT_EQ(vm().statusTitle(), "Açılıyor…");
        EXPECT_EQ(vm().statusMessage(), step.message) << step.atMs;
    }
    advance(60'000 - now);
    EXPECT_EQ(vm().vodStatus(), VodStatus::Failed);
    EXPECT_EQ(vm().statusTitle(), "Bu içerik açılamadı");
    EXPECT_EQ(vm().statusRetryText(), "Tekrar dene");
    EXPECT_EQ(opens(), 4);
    EXPECT_TRUE(log.contains("[Player] VOD retry attempt 2 (wipeCache=true, resumeAt=0s)"));
    EXPECT_TRUE(log.contains("[Player] VOD open exhausted after 3 attempts"));

    // "Tekrar dene" counts on from 1: a wiped retry now, two more, then failed.
    vm().retryVod();
    advance(300);
    ASSERT_TRUE(waitUntil([&] { return opens() == 5; }));
    EXPECT_EQ(vm().vodAttempts(), 1);
    EXPECT_EQ(vm().statusMessage(), "Stream başlatılıyor.");
    // Counted from retryVod(), attempt 1 runs at once, attempt 2 at 15 s and attempt 3 at 30 s;
    // the last 15 s then pass without an answer and the opening fails.
    advance(15'000);
    advance(15'000);
    EXPECT_EQ(vm().vodAttempts(), 3);
    advance(15'000);
    EXPECT_EQ(vm().vodStatus(), VodStatus::Failed);
}

TEST_F(PlayerScreenTest, ADurationReportEndsTheWatchdog) {
    m_env.preparePlayer = [](FakePlayer &p) { p.playReportsPlaying = false; };
    open(movie());
    advance(10'000);
    // The report comes at 10 s, before the first retry at 15 s. The player still does not say that
    // it plays, so it is the duration alone that ends the opening.
    player().setDuration(5'400'000);
    test::drainEvents();
    EXPECT_EQ(vm().vodStatus(), VodStatus::Ok);
    EXPECT_EQ(vm().statusLayer(), int(StatusView::Layer::None));
    // Long enough to pass the retries at 15, 30 and 45 s and the failure at 60 s; the single open
    // shows that the whole watchdog was stopped, not just its next step.
    advance(60'000);
    EXPECT_EQ(player().count(QStringLiteral("open")), 1);
}

TEST_F(PlayerScreenTest, ALiveStreamThatNeverResumesEndsTenSecondsAfterItsFailure) {
    test::LogCapture log;
    open(live());
    playAt(30'000, 0);
    // Set after playAt(), so the stream has played once but its reopening goes unanswered.
    // Clearing the calls makes the counts below start at the failure.
    player().playReportsPlaying = false;
    player().clearCalls();

    player().reportError(QStringLiteral("ffmpeg: tcp: Connection reset by peer"));
    test::drainEvents();
    EXPECT_EQ(vm().liveStatus(), LiveStatus::Reconnecting);
    EXPECT_EQ(vm().statusTitle(), "Yeniden bağlanılıyor…");
    EXPECT_EQ(vm().statusDetailKey(), "player.error.network");
    EXPECT_EQ(player().count(QStringLiteral("open")), 1); // goLive: stop and open the address again
    // Without this the player would still count as playing, and 1.5 s of play with a position
    // could confirm the reconnect before the check at 5 s.
    player().setPlaying(false);
    test::drainEvents();

    // Attempt 1 runs at the moment of the error, attempt 2 after 5 s without play, and after 5 s
    // more the stream is given up. Hence two opens, not three, at the end.
    advance(5000);
    EXPECT_EQ(player().count(QStringLiteral("open")), 2);
    EXPECT_EQ(vm().liveAttempts(), 2);
    EXPECT_EQ(vm().liveStatus(), LiveStatus::Reconnecting);
    advance(5000);
    EXPECT_EQ(vm().liveStatus(), LiveStatus::Ended);
    EXPECT_EQ(vm().statusTitle(), "Yayın sona erdi");
    EXPECT_EQ(vm().statusBackText(), "Kanal listesine dön");
    EXPECT_EQ(player().count(QStringLiteral("open")), 2);
    EXPECT_TRUE(log.contains("[Player] live reconnect attempt 1 (reason=error: ffmpeg: tcp: Connection reset by peer)"));
    EXPECT_TRUE(log.contains("[Player] live reconnect exhausted - marking ended"));

    // Ended stays for the screen.
    player().reportError(QStringLiteral("again"));
    advance(10'000);
    EXPECT_EQ(vm().liveStatus(), LiveStatus::Ended);
}

TEST_F(PlayerScreenTest, PlayForOneAndAHalfSecondsConfirmsAReconnect) {
    open(live());
    playAt(30'000, 0);
    // For a live channel completion counts as a lost connection and starts a reconnect, unlike a
    // movie, where it can mean the end.
    player().setCompleted(true); // the stream ended
    test::drainEvents();
    ASSERT_EQ(vm().liveStatus(), LiveStatus::Reconnecting);
    player().setPosition(500); // the reopened stream plays

    // A pause inside the 1.5 s stops the confirmation...
    advance(1000);
    player().setPlaying(false);
    advance(1000);
    // Had the first second of play been kept, 500 ms more would confirm the reconnect. The check
    // at 1400 ms after the pause shows that the count starts again from zero. The whole course
    // takes 3.5 s, so the 5 s check has not come due.
    EXPECT_EQ(vm().liveStatus(), LiveStatus::Reconnecting);
    // ...and playing for 1.5 s with a position confirms it.
    player().setPlaying(true);
    advance(1400);
    EXPECT_EQ(vm().liveStatus(), LiveStatus::Reconnecting);
    advance(100);
    EXPECT_EQ(vm().liveStatus(), LiveStatus::Ok);
    const int opens = player().count(QStringLiteral("open"));
    advance(10'000); // the 5 s check was cancelled
    EXPECT_EQ(player().count(QStringLiteral("open")), opens);
}

TEST_F(PlayerScreenTest, ASecondErrorWithinThreeSecondsOfAReconnectEndsAtOnce) {
    test::LogCapture log;
    open(live());
    playAt(30'000, 0);
    player().reportError(QStringLiteral("first"));
    test::drainEvents();
    player().setPosition(500); // the reopened stream plays
    advance(1500);
    ASSERT_EQ(vm().liveStatus(), LiveStatus::Ok);
    // The 1500 ms that confirmed the reconnect and these 1000 ms make the 2500 ms named in the log
    // line. The three seconds thus run from the start of the reconnect, not from its confirmation,
    // which was only 1 s ago.
    advance(1000);
    player().reportError(QStringLiteral("second"));
    test::drainEvents();
    EXPECT_EQ(vm().liveStatus(), LiveStatus::Ended);
    EXPECT_TRUE(log.contains("[Player] reconnect throttled (last=2500ms ago) - ending"));
}

// On a server without range requests libmpv can only seek in its cache;
// elsewhere it freezes while reporting the point as its position.
TEST_F(PlayerScreenTest, ASeekBeyondWhatAStreamWithoutRangesHoldsIsRefused) {
    open(movie());
    playAt(11'000, 5'400'000);
    // The player can seek only within its cache, which holds 0 to 21 s. The target of 540 s lies
    // outside it, as does the half of the film, 2'700 s, that key 5 asks for.
    player().setSeeking(true, {{0, 21'000}});
    const auto seeks = [&] { return player().count(QStringLiteral("seek")); };

    vm().seekTo(540'000);
    EXPECT_EQ(seeks(), 0);
    EXPECT_EQ(vm().noticeKey(), "player.noSeek");
    // The bar has to stay at the 11 s that are really played; a refused seek that moved it would
    // show a place the film never reached.
    EXPECT_DOUBLE_EQ(vm().seekBar()->playedFraction(), 11'000.0 / 5'400'000.0);
    vm().handleKey(Qt::Key_5, Qt::NoModifier, false);
    EXPECT_EQ(seeks(), 0);

    // What the cache holds is reached as on any server.
    vm().handleKey(Qt::Key_Left, Qt::NoModifier, false);
    vm().seekTo(20'000);
    EXPECT_EQ(seeks(), 2);
    // With the limit lifted, the same target that was refused above goes through to the player.
    player().setSeeking(false);
    vm().seekTo(540'000);
    EXPECT_EQ(seeks(), 3);
}

TEST_F(PlayerScreenTest, CompletionOfAMovie) {
    struct Case {
        const char *what;
        qint64 position;
        bool seekJustBefore;
        bool completes;
    };
    // All positions are out of 100 s, so the first case has 20 s left and the others 10 s. The
    // last two differ just in the seek 2 s before, which is enough to keep the completion from
    // counting as the end.
    const Case cases[] = {
        {"20 s left: mpv recovers by itself", 80'000, false, false},
        {"10 s left: the movie has ended", 90'000, false, true},
        {"10 s left right after a seek: an overshoot", 90'000, true, false},
    };
    for (const Case &c : cases) {
        open(movie());
        playAt(c.position, 100'000);
        if (c.seekJustBefore) {
            vm().seekTo(c.position);
            advance(2000);
        }
        player().clearCalls();
        player().setCompleted(true);
        test::drainEvents();
        EXPECT_EQ(vm().completed(), c.completes) << c.what;
        EXPECT_EQ(player().count(QStringLiteral("pause")), c.completes ? 1 : 0) << c.what;
        EXPECT_EQ(vm().controlsVisible(), !c.completes) << c.what;
        EXPECT_EQ(vm().upNextShown() && vm().upNextAutoAdvance(), c.completes) << c.what;
        if (c.completes) {
            // The cases share one item id and one store, so a row may be left from the case
            // before. Waiting for exactly 90 s, and not for any row, makes sure that it is this
            // completion that was stored.
            EXPECT_TRUE(waitForRow(movie().item.id(), [](const HistoryEntry &e) {
                return e.position == std::chrono::milliseconds(90'000);
            }));
        }
        // Closes this case's screen before the next open(), so that two screens do not exist side
        // by side and the old one's closing does not fall into the next case.
        m_vm.reset();
        test::drainEvents();
    }
}

TEST_F(PlayerScreenTest, HistoryIsWrittenEveryTenSecondsWithThePosition) {
    const QString id = movie().item.id();
    open(movie());
    advance(10'000);
    EXPECT_FALSE(row(id)); // no duration yet: nothing written

    // The loop starts at 10 s on the clock and holds each position for 2 s. At the 20 s write the
    // fifth report, 608'000, is current and 8 s have been watched since the first. It ends at 24 s
    // with 612'000 reported, which the write at 30 s stores.
    for (qint64 s = 0; s <= 12; s += 2) { // 12 s watched, a report every 2 s
        player().setDuration(5'400'000);
        player().setPosition(600'000 + s * 1000);
        advance(2000);
    }
    ASSERT_TRUE(waitForRow(id, [](const HistoryEntry &e) { return e.position > HistoryEntry::Duration(0); }));
    const HistoryEntry first = *row(id);
    EXPECT_EQ(first.position, std::chrono::milliseconds(608'000)); // the write at 20 s
    EXPECT_EQ(first.actualWatch, std::chrono::milliseconds(8000));
    EXPECT_EQ(first.duration, std::chrono::milliseconds(5'400'000));
    EXPECT_EQ(first.categoryName, "Drama");
    EXPECT_FALSE(first.parentId);

    advance(8000); // the write at 30 s
    ASSERT_TRUE(waitForRow(id, [](const HistoryEntry &e) { return e.position == std::chrono::milliseconds(612'000); }));
    EXPECT_EQ(row(id)->actualWatch, std::chrono::milliseconds(12'000));

    // A jump forward is a seek, not watching.
    player().setPosition(613'000);
    advance(500);
    player().setPosition(1'200'000);
    // The position leaps by 587 s within half a second of clock time. The write at 40 s therefore
    // counts one forward seek and leaves the watched time at 12 s.
    advance(10'000);
    ASSERT_TRUE(waitForRow(id, [](const HistoryEntry &e) { return e.seekForwardCount == 1; }));
    EXPECT_EQ(row(id)->actualWatch, std::chrono::milliseconds(12'000));
}

TEST_F(PlayerScreenTest, ALiveChannelIsWrittenWithoutAPosition) {
    open(live());
    playAt(30'000, 0);
    advance(10'000);
    ASSERT_TRUE(waitForRow(live().item.id(), [](const HistoryEntry &) { return true; }));
    // The player stood at 30 s, yet the row holds 0: a live channel is remembered as watched,
    // without a point to resume from.
    EXPECT_EQ(row(live().item.id())->position, HistoryEntry::Duration(0));
    EXPECT_EQ(row(live().item.id())->duration, HistoryEntry::Duration(0));
}

TEST_F(PlayerScreenTest, QuittingWhilePlayingWaitsForTheLastHistoryWrite) {
    const QString id = movie().item.id();
    open(movie());
    playAt(2'160'000, 5'400'000); // 40 %
    // The exit controller runs the shutdown tasks that the screen registered in the fake
    // environment; the second callback is left empty, so the test goes on after the answer.
    ExitController exit([this] { return m_env.shutdown.runAll(); }, [] {});
    const bool allowed = await(exit.didRequestAppExit());
    EXPECT_TRUE(allowed);
    // Written before the exit road answered, not some time later.
    const std::optional<HistoryEntry> saved = row(id);
    // The row was read once and not through waitForRow(), because polling would hide a write that
    // landed after the exit had been allowed.
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->position, std::chrono::milliseconds(2'160'000));
    EXPECT_TRUE(player().isDisposed());

    // The screen going away afterwards writes nothing more.
    player().setPosition(0);
    m_vm.reset();
    test::drainEvents();
    // The position was set to 0 before the screen closed, so a write made by its closing would
    // have replaced the saved 2'160'000 and would show here.
    EXPECT_EQ(row(id)->position, std::chrono::milliseconds(2'160'000));
}

TEST_F(PlayerScreenTest, LeavingWritesHistorySilencesAndPops) {
    Router router(NavThrottle::instance());
    // The player is pushed on top of a page, so that leaving has somewhere to return to; the
    // location checked below is that page.
    router.go(QStringLiteral("/movies"));
    router.pushLocation(QStringLiteral("/player"), QVariant::fromValue(movie()));
    open(movie());
    vm().setRouter(&router);
    playAt(60'000, 5'400'000);
    player().clearCalls();

    EXPECT_TRUE(vm().handleKey(Qt::Key_Escape, Qt::NoModifier, false));
    test::drainEvents();
    EXPECT_EQ(router.location(), "/movies");
    // Order matters: the sound has to stop before any slower part of leaving begins. Just the
    // first two calls are compared, so later ones may change freely.
    EXPECT_EQ(player().callNames().mid(0, 2), QStringList({"pause", "setVolume"}));
    EXPECT_TRUE(waitForRow(movie().item.id(), [](const HistoryEntry &e) {
        return e.position == std::chrono::milliseconds(60'000);
    }));
}

TEST_F(PlayerScreenTest, ControlsHideAfterThreeSecondsAndEveryKeyBringsThemBack) {
    open(movie());
    playAt(1000, 100'000);
    EXPECT_TRUE(vm().controlsShown());
    advance(3000);
    EXPECT_FALSE(vm().controlsShown());
    EXPECT_FALSE(vm().cursorShown());

    EXPECT_FALSE(vm().handleKey(Qt::Key_Q, Qt::NoModifier, false)); // unmapped, not handled...
    EXPECT_TRUE(vm().controlsShown());                                // ...but the controls are back
    advance(2900);
    // The movement comes 2.9 s after the key and starts the three seconds anew. The controls are
    // therefore still there 2.9 s later and go after another 100 ms.
    vm().pointerAt({400, 300});
    advance(2900);
    EXPECT_TRUE(vm().controlsShown());
    advance(100);
    EXPECT_FALSE(vm().controlsShown());
    // The same point again is the scene's repeat, not a movement.
    vm().pointerAt({400, 300});
    EXPECT_FALSE(vm().controlsShown());
    vm().pointerAt({401, 300});
    EXPECT_TRUE(vm().controlsShown());
    advance(3000);

    // An open settings panel keeps them.
    vm().toggleSettings();
    advance(10'000);
    EXPECT_TRUE(vm().controlsShown());
    EXPECT_TRUE(vm().handleKey(Qt::Key_Escape, Qt::NoModifier, false));
    EXPECT_FALSE(vm().settingsOpen());
    // The countdown begins when the panel closes; the 10 s that passed while it was open do not
    // count.
    advance(3000);
    EXPECT_FALSE(vm().controlsShown());
}

TEST_F(PlayerScreenTest, KeysActOnThePlayer) {
    open(movie());
    playAt(60'000, 5'400'000);
    player().clearCalls();

    vm().handleKey(Qt::Key_Right, Qt::NoModifier, false);
    vm().handleKey(Qt::Key_Right, Qt::NoModifier, true);
    vm().handleKey(Qt::Key_Left, Qt::ShiftModifier, true);
    vm().handleKey(Qt::Key_5, Qt::NoModifier, false);
    test::drainEvents();
    QStringList seekTargets;
    for (const FakePlayer::Call &c : player().calls())
        if (c.name == "seek")
            seekTargets.append(c.args.value(0));
    // The steps build on one another, though no position report arrives in between: 60 s plus 10
    // is 70, plus 10 is 80, minus 30 with Shift is 50. Key 5 goes to half of 5'400 s, which is
    // 2'700 s.
    EXPECT_EQ(seekTargets, QStringList({"70000", "80000", "50000", "2700000"}));

    vm().handleKey(Qt::Key_Space, Qt::NoModifier, false);
    test::drainEvents();
    EXPECT_FALSE(player().state().playing);
    // The session keeps apart a pause asked for by the user from a player that merely is not
    // playing.
    EXPECT_TRUE(vm().session()->userPaused());

    vm().handleKey(Qt::Key_M, Qt::NoModifier, false);
    test::drainEvents();
    EXPECT_EQ(player().state().volume, 0);

    // Z moves the zoom on and says so in the middle of the picture.
    vm().handleKey(Qt::Key_Z, Qt::NoModifier, false);
    EXPECT_EQ(vm().hudText(), "Sinema");
    advance(1500);
    EXPECT_EQ(vm().hudText(), "");
}

// I opens the information panel and closes it again; opening it closes the
// settings panel, and Escape then closes it first.
TEST_F(PlayerScreenTest, TheIKeyOpensAndClosesTheInformationPanel) {
    open(movie());
    playAt(1000, 100'000);
    vm().toggleSettings();
    EXPECT_TRUE(vm().handleKey(Qt::Key_I, Qt::NoModifier, false));
    EXPECT_TRUE(vm().infoOpen());
    EXPECT_FALSE(vm().settingsOpen());
    EXPECT_TRUE(vm().handleKey(Qt::Key_I, Qt::NoModifier, false));
    EXPECT_FALSE(vm().infoOpen());

    vm().handleKey(Qt::Key_I, Qt::NoModifier, false);
    EXPECT_TRUE(vm().handleKey(Qt::Key_Escape, Qt::NoModifier, false));
    EXPECT_FALSE(vm().infoOpen());
}

TEST_F(PlayerScreenTest, ClicksOnThePicture) {
    m_env.preparePlayer = [](FakePlayer &p) { p.playReportsPlaying = false; };
    open(movie());
    advance(3000);
    ASSERT_FALSE(vm().controlsShown());

    // While the movie opens a click shows the controls but does not play.
    vm().clickPicture();
    // A single click acts after a short delay, since it could still be the first half of a double
    // click; 300 ms is past that delay.
    advance(300);
    EXPECT_TRUE(vm().controlsShown());
    EXPECT_EQ(player().count(QStringLiteral("play")), 0);

    // The duration ends the opening, so from here on a click reaches play().
    player().setDuration(100'000);
    test::drainEvents();
    vm().clickPicture();
    advance(300);
    EXPECT_EQ(player().count(QStringLiteral("play")), 1);

    // A double click is full screen, not two clicks.
    vm().clickPicture();
    // The fake player does not report playing, so a first click that had slipped through would
    // call play() again and raise the count to 2.
    vm().doubleClickPicture();
    advance(300);
    EXPECT_EQ(player().count(QStringLiteral("play")), 1);
    EXPECT_TRUE(vm().fullscreen());
    EXPECT_EQ(m_env.fullScreenRequests, QList<bool>({true}));
}

TEST_F(PlayerScreenTest, FullScreenFollowsTheWindowAndIsLeftOnClose) {
    open(movie());
    QSignalSpy focus(&vm(), &PlayerViewModel::focusRequested);
    vm().handleKey(Qt::Key_F, Qt::NoModifier, false);
    test::drainEvents();
    EXPECT_TRUE(vm().fullscreen());
    EXPECT_EQ(focus.size(), 1);
    m_env.window->userChanges(false); // the window's own button
    EXPECT_FALSE(vm().fullscreen());
    m_env.window->userChanges(true);
    EXPECT_TRUE(vm().fullscreen());
    // One focus request comes from the key and one from each of the two changes made by the window
    // itself.
    EXPECT_EQ(focus.size(), 3);
    m_vm.reset(); // closing in full screen leaves it
    test::drainEvents();
    // Changes that the user made on the window are followed but not sent back to it as requests;
    // what remains is the key's true and the false on closing.
    EXPECT_EQ(m_env.fullScreenRequests, QList<bool>({true, false}));
}

TEST_F(PlayerScreenTest, EpisodesFollowTheQueue) {
    open(episode(2));
    EXPECT_EQ(vm().title(), "Show • S1E3 Chapter 3");
    EXPECT_FALSE(vm().hasNextEpisode());
    EXPECT_FALSE(vm().handleKey(Qt::Key_N, Qt::NoModifier, false)); // the last one: not handled
    playAt(100'000, 1'500'000);
    player().clearCalls();
    // Set before the switch, so the next episode stays in its opening and the retry after 15 s can
    // be seen.
    player().playReportsPlaying = false; // the next episode does not answer at once

    EXPECT_TRUE(vm().handleKey(Qt::Key_P, Qt::NoModifier, false));
    ASSERT_TRUE(waitUntil([&] { return player().count(QStringLiteral("open")) == 1; }));
    EXPECT_EQ(player().callNames().first(), "stop");
    EXPECT_EQ(vm().title(), "Show • S1E2 Chapter 2");
    EXPECT_EQ(vm().args()->item.id(), "src|ep-1002");
    EXPECT_EQ(vm().vodStatus(), VodStatus::Opening);
    EXPECT_TRUE(vm().controlsShown());
    EXPECT_TRUE(vm().hasNextEpisode());
    advance(15'000); // the new episode has an opening watchdog of its own
    EXPECT_EQ(player().count(QStringLiteral("open")), 2);

    // The episode that was playing was written with its series and label.
    EXPECT_TRUE(waitForRow(QStringLiteral("src|ep-1003"), [](const HistoryEntry &e) {
        return e.position == std::chrono::milliseconds(100'000) && e.parentId == QStringLiteral("src|series:900") &&
               e.episodeLabel == QStringLiteral("S1E3");
    }));
}

TEST_F(PlayerScreenTest, TheScreenSaverStaysAwayWhileVideoPlays) {
    open(movie());
    playAt(1000, 100'000);
    vm().togglePlayPause();
    test::drainEvents();
    vm().togglePlayPause();
    test::drainEvents();
    m_vm.reset();
    test::drainEvents();
    // In order: playing from playAt(), the pause, playing again and the closing of the screen. The
    // events are drained between the steps so that each change is reported by itself.
    EXPECT_EQ(m_env.screenSaver, QList<bool>({true, false, true, false}));
}

TEST_F(PlayerScreenTest, SubtitlesAreTheNonBlankLines) {
    open(movie());
    player().setSubtitle({QStringLiteral("First line"), QStringLiteral("  "), QStringLiteral("Second")});
    EXPECT_EQ(vm().subtitleLines(), QStringList({"First line", "Second"}));
    player().setSubtitle({});
    EXPECT_TRUE(vm().subtitleLines().isEmpty());
}

TEST_F(PlayerScreenTest, ErrorsAreToldWithoutTheAddress) {
    test::LogCapture log;
    open(movie());
    playAt(1000, 100'000);
    // The address stands in the middle of the message, so it has to be taken out of the text while
    // the 404 after it still decides the notice.
    player().reportError(QStringLiteral("stream: Failed to open ") + kMovieUrl + QStringLiteral(": HTTP error 404"));
    EXPECT_EQ(vm().noticeKey(), "player.error.notFound");
    EXPECT_FALSE(log.lines().join('\n').contains("s3cret"));
    // A vaguer report of the same trouble does not replace it; the notice goes by itself.
    player().reportError(QStringLiteral("Failed to open the stream: loading failed"));
    EXPECT_EQ(vm().noticeKey(), "player.error.notFound");
    advance(5000);
    EXPECT_EQ(vm().noticeKey(), "");
}

TEST_F(PlayerScreenTest, TheHeartFollowsTheFavourites) {
    open(movie());
    // The favourites load asynchronously; the heart can be judged and toggled once their state has
    // data.
    ASSERT_TRUE(waitUntil([&] { return favoritesProvider().state().hasData(); }));
    EXPECT_FALSE(vm().isFavourite());
    vm().toggleFavourite();
    EXPECT_TRUE(waitUntil([&] { return vm().isFavourite(); }));
}

TEST_F(PlayerScreenTest, AReadOnlyLibrarySaysSoOnceForTheHistoryAndForTheHeart) {
    const QString id = movie().item.id();
    PageNotice &notice = *windowNotice().notice();
    open(movie());
    ASSERT_TRUE(waitUntil([&] { return favoritesProvider().state().hasData(); }));
    playAt(600'000, 5'400'000);
    // With query_only SQLite refuses writes on this connection while reads still work, which gives
    // a read-only library without touching file permissions.
    await(database().customStatement(QStringLiteral("PRAGMA query_only = ON")));

    // The first history write that fails says so (in the screen's Turkish);
    // the next ones of the same run do not say it again.
    advance(10'000);
    ASSERT_TRUE(waitUntil([&] { return notice.shown(); }));
    EXPECT_EQ(notice.text(), QStringLiteral("Kaydedilemedi: kitaplık klasörüne yazılamıyor"));
    // Dismissed by hand, so that a notice shown later is surely a new one and not this one still
    // standing.
    notice.dismiss();
    advance(10'000);
    test::drainEvents();
    EXPECT_FALSE(notice.shown());

    // The heart stays as stored and says so too.
    vm().toggleFavourite();
    ASSERT_TRUE(waitUntil([&] { return notice.shown(); }));
    EXPECT_FALSE(vm().isFavourite());
    notice.dismiss();

    // A write that works ends the run: the next failure is told again.
    await(database().customStatement(QStringLiteral("PRAGMA query_only = OFF")));
    advance(10'000);
    // The row proves that a write went through before writes are blocked again; without it the
    // next failure would still belong to the first run and stay silent.
    ASSERT_TRUE(waitForRow(id, [](const HistoryEntry &) { return true; }));
    await(database().customStatement(QStringLiteral("PRAGMA query_only = ON")));
    advance(10'000);
    ASSERT_TRUE(waitUntil([&] { return notice.shown(); }));
    await(database().customStatement(QStringLiteral("PRAGMA query_only = OFF")));
}

TEST_F(PlayerScreenTest, TheLiveProgrammeLine) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kStartMs);
    // Rounds the start time down to the full minute, as 125'000 would become 120'000, so that both
    // programmes begin and end on minute boundaries.
    const qint64 minuteStart = kStartMs - kStartMs % 60'000;
    m_env.guide.add(QStringLiteral("src"), EpgProgram(QStringLiteral("7"), QStringLiteral("Akşam Haberleri"), {},
                                                      minuteStart - 600'000, minuteStart + 120'000));
    // Begins in the same millisecond in which the first programme ends and lasts 60 minutes, so
    // there is no gap between the two.
    m_env.guide.add(QStringLiteral("src"), EpgProgram(QStringLiteral("7"), QStringLiteral("Spor"), {},
                                                      minuteStart + 120'000, minuteStart + 3'720'000));
    open(live());
    ASSERT_TRUE(vm().programme());
    // No suffix glued to the clock time ("12:00'a" is wrong Turkish).
    EXPECT_EQ(vm().programme()->text(), QStringLiteral("Akşam Haberleri · bitiş ") + clockTimeText(minuteStart + 120'000));
    // Subtracts the part of the minute already gone: with a start 45 s into it, the clock advances
    // 75 s and stands exactly at the boundary. There the programme that begins is shown, not the
    // one that ends.
    advance(120'000 - (kStartMs - minuteStart)); // the minute the programme ends
    EXPECT_TRUE(vm().programme()->text().startsWith(QStringLiteral("Spor · "))) << vm().programme()->text().toStdString();
    Q_UNUSED(now);
}
