// The loopback media server the player tests rely on: Range answers, the
// fault modes and the looping live channel.
#include "support/media_file_server.h"

#include "support/async.h"
#include "support/test_media.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using morvet::test::MediaFileServer;

namespace {

struct Reply {
    QByteArray head;
    QByteArray body;
    // Set only by get(), when the server ended the connection before the time ran out; getFirst()
    // leaves it false.
    bool closed = false;
};

// One raw request; reads until the server closes or timeoutMs passes.
Reply get(const MediaFileServer &server, const QByteArray &path, const QByteArray &extra = {}, int timeoutMs = 2000) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    if (!socket.waitForConnected(2000))
        return {};
    // Each header line in `extra` must bring its own line end, because the last "\r\n" here is the
    // blank line that closes the request.
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n");
    QByteArray all;
    Reply reply;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // Short waits keep the deadline in force: a server that sends nothing and stays connected
        // holds the loop for about timeoutMs, not longer.
        if (socket.waitForReadyRead(100))
            all += socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            // Bytes that came in together with the close are still buffered and would be lost
            // without this last read.
            all += socket.readAll();
            reply.closed = true;
            break;
        }
    }
    const qsizetype split = all.indexOf("\r\n\r\n");
    reply.head = all.left(split);
    reply.body = split >= 0 ? all.mid(split + 4) : QByteArray();
    return reply;
}

// The head of an endless answer and its first `bytes` body bytes.
Reply getFirst(const MediaFileServer &server, const QByteArray &path, qsizetype bytes) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    if (!socket.waitForConnected(2000))
        return {};
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray all;
    qsizetype split = -1;
    // The five seconds apply to each wait, not to the whole read. If the data stops early the body
    // comes back short, so callers must check its size.
    while (socket.waitForReadyRead(5000)) {
        all += socket.readAll();
        split = all.indexOf("\r\n\r\n");
        if (split >= 0 && all.size() - split - 4 >= bytes)
            break;
    }
    Reply reply;
    reply.head = all.left(split);
    reply.body = split >= 0 ? all.mid(split + 4, bytes) : QByteArray();
    return reply;
}

// Reads the 33-bit time stamp of an MPEG packet header, spread over five bytes as 3, 8, 7, 8 and 7
// bits with marker bits between. The bytes 21 00 05 BF 21 (hex) give 65536 + 24448 + 16 = 90000,
// one second on the 90 kHz clock. The caller makes sure that five bytes are there.
qint64 timestampAt(const QByteArray &ts, qsizetype at) {
    const auto *u = reinterpret_cast<const uchar *>(ts.constData() + at);
    return (qint64((u[0] >> 1) & 0x07) << 30) | (qint64(u[1]) << 22) | (qint64(u[2] >> 1) << 15) |
           (qint64(u[3]) << 7) | (u[4] >> 1);
}

class MediaFileServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(m_dir.filePath(QStringLiteral("data.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The pattern repeats only after 251 bytes, so a slice taken from a slightly wrong offset
        // does not compare equal.
        for (int i = 0; i < 1000; ++i)
            m_content.append(static_cast<char>(i % 251));
        file.write(m_content);
        file.close();
        m_server = std::make_unique<MediaFileServer>(m_dir.path());
    }
    QTemporaryDir m_dir;
    QByteArray m_content;
    // Declared last and so destroyed first: the server is gone before the temporary folder is
    // removed.
    std::unique_ptr<MediaFileServer> m_server;
};

} // namespace

TEST_F(MediaFileServerTest, AnswersRangesWith206) {
    EXPECT_NE(m_server->port(), 0);
    Reply whole = get(*m_server, "/data.bin");
    EXPECT_TRUE(whole.head.startsWith("HTTP/1.1 200 OK"));
    EXPECT_EQ(whole.body, m_content);

    // Both ends of a range count, so 100-199 is 100 bytes.
    Reply part = get(*m_server, "/data.bin", "Range: bytes=100-199\r\n");
    EXPECT_TRUE(part.head.startsWith("HTTP/1.1 206"));
    EXPECT_TRUE(part.head.contains("Content-Range: bytes 100-199/1000"));
    EXPECT_EQ(part.body, m_content.mid(100, 100));

    // An open end and a suffix length both ask for the last ten bytes here.
    EXPECT_EQ(get(*m_server, "/data.bin", "Range: bytes=990-\r\n").body, m_content.mid(990));
    EXPECT_EQ(get(*m_server, "/data.bin", "Range: bytes=-10\r\n").body, m_content.right(10));
    EXPECT_TRUE(get(*m_server, "/data.bin", "Range: bytes=5000-\r\n").head.startsWith("HTTP/1.1 416"));
    // The request without a Range header is not counted; the one refused with 416 is.
    EXPECT_EQ(m_server->rangeRequestCount(), 4);
}

TEST_F(MediaFileServerTest, ServesMappedPathsAndNothingOutsideItsFolder) {
    m_server->mapPath(QStringLiteral("/movie/user/secret/1.mp4"), m_dir.filePath(QStringLiteral("data.bin")));
    EXPECT_EQ(get(*m_server, "/movie/user/secret/1.mp4").body, m_content);
    EXPECT_TRUE(get(*m_server, "/missing.bin").head.startsWith("HTTP/1.1 404"));
    // The raw socket sends the dots as written, where an HTTP client might tidy the path first.
    EXPECT_TRUE(get(*m_server, "/../../etc/passwd").head.startsWith("HTTP/1.1 404"));
}

TEST_F(MediaFileServerTest, FaultModes) {
    m_server->setFault(MediaFileServer::Fault::IgnoreRange);
    Reply ignored = get(*m_server, "/data.bin", "Range: bytes=100-199\r\n");
    EXPECT_TRUE(ignored.head.startsWith("HTTP/1.1 200"));
    EXPECT_EQ(ignored.body, m_content);

    m_server->setFault(MediaFileServer::Fault::DropConnection, 300);
    Reply dropped = get(*m_server, "/data.bin");
    EXPECT_TRUE(dropped.closed);
    EXPECT_EQ(dropped.body, m_content.left(300));

    // The 300 bytes count from the start of the file, not from the requested offset 100.
    m_server->setFault(MediaFileServer::Fault::DropIgnoringRange, 300);
    Reply droppedWhole = get(*m_server, "/data.bin", "Range: bytes=100-\r\n");
    EXPECT_TRUE(droppedWhole.head.startsWith("HTTP/1.1 200"));
    EXPECT_EQ(droppedWhole.body, m_content.left(300));

    m_server->setFault(MediaFileServer::Fault::NoLength);
    Reply unsized = get(*m_server, "/data.bin", "Range: bytes=100-\r\n");
    EXPECT_TRUE(unsized.head.startsWith("HTTP/1.1 200"));
    EXPECT_FALSE(unsized.head.contains("Content-Length"));
    EXPECT_EQ(unsized.body, m_content);

    // A stalled answer never closes, so get() uses up its whole timeout; 700 ms keeps the test
    // short.
    m_server->setFault(MediaFileServer::Fault::Stall, 300);
    Reply stalled = get(*m_server, "/data.bin", {}, 700);
    EXPECT_FALSE(stalled.closed) << "a stalled answer keeps the connection open";
    EXPECT_EQ(stalled.body, m_content.left(300));
}

TEST_F(MediaFileServerTest, QueuedFaultsGoToTheNextRequestsInOrder) {
    m_server->setFault(MediaFileServer::Fault::IgnoreRange);
    // Queued faults come before the standing one and are used up one per request: drop, then none,
    // then IgnoreRange again.
    m_server->queueFault(MediaFileServer::Fault::DropConnection, 200);
    m_server->queueFault(MediaFileServer::Fault::None);
    const QByteArray range = "Range: bytes=100-\r\n";
    EXPECT_EQ(get(*m_server, "/data.bin", range).body, m_content.mid(100, 200)) << "dropped after 200 bytes";
    Reply partial = get(*m_server, "/data.bin", range);
    EXPECT_TRUE(partial.head.startsWith("HTTP/1.1 206")) << "no fault: the range is answered";
    EXPECT_TRUE(get(*m_server, "/data.bin", range).head.startsWith("HTTP/1.1 200")) << "the standing fault again";
    // The headers are recorded even for the answer that ignored its range.
    EXPECT_EQ(m_server->ranges(), QList<QByteArray>({"bytes=100-", "bytes=100-", "bytes=100-"}));
}

TEST_F(MediaFileServerTest, LoopsAnMpegTsAsOneEndlessChannel) {
    MORVET_REQUIRE_TEST_MEDIA("hls/v0/seg000.ts");
    QFile file(morvet::test::testMediaFile(QStringLiteral("hls/v0/seg000.ts")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pass = file.readAll();
    // A head start longer than three passes: everything read is due at once.
    m_server->mapLiveLoop(QStringLiteral("/live/1.ts"), file.fileName(), 60);

    // Three whole passes and one more 188-byte packet, so the third join is crossed too.
    const Reply live = getFirst(*m_server, "/live/1.ts", 3 * pass.size() + 188);
    EXPECT_TRUE(live.head.startsWith("HTTP/1.1 200"));
    EXPECT_FALSE(live.head.toLower().contains("content-length"));
    ASSERT_EQ(live.body.size(), 3 * pass.size() + 188) << "the channel goes on past the end of its file";

    // Every stream's continuity counter steps by one across the joins, and the
    // presentation times keep rising (no jump back to the start of the file).
    QHash<int, int> lastCc;
    QHash<int, qint64> lastPts;
    for (qsizetype at = 0; at + 188 <= live.body.size(); at += 188) {
        const auto *p = reinterpret_cast<const uchar *>(live.body.constData() + at);
        ASSERT_EQ(p[0], 0x47) << "packet at " << at;
        // The stream's number has 13 bits: the low five of the second byte and the whole third
        // byte.
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        // Bit 0 says the packet has a payload, bit 1 that an adaptation field comes before it.
        const int control = (p[3] >> 4) & 3;
        const int cc = p[3] & 0x0F;
        if (lastCc.contains(pid)) {
            // The counter steps only on packets with a payload and wraps at 16, so 15 is followed
            // by 0; without a payload it repeats.
            EXPECT_EQ(cc, (control & 1) ? (lastCc[pid] + 1) & 0x0F : lastCc[pid]) << "pid " << pid << " at " << at;
        }
        lastCc[pid] = cc;
        // The adaptation field starts with its own length at p[4]: a length of 7 puts the payload
        // at 12, otherwise it follows the four header bytes.
        const qsizetype payload = (control & 2) ? 5 + p[4] : 4;
        // Only a packet that begins a new unit can carry the time stamp, and the header must fit
        // inside these 188 bytes.
        if (!(control & 1) || !(p[1] & 0x40) || payload + 19 > 188)
            continue;
        const uchar *pes = p + payload;
        // Tables fail the 00 00 01 start code, and the 0x80 flag tells that a presentation time is
        // present.
        if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || !(pes[7] & 0x80))
            continue;
        const qint64 pts = timestampAt(live.body, at + payload + 9);
        if (lastPts.contains(pid)) {
            // Strictly rising times in stream order hold only for a clip whose pictures are stored
            // in display order.
            EXPECT_GT(pts, lastPts[pid]) << "pid " << pid << " at " << at;
        }
        lastPts[pid] = pts;
    }
    // Also keeps the loop from passing without having found any time stamps.
    EXPECT_GE(lastPts.size(), 2) << "video and sound";
    EXPECT_EQ(live.body.left(pass.size()), pass) << "the first pass is the file itself";

    // The mapping is made without complaint; the wrong format shows in the answer to the request.
    m_server->mapLiveLoop(QStringLiteral("/live/2.ts"), m_dir.filePath(QStringLiteral("data.bin")));
    EXPECT_TRUE(get(*m_server, "/live/2.ts").head.startsWith("HTTP/1.1 500")) << "not an MPEG-TS";
}

TEST_F(MediaFileServerTest, ALiveChannelGoesOffTheAirForGood) {
    MORVET_REQUIRE_TEST_MEDIA("hls/v0/seg000.ts");
    const QString ts = morvet::test::testMediaFile(QStringLiteral("hls/v0/seg000.ts"));
    m_server->mapLiveLoop(QStringLiteral("/live/ending.ts"), ts, 0.5);
    // The lifetime of one second is well under the five that get() waits below, so a close seen
    // there comes from the server.
    m_server->setLiveLoopLifetime(QStringLiteral("/live/ending.ts"), 1.0);

    // The open answer streams, then ends by itself once the channel closes.
    const Reply first = get(*m_server, "/live/ending.ts", {}, 5000);
    EXPECT_TRUE(first.head.startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(first.closed) << "the stream should end with the channel";
    EXPECT_GT(first.body.size(), 188);
    EXPECT_EQ(first.body.size() % 188, 0) << "whole packets only";
    // From then on the channel is gone.
    EXPECT_TRUE(get(*m_server, "/live/ending.ts").head.startsWith("HTTP/1.1 404"));
}
