// The loopback media server the player tests rely on: Range answers and the
// fault modes.
#include "support/media_file_server.h"

#include "support/async.h"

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
    bool closed = false;
};

// One raw request; reads until the server closes or timeoutMs passes.
Reply get(const MediaFileServer &server, const QByteArray &path, const QByteArray &extra = {}, int timeoutMs = 2000) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    if (!socket.waitForConnected(2000))
        return {};
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n");
    QByteArray all;
    Reply reply;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (socket.waitForReadyRead(100))
            all += socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState) {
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

class MediaFileServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(m_dir.filePath(QStringLiteral("data.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 1000; ++i)
            m_content.append(static_cast<char>(i % 251));
        file.write(m_content);
        file.close();
        m_server = std::make_unique<MediaFileServer>(m_dir.path());
    }
    QTemporaryDir m_dir;
    QByteArray m_content;
    std::unique_ptr<MediaFileServer> m_server;
};

} // namespace

TEST_F(MediaFileServerTest, AnswersRangesWith206) {
    EXPECT_NE(m_server->port(), 0);
    Reply whole = get(*m_server, "/data.bin");
    EXPECT_TRUE(whole.head.startsWith("HTTP/1.1 200 OK"));
    EXPECT_EQ(whole.body, m_content);

    Reply part = get(*m_server, "/data.bin", "Range: bytes=100-199\r\n");
    EXPECT_TRUE(part.head.startsWith("HTTP/1.1 206"));
    EXPECT_TRUE(part.head.contains("Content-Range: bytes 100-199/1000"));
    EXPECT_EQ(part.body, m_content.mid(100, 100));

    EXPECT_EQ(get(*m_server, "/data.bin", "Range: bytes=990-\r\n").body, m_content.mid(990));
    EXPECT_EQ(get(*m_server, "/data.bin", "Range: bytes=-10\r\n").body, m_content.right(10));
    EXPECT_TRUE(get(*m_server, "/data.bin", "Range: bytes=5000-\r\n").head.startsWith("HTTP/1.1 416"));
    EXPECT_EQ(m_server->rangeRequestCount(), 4);
}

TEST_F(MediaFileServerTest, ServesMappedPathsAndNothingOutsideItsFolder) {
    m_server->mapPath(QStringLiteral("/movie/user/secret/1.mp4"), m_dir.filePath(QStringLiteral("data.bin")));
    EXPECT_EQ(get(*m_server, "/movie/user/secret/1.mp4").body, m_content);
    EXPECT_TRUE(get(*m_server, "/missing.bin").head.startsWith("HTTP/1.1 404"));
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

    m_server->setFault(MediaFileServer::Fault::Stall, 300);
    Reply stalled = get(*m_server, "/data.bin", {}, 700);
    EXPECT_FALSE(stalled.closed) << "a stalled answer keeps the connection open";
    EXPECT_EQ(stalled.body, m_content.left(300));
}
