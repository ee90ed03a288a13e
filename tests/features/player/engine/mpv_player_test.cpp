// The player binding, the session, track memory and the black-bar detector
// against real libmpv (null audio and video output) playing the generated
// media from the loopback media server.
#include "features/player/engine/mpv_player.h"
#include "features/player/engine/player_session.h"
#include "features/player/picture/black_bar_detector.h"
#include "features/player/subtitles/track_prefs_applier.h"

#include "core/config/app_paths.h"
#include "core/prefs/app_prefs_store.h"
#include "core/utils/app_error.h"
#include "core/utils/log.h"

#include "support/async.h"
#include "support/log_capture.h"
#include "support/media_file_server.h"
#include "support/test_media.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::LogCapture;
using morvet::test::MediaFileServer;
using morvet::test::waitUntil;

namespace {

// Changes the two outputs and leaves the rest of the given configuration as it is, so options
// chosen by a caller still reach libmpv.
PlayerConfiguration headless(PlayerConfiguration config = {}) {
    config.videoOutput = QStringLiteral("null");
    config.audioOutput = QStringLiteral("null");
    return config;
}

// A failed ASSERT leaves this helper but not the calling test, which goes on with its next line.
void waitFor(const QFuture<void> &future, int timeoutMs = 5000) {
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, timeoutMs));
}

// Gives each test its own folders, its own server and, on demand, a session. The session is handed
// a pointer to m_shutdown and is therefore declared after it, so that it is destroyed first.
class LibmpvTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the generated media the test is skipped. TearDown() still runs then, which is
        // why it checks whether a session exists.
        if (test::testMediaFile(QStringLiteral("clip.mp4")).isEmpty())
            GTEST_SKIP() << "test media missing: run scripts/make-test-media " << qPrintable(test::testMediaDir());
        ASSERT_TRUE(m_dir.isValid());
        // Screenshots, settings and the stream cache go below the temporary folder, away from the
        // user's own files.
        AppPaths::setRootsForTesting(m_dir.filePath(QStringLiteral("support")), m_dir.filePath(QStringLiteral("docs")),
                                     m_dir.filePath(QStringLiteral("cache")));
        m_server = std::make_unique<MediaFileServer>(test::testMediaDir());
    }
    void TearDown() override {
        if (m_session) {
            // Disposal is asynchronous and needs the event loop, so it is waited for before the
            // last reference is dropped.
            waitFor(m_session->disposeAsync());
            m_session.reset();
        }
        test::drainEvents();
        AppPaths::setRootsForTesting(QString(), QString());
    }

    QString url(const QString &path) const { return m_server->url(path).toString(); }

    // A session whose player is a real libmpv player without audio or video output.
    PlayerSession &session() {
        // Created at the first call and reused afterwards. Tests that build their own MpvPlayer
        // and do not call this have no second libmpv instance running.
        if (!m_session) {
            PlayerSession::Dependencies deps;
            // The session makes its player through this function. Wrapping its configuration keeps
            // the session's own options and replaces just the outputs.
            deps.makePlayer = [](const PlayerConfiguration &config) -> std::unique_ptr<IPlayer> {
                return std::make_unique<MpvPlayer>(headless(config));
            };
            deps.shutdown = &m_shutdown;
            m_session = PlayerSession::create(deps);
        }
        return *m_session;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MediaFileServer> m_server;
    ShutdownCoordinator m_shutdown;
    std::shared_ptr<PlayerSession> m_session;
};

} // namespace

TEST_F(LibmpvTest, PlaysSeeksAndCompletes) {
    MpvPlayer player(headless());
    await(player.open(url(QStringLiteral("/clip.mp4"))));
    // A finished open() does not mean that the file has been read; the duration arrives later as
    // an event.
    ASSERT_TRUE(waitUntil([&] { return player.state().durationMs > 0; }, 5000));
    EXPECT_NEAR(player.state().durationMs, 8000, 100);
    ASSERT_TRUE(waitUntil([&] { return player.state().positionMs > 500; }, 5000)) << "position advances";
    EXPECT_TRUE(player.state().playing);
    EXPECT_EQ(player.state().width, 320);

    await(player.seek(6000));
    ASSERT_TRUE(waitUntil([&] { return player.state().positionMs >= 6000; }, 5000));
    // At least one request asked for a byte range, so the file was not read purely as one stream
    // from start to end.
    EXPECT_GT(m_server->rangeRequestCount(), 0);

    const std::optional<QImage> frame = await(player.screenshot());
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->size(), QSize(320, 240));

    // From 6000 ms about two seconds of the 8-second clip remain, which fits into the 5-second
    // limit.
    ASSERT_TRUE(waitUntil([&] { return player.state().completed; }, 5000));
    EXPECT_FALSE(player.state().playing);
    await(player.dispose());
    EXPECT_TRUE(player.isDisposed());
    // After disposal a command has to end in an error the caller can catch, not in a call on a
    // closed libmpv handle.
    EXPECT_THROW(await(player.play()), AppError);
}

TEST_F(LibmpvTest, TheSessionsScreenshotIsTheShownFrameAsAJpeg) {
    PlayerSession &s = session();
    await(s.open(url(QStringLiteral("/clip.mp4"))));
    ASSERT_TRUE(waitUntil([&] { return s.player().state().positionMs > 500; }, 5000));
    const std::optional<ScreenshotResult> shot = await(s.screenshots().capture(QStringLiteral("Clip: One")));
    ASSERT_TRUE(shot.has_value());
    EXPECT_TRUE(QFileInfo(shot->file).fileName().startsWith(QStringLiteral("Clip_ One_")));
    // The path is compared with the test's own "docs" folder, which shows that the redirected root
    // was used.
    EXPECT_EQ(QFileInfo(shot->file).absolutePath(), QDir(m_dir.filePath(QStringLiteral("docs"))).filePath("morvet/screenshots"));
    QImageReader reader(shot->file);
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage picture = reader.read();
    EXPECT_EQ(picture.size(), QSize(320, 240));
}

TEST_F(LibmpvTest, RunsWithTheSafetyOptions) {
    MpvPlayer player(headless());
    for (const char *option : {"config", "load-scripts", "ytdl", "input-default-bindings", "input-vo-keyboard",
                               "terminal", "osc"}) {
        // The "options/" prefix reads the option's value as libmpv holds it, so the check covers
        // what took effect and not merely what was asked for.
        SCOPED_TRACE(option);
        EXPECT_EQ(await(player.mpvProperty(QStringLiteral("options/") + QLatin1String(option))), "no");
    }
    const QString lavf = await(player.mpvProperty(QStringLiteral("demuxer-lavf-o")));
    // "file" is not in the list, so a playlist from a server cannot make the demuxer open local
    // files.
    EXPECT_EQ(lavf, "protocol_whitelist=udp,rtp,tcp,tls,data,http,https,crypto");
    // The empty text is no "hls-bitrate" libmpv accepts.
    EXPECT_THROW(await(player.setMpvProperty(QStringLiteral("hls-bitrate"), QString())), AppError);
    // The refused value left the earlier one in place.
    EXPECT_EQ(await(player.mpvProperty(QStringLiteral("hls-bitrate"))), "max");
    await(player.dispose());
}

TEST_F(LibmpvTest, DrawsItsOwnSubtitlesAsInvisibleText) {
    MpvPlayer player(headless());
    // "strip" removes the styling that ASS subtitles bring along, which could otherwise override
    // the tiny size and missing border set here.
    EXPECT_EQ(await(player.mpvProperty(QStringLiteral("sub-ass-override"))), "strip");
    // Properties come back as text, and libmpv writes these numbers with six decimals, so the
    // strings are compared as they are.
    EXPECT_EQ(await(player.mpvProperty(QStringLiteral("sub-border-size"))), "0.000000");
    EXPECT_EQ(await(player.mpvProperty(QStringLiteral("sub-font-size"))), "1.000000");
    EXPECT_EQ(await(player.mpvProperty(QStringLiteral("sub-color"))).right(2), "00"); // alpha 0
    await(player.dispose());
}

TEST_F(LibmpvTest, AnAudioDeviceThatCannotOpenIsNoPlaybackError) {
    LogCapture logs;
    PlayerConfiguration config = headless();
    // Set after headless(), which would otherwise put the null output back.
    config.audioOutput = QStringLiteral("alsa");
    MpvPlayer player(config);
    // The device does not exist. It is chosen before the open because libmpv opens the audio
    // output when a file starts.
    await(player.setMpvProperty(QStringLiteral("audio-device"), QStringLiteral("alsa/morvet-no-such-device")));
    QStringList errors;
    QObject::connect(&player, &IPlayer::errorOccurred, [&](const QString &text) { errors.append(text); });
    await(player.open(url(QStringLiteral("/clip.mp4"))));
    ASSERT_TRUE(waitUntil([&] { return player.state().positionMs > 500; }, 5000)) << "plays without sound";
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(QLatin1Char('\n')));
    // The failure has to leave a trace in the log, or a user without sound would have nothing to
    // go by.
    EXPECT_TRUE(logs.contains(QStringLiteral("[Player] output: ao"))) << "the machine's trouble is still logged";
    await(player.dispose());
}

TEST_F(LibmpvTest, SessionOpensAtTheStartPositionWithItsOptions) {
    await(session().open(url(QStringLiteral("/clip.mp4")), 4000));
    IPlayer &player = session().player();
    ASSERT_TRUE(waitUntil([&] { return player.state().positionMs >= 4000; }, 5000));
    // The upper limit guards against a start far past the requested place: the position has to be
    // seen between 4000 and 6500 ms of the 8-second clip.
    EXPECT_LT(player.state().positionMs, 6500);

    // These are read back from libmpv as text after the open. 67108864 bytes are 64 * 1024 * 1024,
    // or 64 MiB, for each direction.
    const std::pair<const char *, QString> expected[] = {
        {"cache", "yes"},
        {"cache-on-disk", "yes"},
        {"cache-dir", PlayerSession::cacheDir()},
        {"demuxer-max-bytes", "67108864"},
        {"demuxer-max-back-bytes", "67108864"},
        {"initial-audio-sync", "no"},
        {"force-seekable", "yes"},
        {"keep-open", "always"},
        {"hr-seek", "no"},
        {"cache-pause", "no"},
        {"cache-pause-initial", "no"},
        {"hls-bitrate", "max"},
    };
    for (const auto &[name, value] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(await(player.mpvProperty(QString::fromLatin1(name))), value);
    }
    // Compared as numbers, so the count of decimals libmpv prints does not matter.
    EXPECT_DOUBLE_EQ(await(player.mpvProperty(QStringLiteral("cache-secs"))).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(await(player.mpvProperty(QStringLiteral("demuxer-readahead-secs"))).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(await(player.mpvProperty(QStringLiteral("cache-pause-wait"))).toDouble(), 0.0);

    // keep-open: the end of the file pauses on its last frame.
    await(session().seekByUser(7700));
    ASSERT_TRUE(waitUntil([&] { return player.state().completed; }, 5000));
    EXPECT_GT(player.state().durationMs, 0) << "the file stays open";

    // The session registered itself for shutdown when it was created, and disposal takes it off
    // again. A session left in the list would be shut down a second time.
    EXPECT_EQ(m_shutdown.size(), 1);
    waitFor(session().disposeAsync());
    EXPECT_TRUE(player.isDisposed());
    EXPECT_EQ(m_shutdown.size(), 0);
}

TEST_F(LibmpvTest, TheQualityCapPicksTheHlsVariant) {
    ASSERT_FALSE(test::testMediaFile(QStringLiteral("hls/master.m3u8")).isEmpty());
    IPlayer &player = session().player();
    // Plays the master playlist under one cap and returns the width that libmpv chose. The cap is
    // set before the open, since the variant is picked while the playlist loads.
    const auto widthFor = [&](std::optional<QString> cap) {
        await(session().applyQualityCap(cap));
        await(session().open(url(QStringLiteral("/hls/master.m3u8")), 0));
        EXPECT_TRUE(waitUntil([&] { return player.state().width > 0; }, 5000));
        const int width = player.state().width;
        await(player.stop());
        // The width has to fall back to 0 first; otherwise the next call could take the old
        // stream's width for its own.
        EXPECT_TRUE(waitUntil([&] { return player.state().width == 0; }, 2000));
        return width;
    };
    EXPECT_EQ(widthFor(QStringLiteral("300000")), 320) << "the variant below 300 kb/s";
    EXPECT_EQ(widthFor(QStringLiteral("max")), 640);
    // 1,000,000 still gives the 320-pixel variant, so the 640-pixel one needs more than that. The
    // order 320, 640, 320, 640 makes each cap change the result of the one before.
    EXPECT_EQ(widthFor(QStringLiteral("1000000")), 320);
    EXPECT_EQ(widthFor(std::nullopt), 640) << "removing the cap lifts it";
}

TEST_F(LibmpvTest, TrackMemoryChoosesAudioByLanguageOnceAndSubtitlesShow) {
    ASSERT_FALSE(test::testMediaFile(QStringLiteral("tracks.mkv")).isEmpty());
    const QString settings = m_dir.filePath(QStringLiteral("settings.json"));
    {
        // The inner block closes the file and so writes it out before the store reads it.
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The subtitle language is stored as "en" while the track says "eng", so the match has to
        // work across two-letter and three-letter codes.
        file.write(R"({"tracks": {"audioLang": "tur", "subtitleLang": "en"}})");
    }
    AppPrefsStore store(settings);
    TrackPrefsNotifier prefs(store);
    IPlayer &player = session().player();
    TrackPrefsApplier applier(player, prefs);
    // Connected before the open, so the first track list already reaches the applier.
    QObject::connect(&player, &IPlayer::tracksChanged, &applier, &TrackPrefsApplier::handleTracks);

    await(session().open(url(QStringLiteral("/tracks.mkv")), 0));
    ASSERT_TRUE(waitUntil([&] { return player.state().audioTrack.language == QLatin1String("tur"); }, 5000));
    const PlayerTracks &tracks = player.state().tracks;
    // libmpv's choices "auto" and "no" come first, followed by the real tracks: 2 + 2 for audio
    // and, below, 2 + 1 for subtitles.
    ASSERT_EQ(tracks.audio.size(), 4);
    EXPECT_EQ(tracks.audio[0].id, "auto");
    EXPECT_EQ(tracks.audio[1].id, "no");
    EXPECT_EQ(tracks.audio[2].language, QStringLiteral("eng"));
    EXPECT_EQ(tracks.audio[3].title, QStringLiteral("Türkçe"));
    ASSERT_EQ(tracks.subtitle.size(), 3);
    EXPECT_EQ(tracks.subtitle[2].title, QStringLiteral("English subtitles"));

    ASSERT_TRUE(waitUntil([&] { return !player.state().subtitle.isEmpty(); }, 5000))
        << "no subtitle lines; sid=" << qPrintable(player.state().subtitleTrack.id)
        << " pos=" << player.state().positionMs << " completed=" << player.state().completed;
    EXPECT_EQ(player.state().subtitle, QStringList({"Hello from the subtitle track"}));
    EXPECT_EQ(player.state().subtitleTrack.language, QStringLiteral("eng"));

    // The user switches back to English: the new track lists do not undo it.
    await(player.setAudioTrack(tracks.audio[2]));
    ASSERT_TRUE(waitUntil([&] { return player.state().audioTrack.language == QLatin1String("eng"); }, 3000));
    // The condition cannot come true, so this just runs the event loop for 300 ms. Track lists
    // that arrive late get their chance to undo the user's choice before it is checked again.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(player.state().audioTrack.language, QStringLiteral("eng"));
    EXPECT_TRUE(applier.applied());
}

TEST_F(LibmpvTest, MeasuresTheLetterboxOfThePaddedClip) {
    ASSERT_FALSE(test::testMediaFile(QStringLiteral("letterbox.mp4")).isEmpty());
    MpvPlayer player(headless());
    await(player.open(url(QStringLiteral("/letterbox.mp4"))));
    ASSERT_TRUE(waitUntil([&] { return player.state().positionMs > 500; }, 5000));
    await(player.pause());

    ManualScheduler scheduler;
    // The outer optional is filled when the detector has finished; the inner one is the detector's
    // own answer and is empty if it found no result.
    std::optional<std::optional<BlackBarResult>> result;
    std::exception_ptr error;
    bool done = false;
    // The running task writes into result, error and done, so these are declared before it and
    // outlive it.
    auto runner = test::detail::capture(BlackBarDetector::detect(player, scheduler), result, error, done);
    // Two kinds of time have to move: up to 20 ms of real events for libmpv's answers, then 600 ms
    // of manual time for the detector's own waits. 200 rounds bound the test if the detector does
    // not finish.
    for (int i = 0; i < 200 && !done; ++i) {
        waitUntil([&] { return done; }, 20);
        scheduler.advance(600);
    }
    ASSERT_TRUE(done);
    ASSERT_FALSE(error);
    ASSERT_TRUE(result->has_value());
    const BlackBarResult bars = **result;
    // 40 rows of a 240-row frame above and below: 16.7 %, in whole percent 17 %.
    EXPECT_NEAR(bars.top, 40.0 / 240.0, 0.01);
    EXPECT_NEAR(bars.bottom, 40.0 / 240.0, 0.01);
    EXPECT_DOUBLE_EQ(bars.left, 0.0);
    EXPECT_DOUBLE_EQ(bars.right, 0.0);
    EXPECT_EQ(bars.frameWidth, 320);
    EXPECT_EQ(bars.frameHeight, 240);
    EXPECT_EQ(bars.samples, 10);
    await(player.dispose());
}

TEST_F(LibmpvTest, ReopenWithFreshCacheLeavesALinkedTargetAlone) {
    await(session().open(url(QStringLiteral("/clip.mp4")), 0));
    // Playback has to be under way first, so that the cache folder is in use when the link is put
    // into it.
    ASSERT_TRUE(waitUntil([&] { return session().player().state().positionMs > 300; }, 5000));

    const QString outside = m_dir.filePath(QStringLiteral("precious"));
    ASSERT_TRUE(QDir().mkpath(outside));
    {
        QFile keep(outside + QStringLiteral("/keep.txt"));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("do not delete");
    }
    // Emptying the cache must remove the link itself. Following it would delete keep.txt, which
    // lies outside the cache.
    ASSERT_TRUE(QFile::link(outside, PlayerSession::cacheDir() + QStringLiteral("/link")));

    await(session().reopenWithFreshCache(url(QStringLiteral("/clip.mp4")), 2000));
    // QFileInfo::exists() follows links and is also false for one whose target is gone. Together
    // with the next check, which finds the target's file, it shows that the link was removed and
    // the target was not.
    EXPECT_FALSE(QFileInfo::exists(PlayerSession::cacheDir() + QStringLiteral("/link")));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/keep.txt")));
    ASSERT_TRUE(waitUntil([&] { return session().player().state().positionMs >= 2000; }, 5000))
        << "plays again from the start position";
}

TEST_F(LibmpvTest, NeverLogsThePanelPassword) {
    // The clip is served under an address with a password in it, so the whole path from open to
    // playback handles that text.
    m_server->mapPath(QStringLiteral("/movie/user/secret/1.mp4"), test::testMediaFile(QStringLiteral("clip.mp4")));
    LogCapture logs;
    QStringList errors;
    IPlayer &player = session().player();
    // As the player screen does with every error report.
    QObject::connect(&player, &IPlayer::errorOccurred, [&](const QString &text) {
        errors.append(text);
        log::tagged(QStringLiteral("Player"), QStringLiteral("error: ") + text);
    });
    await(session().open(url(QStringLiteral("/movie/user/secret/1.mp4")), 0));
    ASSERT_TRUE(waitUntil([&] { return player.state().positionMs > 300; }, 5000));
    QCoro::Task<> reopening = session().reopenWithFreshCache(url(QStringLiteral("/movie/user/secret/1.mp4")), 0);
    await(std::move(reopening));
    // A stream the panel refuses: libmpv reports the address it failed on.
    await(session().open(url(QStringLiteral("/movie/user/secret/2.mp4")), 0));
    // The second address is not mapped, so the server refuses it. Two reports are awaited so that
    // there is error text to search.
    ASSERT_TRUE(waitUntil([&] { return errors.size() >= 2; }, 5000));
    // Disposal comes before the search, so lines logged while closing are searched as well.
    waitFor(session().disposeAsync());

    // These two checks show that addresses and errors did reach the log. Without them, an empty
    // log would pass the search below.
    EXPECT_TRUE(logs.contains(QStringLiteral("reopenWithFreshCache start url=http://127.0.0.1:")));
    EXPECT_TRUE(logs.contains(QStringLiteral("[Player] error: ")));
    // The text of the error signals is searched too, since it reaches listeners without passing
    // through the log.
    for (const QString &line : logs.lines() + errors)
        EXPECT_FALSE(line.contains(QLatin1String("secret"))) << qPrintable(line);
}

TEST_F(LibmpvTest, AStalledOrDroppedServerIsReportedNotAHang) {
    struct Row {
        const char *name;
        MediaFileServer::Fault fault;
        qint64 afterBytes;
        bool sendsNothing; // not a byte of the file: the player never says it plays
    };
    const Row rows[] = {
        {"stalls after the first 100 kB", MediaFileServer::Fault::Stall, 100000, false},
        {"answers and never sends data", MediaFileServer::Fault::Stall, 0, true},
        {"drops every connection", MediaFileServer::Fault::DropConnection, 0, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_server->setFault(row.fault, row.afterBytes);
        MpvPlayer player(headless());
        bool error = false;
        // Stays true once playback was reported, even if the player has gone back to waiting by
        // the time it is checked.
        bool played = false;
        QObject::connect(&player, &IPlayer::errorOccurred, [&] { error = true; });
        QObject::connect(&player, &IPlayer::playingChanged, [&](bool playing) { played = played || playing; });
        // A player also buffers briefly at a normal start. Buffering therefore counts as a stall
        // once 2500 ms have passed since the open.
        QElapsedTimer opened;
        opened.start();
        await(player.open(url(QStringLiteral("/clip.mp4"))));
        // Either libmpv gives up (an error) or, well after the start, it is
        // still waiting for data (buffering) short of the end.
        EXPECT_TRUE(waitUntil([&] { return error || (opened.elapsed() > 2500 && player.state().buffering); }, 8000));
        // Missing data must not look like the end of the film, which would make the screen treat
        // it as watched to the end.
        EXPECT_FALSE(player.state().completed);
        // The clip lasts about 8000 ms, so a position below 7000 is clearly short of its end.
        EXPECT_LT(player.state().positionMs, 7000);
        if (row.sendsNothing) {
            EXPECT_FALSE(played) << "a stream that sent nothing was reported playing";
        }
        // A new timer, so the limit covers disposal alone and not the wait before it.
        QElapsedTimer timer;
        timer.start();
        await(player.dispose());
        EXPECT_LT(timer.elapsed(), 3000) << "dispose must not hang on the dead connection";
    }
    m_server->setFault(MediaFileServer::Fault::None);
}

TEST_F(LibmpvTest, PlaysFromAServerThatIgnoresRange) {
    // The server now sends the whole file even when a part is asked for. The clip is played from
    // its start without a seek, so playback has to get going without range answers.
    m_server->setFault(MediaFileServer::Fault::IgnoreRange);
    MpvPlayer player(headless());
    await(player.open(url(QStringLiteral("/clip.mp4"))));
    ASSERT_TRUE(waitUntil([&] { return player.state().positionMs > 500; }, 5000));
    await(player.dispose());
}
