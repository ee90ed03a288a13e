// The player screen's panels through their models, held by the screen's view
// model: the episode picker, the up-next overlay with its countdown and the
// next-episode pill, and the information panel (live guide, movie and
// series details, chips). The fake player, the manual scheduler and, where
// the panel's data are needed, the fake panel and the fake TMDB.
#include "features/player/panels/episode_picker_model.h"
#include "features/player/panels/info_detail_provider.h"
#include "features/player/panels/info_panel_model.h"
#include "features/player/panels/up_next_model.h"
#include "features/player/screen/player_view_model.h"

#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "features/player/picture/black_bar_detection.h"
#include "features/sources/source_providers.h"
#include "features/tmdb/tmdb_providers.h"
#include "shared/detail_tag_model.h"

#include "support/async.h"
#include "support/fake_player_screen.h"
#include "support/fake_tmdb.h"
#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"
#include "support/time_zone.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ctime>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// Every item made by item() carries this address. The tests tell items apart by source, stream id
// and kind, not by URL.
const QString kUrl = QStringLiteral("http://panel.example:8080/movie/john/s3cret/42.mp4");

MediaItem item(const QString &sourceId, const QString &streamId, const QString &name, MediaKind kind,
               const QString &plot = {}) {
    MediaItem::Fields f;
    f.sourceId = sourceId;
    f.streamId = streamId;
    f.name = name;
    f.streamUrl = kUrl;
    f.kind = kind;
    f.plot = plot;
    return MediaItem(std::move(f));
}

// The title repeats the numbers, as in "Chapter 1.2", so an expected heading shows which episode
// was picked. No picture is set, so cards and rows fall back to the series cover unless a test
// adds one.
SeriesEpisode episodeOf(int season, int number, const QString &id) {
    SeriesEpisode e;
    e.id = id;
    e.season = season;
    e.episodeNumber = number;
    e.title = QStringLiteral("Chapter %1.%2").arg(season).arg(number);
    e.streamUrl = QStringLiteral("http://panel.example:8080/series/john/s3cret/%1.mkv").arg(id);
    return e;
}

// The index is a position in the given list, not an episode number, and it is stored as it comes:
// the picker's "no episode" case passes 0 with an empty list.
SeriesQueue queueOf(QList<SeriesEpisode> episodes, int index, const QString &sourceId = QStringLiteral("src"),
                    const QString &seriesId = QStringLiteral("900")) {
    SeriesQueue q;
    q.seriesStreamId = seriesId;
    q.sourceId = sourceId;
    q.seriesName = QStringLiteral("Show");
    q.seriesCover = QStringLiteral("http://img.example/cover.jpg");
    q.episodes = std::move(episodes);
    q.index = index;
    return q;
}

// Index 0 leaves two episodes to follow, index 2 is the last one and has no next.
SeriesQueue threeEpisodes(int index) {
    return queueOf({episodeOf(1, 1, "1001"), episodeOf(1, 2, "1002"), episodeOf(1, 3, "1003")}, index);
}

// The item is built from the queue's current episode, so the item playing and the queue's index
// agree from the start. The queue therefore needs an episode at its index.
PlayerArgs episodeArgs(const SeriesQueue &q) { return {q.itemFor(q.current()), false, 0, q}; }

PlayerArgs movieArgs(const MediaItem &movie) { return {movie, false, 0, std::nullopt}; }

// Source "src" and stream id "7" must match the programmes the tests add to the fake guide,
// otherwise the panel finds nothing on air.
PlayerArgs liveArgs() {
    return {item(QStringLiteral("src"), QStringLiteral("7"), QStringLiteral("TR: Haber"), MediaKind::Live), true, 0,
            std::nullopt};
}

class PlayerPanelsTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only. Without this check
        // the rest would go on with a scope that is half built.
        if (HasFatalFailure())
            return;
        // This cache is static and would carry results from one test into the next.
        BlackBarDetection::clearCacheForTesting();
        // The manual scheduler and the fakes go in before any view model exists, so the timers a
        // test relies on run only when advance() moves the clock.
        m_scheduler = &useManualScheduler();
        m_env.install();
        beforeServices();
        // The TMDB service and the language are read before a test starts,
        // so no settings read is left running when the scope goes.
        await(tmdbServiceProvider().future());
        await(localeProvider().future());
    }
    // Settings a fixture writes before anything reads them.
    virtual void beforeServices() {}
    // The view model goes first and the event loop is drained while the services still exist, so
    // queued work does not run into a scope that the base has already taken down.
    void TearDown() override {
        m_vm.reset();
        test::drainEvents();
        LibraryTest::TearDown();
    }

    // Starts a fresh player screen and can be called repeatedly within a test. The former view
    // model is dropped and its events are drained before the new one appears. Arguments, router
    // and the overlay setting are given before start(). The returned reference, and the models
    // reached through it, last until the next open().
    PlayerViewModel &open(const PlayerArgs &args, Router *router = nullptr) {
        m_vm.reset();
        test::drainEvents();
        m_vm = std::make_unique<PlayerViewModel>();
        m_vm->setArgsValue(QVariant::fromValue(args.location()));
        m_vm->setRouter(router);
        m_vm->setUpNextOverlay(true);
        m_vm->start();
        test::drainEvents();
        return *m_vm;
    }
    // These accessors do not check for null: open() must have run before vm(), upNext() or info()
    // is used.
    PlayerViewModel &vm() { return *m_vm; }
    FakePlayer &player() { return *m_env.player; }
    UpNextModel &upNext() { return *m_vm->upNext(); }
    InfoPanelModel &info() { return *m_vm->infoPanel(); }

    // Time moves in steps of at most 100 ms with the events drained after each, so a timer started
    // by a queued event begins near its proper moment instead of after one big leap. advance(250)
    // runs 100, 100 and 50 ms.
    void advance(qint64 ms) {
        for (qint64 done = 0; done < ms; done += 100) {
            m_scheduler->advance(std::min<qint64>(100, ms - done));
            test::drainEvents();
        }
    }
    // The up-next card goes by duration minus position, so the duration is set first and the new
    // position is not measured against the former length.
    void playAt(qint64 positionMs, qint64 durationMs) {
        player().setDuration(durationMs);
        player().setPosition(positionMs);
        player().setPlaying(true);
        test::drainEvents();
    }
    // Counts since the last clearCalls(). Starting the screen can add an open of its own, so tests
    // clear the log before the action they measure.
    int opens() { return player().count(QStringLiteral("open")); }

    ManualScheduler *m_scheduler = nullptr;
    test::FakePlayerScreen m_env;
    std::unique_ptr<PlayerViewModel> m_vm;
};

// --- the episode picker --------------------------------------------------------

TEST(EpisodePicker, SeasonsAscendEpisodesKeepTheQueueOrder) {
    // Seasons 10, 1 and 0, each season's episodes out of number order.
    const SeriesQueue queue = queueOf({episodeOf(10, 1, "a"), episodeOf(1, 3, "b"), episodeOf(0, 1, "c"),
                                       episodeOf(1, 1, "d"), episodeOf(10, 2, "e")},
                                      3);
    // The queue's index 3 is "d", season 1 episode 1. It is neither first in the list nor first
    // within its season's rows, so a mix-up of the two positions would show.
    EpisodePickerModel picker;
    picker.open(queue);
    ASSERT_TRUE(picker.opened());
    EXPECT_EQ(picker.seasonKeys(), QList<int>({0, 1, 10}));
    // The values are positions in the queue: season 1 holds "b" at 1 and "d" at 3, in that order
    // although "b" is episode 3. The current episode at position 3 is therefore row 1 of its
    // season.
    EXPECT_EQ(picker.indicesBySeason().value(1), QList<int>({1, 3}));
    EXPECT_EQ(picker.indicesBySeason().value(10), QList<int>({0, 4}));
    // Mode 2 stands for several seasons; the next test covers 1 for a single season and 0 for
    // none.
    EXPECT_EQ(picker.seasonMode(), 2);
    // The season of the episode playing, that episode marked.
    EXPECT_EQ(picker.selectedSeason(), 1);
    EXPECT_EQ(picker.episodes()->positions(), QList<int>({1, 3}));
    EXPECT_EQ(picker.currentRow(), 1);
    EXPECT_EQ(picker.seasons()->selectedRow(), 1);
    EXPECT_TRUE(picker.episodes()->data(picker.episodes()->index(1), EpisodeRowsModel::CurrentRole).toBool());

    // Another season shows no mark; a choice that is no season is ignored.
    picker.selectSeason(0);
    EXPECT_EQ(picker.episodes()->positions(), QList<int>({2}));
    // Season 0 holds only position 2, and the episode playing is at position 3, so no row is
    // current.
    EXPECT_EQ(picker.currentRow(), -1);
    picker.selectSeason(7);
    EXPECT_EQ(picker.selectedSeason(), 0);
}

TEST(EpisodePicker, TheSeasonLabelAndThePictures) {
    const struct {
        const char *what;
        QList<SeriesEpisode> episodes;
        int mode;
    } cases[] = {
        {"one season", {episodeOf(1, 1, "a"), episodeOf(1, 2, "b")}, 1},
        {"no episode", {}, 0},
    };
    for (const auto &c : cases) {
        EpisodePickerModel picker;
        picker.open(queueOf(c.episodes, 0));
        EXPECT_EQ(picker.seasonMode(), c.mode) << c.what;
        // A season number has a meaning only where there is exactly one season; the empty queue
        // has none to check.
        if (c.mode == 1) {
            EXPECT_EQ(picker.seasonNumber(), 1) << c.what;
        }
    }

    // One episode has its own picture and one has none, to show that a row without a picture takes
    // the cover of the series.
    SeriesEpisode withImage = episodeOf(1, 1, "a");
    withImage.imageUrl = QStringLiteral("http://img.example/a.jpg");
    EpisodePickerModel picker;
    picker.open(queueOf({withImage, episodeOf(1, 2, "b")}, 0));
    const EpisodeRowsModel &rows = *picker.episodes();
    EXPECT_EQ(rows.data(rows.index(0), EpisodeRowsModel::ImageRole).toString(), "http://img.example/a.jpg");
    EXPECT_EQ(rows.data(rows.index(1), EpisodeRowsModel::ImageRole).toString(), "http://img.example/cover.jpg");
    EXPECT_EQ(rows.data(rows.index(1), EpisodeRowsModel::MetaRole).toString(), "S1 E2");
}

TEST_F(PlayerPanelsTest, TheEpisodesButtonOpensThePickerAndAChoiceSwitches) {
    open(episodeArgs(threeEpisodes(1)));
    playAt(50'000, 1'500'000);
    advance(4000); // the controls have gone
    // Makes sure the controls are really hidden, so that finding them visible later is the work of
    // opening the picker.
    ASSERT_FALSE(vm().controlsVisible());

    vm().showEpisodePicker();
    EpisodePickerModel &picker = *vm().episodePicker();
    ASSERT_TRUE(picker.opened());
    EXPECT_TRUE(vm().controlsVisible()); // shown first
    EXPECT_TRUE(vm().cursorShown());
    advance(4000);
    EXPECT_TRUE(vm().cursorShown()); // not hidden under the open sheet

    // Escape closes the sheet and nothing else; other keys do not reach the player.
    player().clearCalls();
    // Both keys are reported as handled while the sheet is open. Space would otherwise be the
    // player's, and the empty call log below proves that it did not get there.
    EXPECT_TRUE(vm().handleKey(Qt::Key_Space, Qt::NoModifier, false));
    EXPECT_TRUE(vm().handleKey(Qt::Key_Escape, Qt::NoModifier, false));
    EXPECT_FALSE(picker.opened());
    EXPECT_TRUE(player().calls().isEmpty());

    // The episode playing: the sheet closes, playback goes on untouched.
    vm().showEpisodePicker();
    // pick() takes a row of the season shown, not a position in the queue. With one season the two
    // are equal, so row 1 is the episode at index 1.
    picker.pick(picker.currentRow());
    test::drainEvents();
    EXPECT_FALSE(picker.opened());
    EXPECT_EQ(player().count(QStringLiteral("stop")), 0);
    EXPECT_EQ(opens(), 0);
    EXPECT_EQ(vm().args()->queue->index, 1);

    // Another one: the screen switches to it.
    vm().showEpisodePicker();
    // The switch finishes asynchronously, so the test waits for the open call before it reads the
    // new index and title.
    picker.pick(0);
    ASSERT_TRUE(waitUntil([&] { return opens() == 1; }));
    EXPECT_FALSE(picker.opened());
    EXPECT_EQ(vm().args()->queue->index, 0);
    EXPECT_EQ(vm().title(), "Show \u2022 S1E1 Chapter 1.1");
}

// A movie carries no queue, so the request leaves the picker closed. The model itself exists
// either way and can be asked.
TEST_F(PlayerPanelsTest, AMovieHasNoPicker) {
    open(movieArgs(item("src", "42", "Film", MediaKind::Movie)));
    vm().showEpisodePicker();
    EXPECT_FALSE(vm().episodePicker()->opened());
}

// --- up next ---------------------------------------------------------------------

TEST_F(PlayerPanelsTest, TheCompactCardComesAMinuteBeforeTheEndAndTurnsIntoTheCountdown) {
    open(episodeArgs(threeEpisodes(0)));
    // 100,000 minus 39,000 leaves 61,000 ms, one second too early. At 40,000 exactly 60,000 ms are
    // left and the card appears, so the limit itself is included.
    playAt(39'000, 100'000);
    EXPECT_FALSE(upNext().shown()); // 61 s left
    player().setPosition(40'000);
    test::drainEvents();
    ASSERT_TRUE(upNext().shown());
    EXPECT_TRUE(upNext().compact());
    EXPECT_EQ(upNext().nextHeading(), "S1E2 \u2022 Chapter 1.2");
    EXPECT_EQ(upNext().nextImage(), "http://img.example/cover.jpg");
    // Five seconds pass on the scheduler while the compact card is up. The count stays at 8,
    // because it starts with the completed state and not with the card.
    advance(5000);
    EXPECT_FALSE(upNext().counting());
    EXPECT_EQ(upNext().secondsLeft(), 8);

    // Left alone until the end: full screen, counting from 8.
    player().setPosition(95'000);
    player().setCompleted(true);
    test::drainEvents();
    EXPECT_TRUE(upNext().shown());
    EXPECT_FALSE(upNext().compact());
    EXPECT_TRUE(upNext().counting());
    EXPECT_EQ(upNext().secondsLeft(), 8);
}

// A panel that names its episodes "<series> - S01E10 - <title>": the card
// says the series and the code once.
TEST_F(PlayerPanelsTest, TheUpNextCardNamesAPanelNamedEpisodeOnce) {
    // Episode 1 of the list is the next one, and it is changed before episodeArgs() takes its copy
    // of the queue. The series name has a prefix that the card drops, while the episode's title
    // repeats the name without it.
    SeriesQueue q = threeEpisodes(0);
    q.seriesName = QStringLiteral("EN: The Restless Storm 8");
    q.episodes[1].season = 1;
    q.episodes[1].episodeNumber = 10;
    q.episodes[1].title = QStringLiteral("The Restless Storm 8 - S01E10 - Machine Rising");
    open(episodeArgs(q));
    playAt(40'000, 100'000);
    test::drainEvents();
    ASSERT_TRUE(upNext().shown());
    EXPECT_EQ(upNext().seriesName(), "The Restless Storm 8");
    EXPECT_EQ(upNext().nextHeading(), "S1E10 \u2022 Machine Rising");
}

TEST_F(PlayerPanelsTest, TheCountdownPlaysTheNextEpisodeOnceAtZero) {
    open(episodeArgs(threeEpisodes(0)));
    playAt(95'000, 100'000);
    player().setCompleted(true);
    test::drainEvents();
    ASSERT_TRUE(upNext().counting());
    player().clearCalls();

    // Each value is read before its second passes, so the list begins with 8 and ends with 1. The
    // eighth step brings the count to zero and starts the next episode.
    QList<int> shown;
    for (int second = 0; second < 8; ++second) {
        shown.append(upNext().secondsLeft());
        advance(1000);
    }
    EXPECT_EQ(shown, QList<int>({8, 7, 6, 5, 4, 3, 2, 1}));
    ASSERT_TRUE(waitUntil([&] { return opens() == 1; }));
    EXPECT_EQ(vm().args()->queue->index, 1);
    // Ten more seconds are longer than a whole countdown, so a timer left running would show up as
    // a second open.
    advance(10'000);
    EXPECT_EQ(opens(), 1);
    EXPECT_FALSE(upNext().shown());
}

// Either button ends the countdown; they differ in whether an episode starts. The member pointers
// let both rows run the same steps on a newly opened screen.
TEST_F(PlayerPanelsTest, TheOverlaysButtonsStopTheCountdown) {
    const struct {
        const char *what;
        void (UpNextModel::*press)();
        int opens;
    } cases[] = {
        {"close: no episode starts", &UpNextModel::close, 0},
        {"play now: the next one at once", &UpNextModel::playNow, 1},
    };
    for (const auto &c : cases) {
        open(episodeArgs(threeEpisodes(0)));
        playAt(95'000, 100'000);
        player().setCompleted(true);
        test::drainEvents();
        player().clearCalls();
        // Three of the eight seconds pass before the button is pressed. The ten seconds that
        // follow cover the remaining five, so a countdown that kept going would open another
        // episode.
        advance(3000);
        (upNext().*c.press)();
        test::drainEvents();
        EXPECT_FALSE(upNext().counting()) << c.what;
        advance(10'000);
        EXPECT_EQ(opens(), c.opens) << c.what;
        EXPECT_FALSE(upNext().shown()) << c.what;
        if (c.opens == 0) {
            EXPECT_TRUE(vm().upNextTriggered()) << c.what; // it stays closed for this episode
        }
    }
}

// Without a next episode the overlay still comes up full screen at the end, but nothing counts
// down, and ten seconds later no stream has been opened.
TEST_F(PlayerPanelsTest, AMovieEndsOnTheFinishedHeaderAndReplays) {
    open(movieArgs(item("src", "42", "Film", MediaKind::Movie)));
    playAt(95'000, 100'000);
    player().setCompleted(true);
    test::drainEvents();
    ASSERT_TRUE(upNext().shown());
    EXPECT_FALSE(upNext().compact());
    EXPECT_FALSE(upNext().hasNextEpisode());
    EXPECT_FALSE(upNext().counting());
    player().clearCalls();
    advance(10'000);
    EXPECT_EQ(opens(), 0);

    // Replaying seeks to 0 and plays in the stream that is already open. The overlay and the
    // completed state are both cleared, or the screen would still count as finished.
    upNext().replay();
    test::drainEvents();
    EXPECT_FALSE(upNext().shown());
    EXPECT_FALSE(vm().completed());
    ASSERT_TRUE(waitUntil([&] { return player().count(QStringLiteral("seek")) == 1; }));
    // The fake player records arguments as text, hence "0". The loop picks out the seek because
    // other calls, such as play, are in the same log.
    for (const FakePlayer::Call &call : player().calls()) {
        if (call.name == u"seek") {
            EXPECT_EQ(call.args.value(0), "0");
        }
    }
    EXPECT_TRUE(player().callNames().contains("play"));
}

// The pill stands in for the card once that was dismissed, so it needs three things: a next
// episode, a closed card and at most the last 20 s.
TEST_F(PlayerPanelsTest, ThePillInTheLastTwentySeconds) {
    const struct {
        const char *what;
        int index;          // of three episodes
        bool closeTheCard;  // the compact card was dismissed
        qint64 leftMs;
        bool pill;
    } cases[] = {
        {"the compact card is shown instead", 0, false, 15'000, false},
        {"after the card was closed", 0, true, 15'000, true},
        {"more than 20 s left", 0, true, 25'000, false},
        {"the last episode", 2, true, 15'000, false},
    };
    for (const auto &c : cases) {
        open(episodeArgs(threeEpisodes(c.index)));
        // 50 s are left, which is inside the card's last minute, so with a next episode the card
        // is already up and can be closed before the position moves on.
        playAt(50'000, 100'000); // the card opens when a next episode exists
        if (c.closeTheCard)
            vm().closeUpNext();
        // The position is worked out from the time left: 15,000 ms gives 85,000 and 25,000 ms
        // gives 75,000 of 100,000.
        player().setPosition(100'000 - c.leftMs);
        test::drainEvents();
        EXPECT_EQ(upNext().pillShown(), c.pill) << c.what;
        if (c.pill) {
            upNext().playPill();
            EXPECT_TRUE(waitUntil([&] { return vm().args()->queue->index == c.index + 1; })) << c.what;
            EXPECT_FALSE(upNext().pillShown()) << c.what;
        }
    }
}

// Twelve items go in and the first eight stay in their order, so card 7 is item 7. Titles pass
// through the fallback cleaning, and plots lose the spaces around them.
TEST(UpNextRelated, AtMostEightCardsWithCleanedTitles) {
    MediaItemList related;
    for (int i = 0; i < 12; ++i) {
        MediaItem::Fields f;
        f.sourceId = QStringLiteral("src");
        f.streamId = QString::number(i);
        f.name = i == 0 ? QStringLiteral("The.Movie.2019.1080p.WEB-DL.x264") : QStringLiteral("Title %1").arg(i);
        f.kind = MediaKind::Movie;
        f.logoUrl = QStringLiteral("http://img.example/%1.jpg").arg(i);
        // One item gets a wide picture besides its logo, to show that the backdrop is preferred
        // and that the logo serves where there is none.
        if (i == 1)
            f.backdropUrl = QStringLiteral("http://img.example/%1-wide.jpg").arg(i);
        f.plot = QStringLiteral("  Plot %1  ").arg(i);
        related.append(MediaItem(std::move(f)));
    }
    RelatedCardsModel cards;
    cards.setItems(related);
    ASSERT_EQ(cards.count(), 8);
    EXPECT_EQ(cards.itemAt(7), related.at(7));
    EXPECT_EQ(cards.titleAt(0), "The Movie");
    EXPECT_EQ(cards.textAt(0), "Plot 0");
    EXPECT_EQ(cards.imageAt(0), "http://img.example/0.jpg");
    EXPECT_EQ(cards.imageAt(1), "http://img.example/1-wide.jpg");
}

TEST_F(PlayerPanelsTest, ARelatedTitleTakesThePlayersPlace) {
    ManualClock navClock(kStartMs);
    NavThrottle throttle(navClock);
    Router router(throttle);
    // Movies and series have pages whose path holds the source and the id. The slash in "42/b" has
    // to become %2F, or it would split the path into another segment. A channel goes to the player
    // path, which names no item.
    const struct {
        const char *what;
        MediaItem related;
        QString location;
    } cases[] = {
        {"a movie", item("src", "42/b", "Film", MediaKind::Movie), QStringLiteral("/movie/src/42%2Fb")},
        {"a series", item("src", "900", "Show", MediaKind::Series), QStringLiteral("/series/src/900")},
        {"a channel", item("src", "7", "TR: Haber", MediaKind::Live), QStringLiteral("/player")},
    };
    for (const auto &c : cases) {
        // Each row starts again from two entries, home and player. The stack still has two after
        // the navigation, which means the player was replaced and not covered.
        router.go(QStringLiteral("/home"));
        const PlayerArgs args = movieArgs(item("src", "41", "Before", MediaKind::Movie));
        router.pushLocation(QStringLiteral("/player"), QVariant::fromValue(args.location()));
        open(args, &router);
        vm().navigateToItem(c.related);
        ASSERT_EQ(router.stack().size(), 2) << c.what; // in place of the player
        EXPECT_EQ(router.location(), c.location) << c.what;
        if (c.related.kind() == MediaKind::Live) {
            // The player path says nothing about what to play, so the channel travels in the
            // entry's extra value: the item, the live flag and a start at 0.
            const PlayerLocation next = router.stack().last().extra.value<PlayerLocation>();
            EXPECT_EQ(next.item, c.related) << c.what;
            EXPECT_TRUE(next.isLive) << c.what;
            EXPECT_EQ(next.startMs, 0) << c.what;
        }
    }
}

// --- the information panel: a live channel -----------------------------------------------

TEST_F(PlayerPanelsTest, TheProgrammeOnAirAndItsMinutesLeft) {
    // 30 s is less than one whole minute, so the separate "ending now" text is used instead of a
    // count of 0. 61 s is one whole minute and takes the counting text.
    const struct {
        qint64 leftMs;
        QString key;
        int minutes;
    } cases[] = {
        {30'000, QStringLiteral("live.endingNow"), 0},
        {61'000, QStringLiteral("live.remainingM"), 1},
        {45 * 60'000, QStringLiteral("live.remainingM"), 45},
    };
    for (const auto &c : cases) {
        // The rows share one fake guide. Without clearing it, the programme of the row before
        // would still be on air.
        m_env.guide.programmes.clear();
        // The time comes from the scheduler's clock, which the panel goes by, not from the system.
        // The programme began 600,000 ms, ten minutes, before it, so its progress is above zero.
        const qint64 now = m_scheduler->clock().nowMs();
        m_env.guide.add(QStringLiteral("src"), EpgProgram(QStringLiteral("7"), QStringLiteral("Haberler"),
                                                          QStringLiteral("Günün özeti"), now - 600'000,
                                                          now + c.leftMs));
        open(liveArgs());
        ASSERT_TRUE(info().live());
        ASSERT_TRUE(info().hasNow());
        EXPECT_EQ(info().nowTitle(), "Haberler");
        EXPECT_EQ(info().nowLeftKey(), c.key);
        EXPECT_EQ(info().nowLeftMinutes(), c.minutes);
        EXPECT_GT(info().nowProgress(), 0.0);
        // The expected text is built with the same clock formatting as the panel's, so the check
        // holds in whatever time zone the test runs.
        EXPECT_EQ(info().nowTimes(),
                  clockTimeText(now - 600'000) + QStringLiteral(" \u2013 ") + clockTimeText(now + c.leftMs));
    }
}

TEST_F(PlayerPanelsTest, TheRestOfTheDay) {
    const test::InZone zone("UTC0");
    // 18:00 local: a day of programmes ahead.
    const qint64 evening = QDateTime(QDate(2023, 11, 15), QTime(18, 0), Qt::LocalTime).toMSecsSinceEpoch();
    // The jump is made in one go on the scheduler itself, since no screen is open yet whose timers
    // would need the small steps of advance().
    m_scheduler->advance(evening - m_scheduler->clock().nowMs());
    const qint64 now = m_scheduler->clock().nowMs();
    // Both bounds are minutes from 18:00, so -10 to 20 is on air now and 20 is 18:20.
    const auto programme = [&](int fromMin, int toMin, const QString &title) {
        return EpgProgram(QStringLiteral("7"), title, {}, now + fromMin * 60'000LL, now + toMin * 60'000LL);
    };

    // Only the programme on air: no "SIRADAKI".
    m_env.guide.add(QStringLiteral("src"), programme(-10, 20, QStringLiteral("On air")));
    open(liveArgs());
    EXPECT_FALSE(info().showUpcoming());
    EXPECT_EQ(info().upcoming()->rowCount(), 0);

    // Eight more before midnight: six of them listed, in order; the one
    // after midnight is not in the day's list.
    for (int i = 0; i < 8; ++i)
        m_env.guide.add(QStringLiteral("src"), programme(20 + 30 * i, 50 + 30 * i, QStringLiteral("Next %1").arg(i)));
    // 370 minutes after 18:00 is 00:10 on the 16th, just past the end of the day. The eight before
    // it run from 18:20 to 22:20, so the limit of six cuts that list, not the day's end.
    m_env.guide.add(QStringLiteral("src"), programme(6 * 60 + 10, 7 * 60, QStringLiteral("Tomorrow")));
    // The screen is not opened again: the panel takes up the guide's changes once the events have
    // run.
    test::drainEvents();
    EXPECT_TRUE(info().showUpcoming());
    ASSERT_EQ(info().upcoming()->rowCount(), 6);
    const UpcomingProgrammesModel &rows = *info().upcoming();
    EXPECT_EQ(rows.data(rows.index(0), UpcomingProgrammesModel::TitleRole).toString(), "Next 0");
    EXPECT_EQ(rows.data(rows.index(5), UpcomingProgrammesModel::TitleRole).toString(), "Next 5");
    EXPECT_EQ(rows.data(rows.index(0), UpcomingProgrammesModel::StartRole).toString(), "18:20");
    EXPECT_EQ(info().dayEndMs(), QDateTime(QDate(2023, 11, 16), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch());
}

TEST_F(PlayerPanelsTest, ShortlyBeforeMidnightTheDayHoldsOnlyTheProgrammeOnAir) {
    const test::InZone zone("UTC0");
    const qint64 late = QDateTime(QDate(2023, 11, 15), QTime(23, 50), Qt::LocalTime).toMSecsSinceEpoch();
    m_scheduler->advance(late - m_scheduler->clock().nowMs());
    const qint64 midnight = QDateTime(QDate(2023, 11, 16), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    // Two programmes that meet exactly at midnight: one on air from 23:30, the other starting on
    // the very moment the day list ends. The second is not listed, so the end of the day is
    // exclusive.
    m_env.guide.add(QStringLiteral("src"),
                    EpgProgram(QStringLiteral("7"), QStringLiteral("Late news"), {}, late - 1'200'000, midnight));
    m_env.guide.add(QStringLiteral("src"), EpgProgram(QStringLiteral("7"), QStringLiteral("Night film"), {}, midnight,
                                                      midnight + 5'400'000));
    open(liveArgs());
    EXPECT_TRUE(info().hasNow());
    EXPECT_FALSE(info().showUpcoming());

    // At midnight the ticker moves on to the next day's programme.
    advance(10 * 60'000);
    // The clock now stands at exactly 00:00. The programme ending then is over and the one
    // starting then is on air, so a start is included and an end is not.
    EXPECT_EQ(info().nowTitle(), "Night film");
}

// Nothing is on air in either half of the test. The loading flag alone decides between the spinner
// and the hint, and it is set before open() so the panel starts in the waiting state.
TEST_F(PlayerPanelsTest, AChannelWithoutAProgrammeNow) {
    m_env.guide.setLoading(true);
    open(liveArgs());
    EXPECT_FALSE(info().hasNow());
    EXPECT_TRUE(info().guideLoading()); // the spinner
    m_env.guide.setLoading(false);
    test::drainEvents();
    EXPECT_FALSE(info().guideLoading()); // the fixed hint
    EXPECT_FALSE(info().showUpcoming());
}

TEST_F(PlayerPanelsTest, AnItemPlayedWithAQueueShowsTheSeriesContent) {
    SeriesQueue q = threeEpisodes(0);
    // A live item with a queue is still described as a title.
    PlayerArgs args{item("src", "7", "TR: Haber", MediaKind::Live), false, 0, q};
    open(args);
    EXPECT_FALSE(info().live());
    // With a queue the details are looked up by the queue's source and series id, "src" and "900",
    // and the kind becomes Series. The item's own id "7" and its Live kind play no part.
    EXPECT_EQ(InfoPanelModel::detailArgs(args.item, q), (InfoDetailArgs{"src", "900", MediaKind::Series}));
}

// --- the information panel: movies and series, with the panel's data --------------------------

class InfoPanelDataTest : public PlayerPanelsTest {
protected:
    InfoPanelDataTest() : tmdb(QStringLiteral("panel-tmdb-key")) {}

    // Runs inside the base SetUp, before the TMDB service is first read, so that read already
    // finds these values. Both base addresses point at the fake, and the stored key is the one the
    // fake was built with.
    void beforeServices() override {
        // A TMDB that knows none of the titles unless a test says otherwise.
        const QJsonObject settings{{"tmdb_api_base", tmdb.baseUrl()}, {"tmdb_image_base", tmdb.baseUrl()}};
        writeFile(AppPaths::userSettingsFile(), QJsonDocument(settings).toJson());
        await(secrets().write(QStringLiteral("tmdb_api_key"), tmdb.apiKey()));
    }
    // The source is added once the scope stands. Waiting for it lets the tests find catalogue
    // items such as "p|201" right away.
    void SetUp() override {
        PlayerPanelsTest::SetUp();
        if (HasFatalFailure())
            return;
        await(sourcesProvider().addSource(std::make_shared<XtreamSource>(panel.source("p"))));
    }

    // Waits for the panel's content to settle.
    void settle() {
        // A failing ASSERT leaves only this function and the test continues, so the tests check
        // the panel's state themselves after settling.
        ASSERT_TRUE(waitUntil([&] { return info().state() != InfoPanelModel::Loading; }));
        test::drainEvents();
    }

    // Both fakes are members, so they are built before SetUp and go after TearDown; the view model
    // does not outlive the servers it talks to.
    test::FakeXtreamPanel panel;
    test::FakeTmdb tmdb;
};

TEST_F(InfoPanelDataTest, AMovieWithThePanelsDetail) {
    // Catalogue ids join source and stream id with a bar, and series add "series:" before theirs.
    // The result is dereferenced unchecked, so the item has to be in the catalogue by now.
    const MediaItem movie = *await(sourceRepository().cachedItem("p|201"));
    open(movieArgs(movie));
    settle();
    ASSERT_EQ(info().state(), InfoPanelModel::Full);
    EXPECT_EQ(info().title(), "Movie One");
    EXPECT_EQ(info().yearText(), "2019");
    EXPECT_EQ(info().ratingText(), "8.7"); // the panel's detail before the catalogue's 7.5
    EXPECT_EQ(info().runtimeText(), "02:16");
    // A separator belongs to a field that has text: the running time is known and gets one, the
    // country is empty and gets none.
    EXPECT_TRUE(info().runtimeSeparated());
    EXPECT_TRUE(info().country().isEmpty());
    EXPECT_FALSE(info().countrySeparated());
    EXPECT_EQ(info().plot(), "Neo wakes up.");
    EXPECT_EQ(info().backdrop(), "http://img.example/201-b1.jpg");
    EXPECT_EQ(info().genres()->count(), 2);
    EXPECT_EQ(info().cast()->shownAt(0), "Keanu Reeves");
    EXPECT_EQ(info().directors()->count(), 2);
    EXPECT_TRUE(info().episodeHeading().isEmpty());
}

TEST_F(InfoPanelDataTest, AnEpisodeIsDescribedByItsSeries) {
    // Source "p" and series "301" exist in the fake panel's catalogue, which the details need. The
    // queue's name is made different from the catalogue's, so the title shows which one was used.
    SeriesQueue q = queueOf({episodeOf(2, 5, "3025")}, 0, QStringLiteral("p"), QStringLiteral("301"));
    q.episodes[0].title = QStringLiteral("The Long Night");
    q.episodes[0].plot = QStringLiteral("Winter comes.");
    q.seriesName = QStringLiteral("Show One (queue)");
    open(episodeArgs(q));
    settle();
    ASSERT_EQ(info().state(), InfoPanelModel::Full);
    EXPECT_EQ(info().title(), "Show One (queue)"); // no TMDB title: the queue's name
    EXPECT_EQ(info().episodeHeading(), "S2E5 \u2022 The Long Night");
    EXPECT_EQ(info().episodePlot(), "Winter comes.");
    EXPECT_EQ(info().genres()->count(), 2); // "Crime; Drama" of the series
    // One request for the series and none for a movie: the details were fetched by the queue's
    // series, not by the episode's own id.
    EXPECT_EQ(panel.requestCount("get_series_info"), 1);
    EXPECT_EQ(panel.requestCount("get_vod_info"), 0);

    // The provider itself.
    const InfoDetailProviderPtr detail = infoDetailProvider({"p", "301", MediaKind::Series});
    // Two levels can be absent. The outer value is missing when the item is not in the catalogue;
    // the inner detail is missing when the request for it failed.
    const std::optional<InfoDetail> value = await(detail->future());
    ASSERT_TRUE(value);
    EXPECT_EQ(value->item.id(), "p|series:301");
    ASSERT_TRUE(value->detail);
    EXPECT_EQ(value->detail->genres, QStringList({"Crime", "Drama"}));
}

TEST_F(InfoPanelDataTest, AFailingDetailRequestLeavesTheCatalogueValues) {
    // The fault covers this one request. The catalogue was loaded in SetUp, so the item is still
    // found and its own values remain.
    panel.setFault(test::FakeXtreamPanel::Fault::ServerError, QStringLiteral("get_series_info"));
    const InfoDetailProviderPtr detail = infoDetailProvider({"p", "301", MediaKind::Series});
    const std::optional<InfoDetail> value = await(detail->future());
    ASSERT_TRUE(value);
    EXPECT_EQ(value->item.id(), "p|series:301");
    EXPECT_FALSE(value->detail);

    const MediaItem series = *await(sourceRepository().cachedItem("p|series:301"));
    SeriesQueue q = queueOf({episodeOf(1, 1, "3011")}, 0, QStringLiteral("p"), QStringLiteral("301"));
    open(episodeArgs(q));
    settle();
    ASSERT_EQ(info().state(), InfoPanelModel::Full);
    EXPECT_EQ(info().plot(), series.plot());
    // The genres shown for this series came with the detail, so without it the list is empty. The
    // panel still reaches the full state, since the catalogue item was found.
    EXPECT_EQ(info().genres()->count(), 0);
}

TEST_F(InfoPanelDataTest, AnItemOutsideTheCatalogueGivesTheBasicView) {
    // Id "999" is not in the catalogue, so the name and plot can only come from the item the
    // player was given. They are filled in here to show that the basic view uses them.
    open(movieArgs(item("p", "999", "Lost Film", MediaKind::Movie, "Somewhere.")));
    settle();
    EXPECT_EQ(info().state(), InfoPanelModel::Basic);
    EXPECT_EQ(info().title(), "Lost Film");
    EXPECT_EQ(info().plot(), "Somewhere.");
    EXPECT_FALSE(await(infoDetailProvider({"p", "999", MediaKind::Movie})->future()));
}

TEST_F(InfoPanelDataTest, ChipsPushTheirPagesOnceWithinTheThrottle) {
    // TMDB answers slowly: the Latin form of the cast name is not known yet.
    tmdb.setFault(test::FakeTmdb::Fault::Slow);
    // A delay of 60 s is far longer than the test takes, so the person page opens under the name
    // the panel gave.
    tmdb.setSlowDelayMs(60'000);
    // One genre and one name each make row 0 certain. The answer is set before open(), because the
    // panel's details are requested as the screen starts.
    panel.setVodInfo("201", R"({"info":{"genre":"Science Fiction","cast":"Сергей Бодров","director":"Jean-Luc Godard"},
                                "movie_data":{"stream_id":201}})");

    // The throttle has a clock of its own, separate from the scheduler, so its window passes only
    // when the test moves navClock.
    ManualClock navClock(kStartMs);
    NavThrottle throttle(navClock);
    Router router(throttle);
    router.go(QStringLiteral("/home"));
    const MediaItem movie = *await(sourceRepository().cachedItem("p|201"));
    router.pushLocation(QStringLiteral("/player"), QVariant::fromValue(movieArgs(movie).location()));
    open(movieArgs(movie), &router);
    settle();
    ASSERT_EQ(info().genres()->count(), 1);
    const auto location = [&] { return router.location(); };

    info().genres()->open(0);
    EXPECT_EQ(location(), "/tag/genre/Science%20Fiction");
    info().cast()->open(0); // within 400 ms: dropped
    // Home, player and genre page make three. The count stays at three because the second press
    // came at the same clock time as the first and pushed nothing.
    EXPECT_EQ(router.stack().size(), 3);

    // Exactly 400 ms after the accepted press is enough; the window does not include its end.
    navClock.advanceMs(400);
    info().cast()->open(0);
    // The Cyrillic name is encoded as UTF-8 and then percent-escaped, two bytes for each letter
    // and %20 for the space.
    EXPECT_EQ(location(), "/person/%D0%A1%D0%B5%D1%80%D0%B3%D0%B5%D0%B9%20%D0%91%D0%BE%D0%B4%D1%80%D0%BE%D0%B2");
    navClock.advanceMs(400);
    info().directors()->open(0);
    EXPECT_EQ(location(), "/tag/dir/Jean-Luc%20Godard");
    EXPECT_EQ(router.stack().size(), 5);
    // The player stays beneath the pages it opened.
    EXPECT_EQ(router.stack().at(1).match->name, "player");
    EXPECT_FALSE(router.overlayOnTop());
}

} // namespace
