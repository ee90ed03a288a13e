// Streams that fail the way IPTV servers fail them, played by real libmpv
// (no audio or video output) from the loopback media server through the
// player screen's view model, with the manual scheduler: a stream that is
// refused or gone is named on its card at once and opened no more, other
// failures keep the reconnect and the opening retries with the reason on the
// card, and no log line holds the stream's credentials. A seek that a server
// without range requests cannot serve leaves the position, and the history,
// at what was played.
#include "features/player/screen/player_view_model.h"

#include "core/network/http_client.h"
#include "features/library/history_notifier.h"
#include "features/player/engine/mpv_player.h"
#include "features/player/engine/player_session.h"
#include "features/player/engine/stream_check.h"
#include "features/player/picture/black_bar_detection.h"

#include "support/async.h"
#include "support/fake_player_screen.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/media_file_server.h"
#include "support/test_media.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::MediaFileServer;
using morvet::test::waitUntil;

namespace {

const QString kLivePath = QStringLiteral("/live/john/s3cret/7.ts");
const QString kMoviePath = QStringLiteral("/movie/john/s3cret/42.mp4");

MediaItem streamItem(const QString &streamId, const QString &url, MediaKind kind) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("src");
    f.streamId = streamId;
    f.name = QStringLiteral("Stream ") + streamId;
    f.streamUrl = url;
    f.kind = kind;
    return MediaItem(std::move(f));
}

// A port on which nothing listens.
quint16 deadPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

class StreamFailureTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        MORVET_REQUIRE_TEST_MEDIA("movie.mp4");
        MORVET_REQUIRE_TEST_MEDIA("live.ts");
        BlackBarDetection::clearCacheForTesting();
        m_scheduler = &useManualScheduler();
        m_env.history = &historyProvider();
        m_env.checkStream = [](QString url) { return checkStream(httpClient(), std::move(url)); };
        m_env.install();
        playerScreenEnvironment().makePlayer = [](const PlayerConfiguration &config) -> std::unique_ptr<IPlayer> {
            PlayerConfiguration headless = config;
            headless.videoOutput = QStringLiteral("null");
            headless.audioOutput = QStringLiteral("null");
            return std::make_unique<MpvPlayer>(headless);
        };
        m_server = std::make_unique<MediaFileServer>(test::testMediaDir());
        m_server->mapLiveLoop(kLivePath, test::testMediaFile(QStringLiteral("live.ts")));
        m_server->mapPath(kMoviePath, test::testMediaFile(QStringLiteral("movie.mp4")));
    }
    void TearDown() override {
        closeScreen();
        m_server.reset();
        LibraryTest::TearDown();
    }

    PlayerViewModel &open(const PlayerArgs &args) {
        closeScreen();
        m_vm = std::make_unique<PlayerViewModel>();
        m_vm->setArgsValue(QVariant::fromValue(args.location()));
        m_vm->start();
        test::drainEvents();
        return *m_vm;
    }
    // Closes the screen and waits until libmpv has let go of its player.
    void closeScreen() {
        if (!m_vm)
            return;
        m_vm->close();
        const QFuture<void> disposed = m_vm->session()->disposeAsync();
        m_vm.reset();
        EXPECT_TRUE(waitUntil([&] { return disposed.isFinished(); }, 10000));
        test::drainEvents();
    }
    void advance(qint64 ms) {
        for (qint64 done = 0; done < ms; done += 100) {
            m_scheduler->advance(std::min<qint64>(100, ms - done));
            test::drainEvents();
        }
    }
    // Real time for libmpv and the loopback server; the scheduler stands.
    static void settle(int ms) {
        waitUntil([] { return false; }, ms);
    }

    ManualScheduler *m_scheduler = nullptr;
    test::FakePlayerScreen m_env;
    std::unique_ptr<MediaFileServer> m_server;
    std::unique_ptr<PlayerViewModel> m_vm;
};

} // namespace

TEST_F(StreamFailureTest, TheServersAnswerDecidesTheCardAndWhetherItIsTriedAgain) {
    struct Row {
        const char *name;
        int status; // 0: nothing listens
        StreamCheck::Verdict verdict;
        const char *reason;
    };
    const Row rows[] = {
        {"401", 401, StreamCheck::Verdict::Refused, "player.reason.refused"},
        {"403", 403, StreamCheck::Verdict::Refused, "player.reason.refused"},
        {"404", 404, StreamCheck::Verdict::Gone, "player.reason.gone"},
        {"410", 410, StreamCheck::Verdict::Gone, "player.reason.gone"},
        {"500", 500, StreamCheck::Verdict::ServerError, "player.reason.serverError"},
        {"connection refused", 0, StreamCheck::Verdict::Unreachable, "player.reason.unreachable"},
    };
    const quint16 nobody = deadPort();
    for (const bool live : {true, false}) {
        const QString path = live ? kLivePath : kMoviePath;
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(live ? "live " : "movie ") + row.name);
            m_server->setStatus(path, row.status);
            const QString url = row.status == 0
                                    ? QStringLiteral("http://127.0.0.1:%1%2").arg(nobody).arg(path)
                                    : m_server->url(path).toString();
            test::LogCapture logs;
            const int requestsBefore = m_server->requestCount();
            PlayerViewModel &vm = open(live ? PlayerArgs{streamItem("7", url, MediaKind::Live), true, 0, std::nullopt}
                                            : PlayerArgs{streamItem("42", url, MediaKind::Movie), false, 0,
                                                         std::nullopt});

            // libmpv fails, the server is asked once; no time passes.
            ASSERT_TRUE(waitUntil([&] { return vm.streamCheck().has_value(); }, 15000));
            EXPECT_EQ(vm.streamCheck()->verdict, row.verdict);
            EXPECT_EQ(vm.streamCheck()->status, row.status);
            if (row.status != 0)
                EXPECT_TRUE(logs.contains(QStringLiteral("stream check: HTTP %1").arg(row.status)));

            if (vm.streamCheck()->isFinal()) {
                // The card at once, in the reason's words, and no attempt.
                EXPECT_EQ(vm.statusLayer(), int(StatusView::Layer::Card));
                EXPECT_EQ(vm.statusDetailKey(), row.reason);
                EXPECT_EQ(vm.statusMessage(), "") << "no word of attempts that were not made";
                EXPECT_NE(vm.statusBackText(), "");
                if (live) {
                    EXPECT_EQ(vm.liveStatus(), LiveStatus::Ended);
                    EXPECT_EQ(vm.liveAttempts(), 0);
                } else {
                    EXPECT_EQ(vm.vodStatus(), VodStatus::Failed);
                    EXPECT_EQ(vm.vodAttempts(), 0);
                }
                const int requests = m_server->requestCount();
                advance(live ? 11'000 : 61'000);
                settle(300);
                EXPECT_EQ(m_server->requestCount(), requests) << "the refusal was asked for again";
                EXPECT_EQ(vm.statusDetailKey(), row.reason);
            } else if (live) {
                // The reconnect runs as before, the reason on its card.
                EXPECT_EQ(vm.liveStatus(), LiveStatus::Reconnecting);
                EXPECT_EQ(vm.liveAttempts(), 1);
                EXPECT_EQ(vm.statusDetailKey(), row.reason);
                advance(5'000);
                EXPECT_EQ(vm.liveAttempts(), 2);
                advance(5'000);
                EXPECT_EQ(vm.liveStatus(), LiveStatus::Ended);
                EXPECT_NE(vm.statusMessage(), "");
                EXPECT_EQ(vm.statusDetailKey(), row.reason);
            } else {
                // So does the opening watchdog.
                EXPECT_EQ(vm.vodStatus(), VodStatus::Opening);
                advance(15'000);
                EXPECT_EQ(vm.vodAttempts(), 1);
                EXPECT_EQ(vm.statusLayer(), int(StatusView::Layer::Card));
                EXPECT_EQ(vm.statusDetailKey(), row.reason);
                if (row.status != 0) {
                    const int requests = m_server->requestCount();
                    EXPECT_TRUE(waitUntil([&] { return m_server->requestCount() > requests; }, 10000))
                        << "the retry reached the server";
                }
            }
            closeScreen();
            if (row.status != 0)
                EXPECT_GT(m_server->requestCount(), requestsBefore);
            for (const QString &line : logs.lines()) {
                EXPECT_FALSE(line.contains(QStringLiteral("s3cret")) || line.contains(QStringLiteral("john")))
                    << line.toStdString();
            }
        }
    }
}

TEST_F(StreamFailureTest, TheServerIsAskedAsLibmpvAsksForTheStream) {
    m_server->setStatus(kMoviePath, 403);
    PlayerViewModel &vm = open({streamItem("42", m_server->url(kMoviePath).toString(), MediaKind::Movie), false, 0,
                                std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return vm.streamCheck().has_value(); }, 15000));
    const QList<QByteArray> agents = m_server->userAgents();
    ASSERT_GE(agents.size(), 2);
    EXPECT_EQ(agents.first(), "libmpv");
    EXPECT_EQ(agents.last(), agents.first());
    EXPECT_EQ(m_server->ranges().last(), "bytes=0-0");

    // A live channel that plays answers the check at once, though its body
    // never ends.
    const StreamCheck check = await(checkStream(httpClient(), m_server->url(kLivePath).toString()));
    EXPECT_EQ(check.verdict, StreamCheck::Verdict::None);
    EXPECT_EQ(check.status, 200);
}

TEST_F(StreamFailureTest, ASeekTheServerCannotServeLeavesPositionAndHistoryAtWhatWasPlayed) {
    const MediaItem film = streamItem("42", m_server->url(kMoviePath).toString(), MediaKind::Movie);
    // First a server with range requests: the seek is served.
    {
        PlayerViewModel &vm = open({film, false, 0, std::nullopt});
        IPlayer &player = vm.session()->player();
        ASSERT_TRUE(waitUntil([&] { return player.state().playing && player.state().positionMs > 500; }, 15000));
        EXPECT_FALSE(player.state().cacheOnlySeeking);
        vm.seekTo(90'000);
        EXPECT_TRUE(waitUntil([&] { return player.state().positionMs > 90'500; }, 15000));
        EXPECT_EQ(vm.noticeKey(), "");
    }

    // Then one that ignores them: libmpv can only seek in what it holds.
    m_server->setFault(MediaFileServer::Fault::IgnoreRange);
    test::LogCapture logs;
    PlayerViewModel &vm = open({film, false, 0, std::nullopt});
    IPlayer &player = vm.session()->player();
    ASSERT_TRUE(waitUntil(
        [&] {
            return player.state().playing && player.state().positionMs > 1000 && player.state().cacheOnlySeeking &&
                   !player.state().seekableRanges.isEmpty();
        },
        15000));
    ASSERT_FALSE(player.state().canSeekTo(90'000)) << "the cache holds the whole film";

    vm.seekTo(90'000);
    EXPECT_EQ(vm.noticeKey(), "player.noSeek");
    EXPECT_TRUE(logs.contains(QStringLiteral("seek to 90s refused")));
    const qint64 before = player.state().positionMs;
    EXPECT_TRUE(waitUntil([&] { return player.state().positionMs > before + 300; }, 10000)) << "it plays on";
    EXPECT_LT(player.state().positionMs, 30'000);
    EXPECT_LT(vm.seekBar()->playedFraction(), 30.0 / 120.0);

    // What the cache holds can still be reached.
    vm.seekTo(0);
    EXPECT_TRUE(waitUntil([&] { return player.state().positionMs < before; }, 10000));

    // The history keeps the point that was played.
    closeScreen();
    std::optional<HistoryEntry> entry;
    ASSERT_TRUE(waitUntil([&] {
        entry = await(historyProvider().getEntry(QStringLiteral("src"), film.id()));
        return entry.has_value();
    }));
    EXPECT_LT(entry->position, std::chrono::seconds(30));
}
