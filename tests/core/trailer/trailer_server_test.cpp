#include "core/trailer/trailer_server.h"

#include "support/async.h"
#include "support/log_capture.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

struct Reply {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// One raw HTTP/1.1 exchange, so the test controls every header.
Reply exchange(int port, const QByteArray &method, const QByteArray &target, const QByteArray &host,
               const QByteArray &body = {}) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    EXPECT_TRUE(socket.waitForConnected(3000));
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\n";
    if (!host.isNull())
        request += "Host: " + host + "\r\n";
    request += "Connection: close\r\n";
    if (!body.isEmpty())
        request += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    socket.write(request);
    QByteArray raw;
    waitUntil([&] {
        raw += socket.readAll();
        const qsizetype end = raw.indexOf("\r\n\r\n");
        if (end < 0)
            return socket.state() == QAbstractSocket::UnconnectedState;
        const QByteArray head = raw.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        if (at < 0)
            return socket.state() == QAbstractSocket::UnconnectedState;
        const qsizetype lineEnd = head.indexOf("\r\n", at);
        const int length = head.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15).trimmed().toInt();
        return raw.size() >= end + 4 + length;
    });
    Reply reply;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    reply.status = lines.first().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            reply.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    reply.body = raw.mid(end + 4);
    return reply;
}

} // namespace

TEST(TrailerServer, PageHtmlIsTheFixedPageAroundTheId) {
    const QString html = QString::fromUtf8(TrailerServer::buildHtml("dQw4w9WgXcQ"));
    EXPECT_TRUE(html.startsWith("<!doctype html>\n"));
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(html.contains("html, body { margin: 0; padding: 0; background: #000; overflow: hidden; height: 100%; }\n"
                              ".wrap { position: absolute; inset: 0; }\n"
                              "iframe { width: 100%; height: 100%; border: 0; display: block; }"));
    EXPECT_TRUE(html.contains("<div class=\"wrap\">"));
    EXPECT_TRUE(html.contains(
        "<iframe id=\"player\" src=\"https://www.youtube.com/embed/dQw4w9WgXcQ?autoplay=1&modestbranding=1&rel=0&playsinline=1\" "
        "title=\"YouTube video player\" frameborder=\"0\" "
        "allow=\"accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture; web-share\" "
        "referrerpolicy=\"strict-origin-when-cross-origin\" allowfullscreen></iframe>"));
    EXPECT_FALSE(html.contains("<script"));
    // Whatever reaches the page is escaped.
    const QString hostile = QString::fromUtf8(TrailerServer::buildHtml("\"><script>x</script>"));
    EXPECT_FALSE(hostile.contains("<script>"));
    EXPECT_TRUE(hostile.contains("&quot;&gt;&lt;script&gt;"));
}

TEST(TrailerServer, UrlForRefusesAnythingButAVideoId) {
    TrailerServer server;
    EXPECT_EQ(server.port(), 0);
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.urlFor("dQw4w9WgXcQ"), "http://127.0.0.1:0/trailer/dQw4w9WgXcQ");
    for (const char *bad : {"", "dQw4w9WgXc", "dQw4w9WgXcQQ", "dQw4w9WgX.Q", "dQw4w9WgX/Q", "../../etc/p", "dQw4w9WgX Q"})
        EXPECT_EQ(server.urlFor(QString::fromUtf8(bad)), QString()) << bad;
    EXPECT_EQ(server.urlFor("a-b_C-d_E-f"), "http://127.0.0.1:0/trailer/a-b_C-d_E-f");
}

TEST(TrailerServer, ServesTrailerPagesOnLoopbackOnly) {
    TrailerServer server;
    morvet::test::LogCapture log;
    await(server.start());
    const int port = server.port();
    ASSERT_GT(port, 0);
    EXPECT_EQ(log.lines(), QStringList({QStringLiteral("[TrailerServer] listening on http://127.0.0.1:%1").arg(port)}));
    EXPECT_EQ(server.urlFor("dQw4w9WgXcQ"), QStringLiteral("http://127.0.0.1:%1/trailer/dQw4w9WgXcQ").arg(port));

    // A second start binds nothing and says nothing.
    await(server.start());
    EXPECT_EQ(server.port(), port);
    EXPECT_EQ(log.lines().size(), 1);

    const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
    struct Case {
        QByteArray method, target, host;
        int status;
    };
    const Case cases[] = {
        {"GET", "/trailer/dQw4w9WgXcQ", host, 200},
        {"GET", "/trailer/dQw4w9WgXcQ?t=10&x=%3Cb%3E", host, 200},
        {"POST", "/trailer/dQw4w9WgXcQ", host, 200},
        {"GET", "/trailer/a-b_C-d_E-f", host, 200},
        {"GET", "/", host, 404},
        {"GET", "/trailer", host, 404},
        {"GET", "/trailer/", host, 404},
        {"GET", "/trailer/dQw4w9WgXc", host, 404},
        {"GET", "/trailer/dQw4w9WgXcQQ", host, 404},
        {"GET", "/trailer/dQw4w9WgX.Q", host, 404},
        {"GET", "/trailer/dQw4w9WgX%3CQ", host, 404},
        {"GET", "/trailer/dQw4w9WgXcQ/", host, 404},
        {"GET", "/TRAILER/dQw4w9WgXcQ", host, 404},
        {"GET", "/trailer/dQw4w9WgXcQ", "evil.example:" + QByteArray::number(port), 404},
        {"GET", "/trailer/dQw4w9WgXcQ", "localhost:" + QByteArray::number(port), 404},
        {"GET", "/trailer/dQw4w9WgXcQ", "127.0.0.1", 404},
        {"GET", "/trailer/dQw4w9WgXcQ", "127.0.0.1:1", 404},
    };
    for (const Case &c : cases) {
        const Reply reply = exchange(port, c.method, c.target, c.host, c.method == "POST" ? "x=1" : "");
        EXPECT_EQ(reply.status, c.status) << c.method.constData() << ' ' << c.target.constData() << " Host " << c.host.constData();
        if (c.status == 200) {
            EXPECT_EQ(reply.headers.value("content-type"), "text/html; charset=utf-8");
            EXPECT_EQ(reply.headers.value("cache-control"), "no-store");
            const QByteArray id = c.target.mid(9, 11);
            EXPECT_EQ(reply.body, TrailerServer::buildHtml(QString::fromLatin1(id)));
        } else {
            EXPECT_TRUE(reply.body.isEmpty()) << c.target.constData();
        }
    }
    EXPECT_EQ(exchange(port, "GET", "/trailer/dQw4w9WgXcQ", QByteArray()).status, 404); // no Host at all
}
