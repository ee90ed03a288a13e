#include "features/sources/m3u_playlist_loader.h"

#include "support/async.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <QCoroNetworkReply>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;

namespace {

QByteArray playlist(int entries) {
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < entries; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "#EXTINF:-1 tvg-id=\"ch" + n + "\" tvg-name=\"Kanal " + n + "\" group-title=\"TR | Haber\",Kanal " +
                n + "\n";
        text += i % 2 ? "http://panel.example/live/u/p/" + n + ".ts\n" : "http://panel.example/movie/u/p/" + n + ".mkv\n";
    }
    return text;
}

// Entries whose addresses are not network streams.
const QByteArray kLocalEntries = "#EXTINF:-1,Local file\n/home/user/video.mp4\n"
                                 "#EXTINF:-1,File address\nfile:///etc/passwd\n"
                                 "#EXTINF:-1,Relative\nvideos/a.ts\n"
                                 "#EXTINF:-1,Special\nav://v4l2:/dev/video0\n"
                                 "#EXTINF:-1,RTSP\nrtsp://cam.example/stream\n"
                                 "#EXTINF:-1,Upper\nHTTPS://cdn.example/a.m3u8\n";

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A plain fetch over Qt's network stack, standing in for the shared client.
struct LoopbackFetch {
    QNetworkAccessManager manager;
    int calls = 0;

    M3uPlaylistLoader::Fetch fetch() {
        return [this](HttpRequest request) -> QCoro::Task<HttpResponse> {
            ++calls;
            EXPECT_EQ(request.responseType, ResponseType::PlainText);
            QNetworkReply *reply = manager.get(QNetworkRequest(request.url));
            co_await reply;
            HttpResponse response;
            response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            response.url = reply->url();
            response.body = reply->readAll();
            reply->deleteLater();
            co_return response;
        };
    }
};

std::string failureOf(QCoro::Task<M3uParseResult> &&task) {
    try {
        await(std::move(task));
    } catch (const AppError &e) {
        return e.message().toStdString();
    }
    return "no failure";
}

} // namespace

TEST(M3uPlaylistLoader, ReadsALocalFile) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "list.m3u", playlist(5000) + kLocalEntries);
    LoopbackFetch web;
    const M3uParseResult result = await(M3uPlaylistLoader::load(path, web.fetch()));
    EXPECT_EQ(web.calls, 0);
    ASSERT_EQ(result.entries.size(), 5006); // a local playlist keeps local addresses
    EXPECT_EQ(result.entries[4999].tvgId, "ch4999");
    EXPECT_EQ(result.entries[5000].url, "/home/user/video.mp4");

    const QList<MediaItem> items = M3uParser::toMediaItems("s", result);
    EXPECT_EQ(items[0].kind(), MediaKind::Movie);
    EXPECT_EQ(items[1].kind(), MediaKind::Live);
    EXPECT_EQ(items[1].id(), "s|ch1");
}

TEST(M3uPlaylistLoader, LocalReadFailures) {
    QTemporaryDir dir;
    const QString notUtf8 = writeFile(dir, "latin1.m3u", "#EXTM3U\n#EXTINF:-1,Caf\xE9\nhttp://a\n");
    const QString good = writeFile(dir, "good.m3u", playlist(2));
    LoopbackFetch web;
    EXPECT_NE(failureOf(M3uPlaylistLoader::load(notUtf8, web.fetch())).find("not valid UTF-8"), std::string::npos);
    EXPECT_NE(failureOf(M3uPlaylistLoader::load(dir.filePath("missing.m3u"), web.fetch())).find("Cannot read"),
              std::string::npos);
    // Only "http" in lower case is a web address; a file address is taken as a path.
    EXPECT_NE(failureOf(M3uPlaylistLoader::load("HTTP://127.0.0.1:1/list.m3u", web.fetch())), "no failure");
    EXPECT_NE(failureOf(M3uPlaylistLoader::load("file://" + good, web.fetch())), "no failure");
    EXPECT_EQ(web.calls, 0);
    EXPECT_EQ(await(M3uPlaylistLoader::load(good, web.fetch())).entries.size(), 2);
}

TEST(M3uPlaylistLoader, FetchesAWebPlaylistAndKeepsOnlyNetworkStreams) {
    QHttpServer server;
    const QByteArray body = "\xEF\xBB\xBF" + playlist(3000) + kLocalEntries;
    server.route("/list.m3u", [&body]() { return QHttpServerResponse("audio/x-mpegurl", body); });
    server.route("/latin1.m3u", []() {
        return QHttpServerResponse("audio/x-mpegurl", QByteArray("#EXTINF:-1,Caf\xE9\nhttp://a/1\n"));
    });
    server.route("/gone.m3u", []() { return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound); });
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    EXPECT_EQ(M3uPlaylistLoader::requestFor(base).responseType, ResponseType::PlainText);
    EXPECT_EQ(M3uPlaylistLoader::requestFor(base).statusRule, StatusRule::Success2xx);

    LoopbackFetch web;
    const M3uParseResult result = await(M3uPlaylistLoader::load(base + "/list.m3u", web.fetch()));
    EXPECT_EQ(web.calls, 1);
    ASSERT_EQ(result.entries.size(), 3002);
    EXPECT_EQ(result.entries[0].title, "Kanal 0");
    EXPECT_EQ(result.entries[3000].url, "rtsp://cam.example/stream");
    EXPECT_EQ(result.entries[3001].url, "HTTPS://cdn.example/a.m3u8");

    // Bytes that are not UTF-8 in a web playlist are replaced.
    const M3uParseResult latin1 = await(M3uPlaylistLoader::load(base + "/latin1.m3u", web.fetch()));
    ASSERT_EQ(latin1.entries.size(), 1);
    EXPECT_EQ(latin1.entries[0].title, QString::fromUtf8("Caf\xEF\xBF\xBD"));

    EXPECT_NE(failureOf(M3uPlaylistLoader::load(base + "/gone.m3u", web.fetch())).find("404"), std::string::npos);
}

TEST(M3uPlaylistLoader, NetworkSchemes) {
    for (const char *url : {"http://a", "https://a", "rtmp://a/b", "rtsp://a", "udp://@239.0.0.1:1234", "srt://a:1",
                            "HTTP://A", "mms://a"})
        EXPECT_TRUE(M3uPlaylistLoader::hasNetworkScheme(url)) << url;
    for (const char *url : {"/home/a.ts", "file:///etc/passwd", "a.ts", "av://lavfi:testsrc", "edl://x", "http:/a",
                            "memory://x", "", "://a", "javascript:alert(1)"})
        EXPECT_FALSE(M3uPlaylistLoader::hasNetworkScheme(url)) << url;
}
