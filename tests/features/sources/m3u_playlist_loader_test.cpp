/*
 * Checks how a playlist becomes a list of entries, whether it is read from disk or fetched over
 * HTTP, by running real loads against temporary files and a local test server. The two routes
 * share one parser but differ in their rules: a local file must be valid UTF-8 and keeps every
 * address, while a web reply is decoded leniently and loses entries that are not network streams.
 * Both use the same generated playlist plus six awkward entries, so the expected counts can be
 * worked out by hand. A request counter shows that local paths never reach the network.
 */
#include "features/sources/m3u_playlist_loader.h"

#include "support/async.h"

#include "support/test_http_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;

namespace {

// Even entries get a movie path ending in .mkv and odd ones a live path ending in .ts, so entry 0
// is a movie and entry 1 a channel. The tests rely on this alternation and on tvg-id being "ch"
// plus the index.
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

// The file object is destroyed on return, which flushes and closes it, so a loader given the
// returned path sees all the bytes.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Counts the requests a load makes, standing in for the shared client.
struct CountingFetch {
    int calls = 0;
    // The returned function holds a pointer to this object, so the counter must outlive every load
    // it is passed to.
    M3uPlaylistLoader::Fetch fetch() {
        return [this](HttpRequest request) {
            ++calls;
            return httpClient().get(std::move(request));
        };
    }
};

// Only application errors become text; any other exception escapes and fails the test. The
// fallback is an ordinary string, so a search for an expected message in it finds nothing and the
// check fails as it should.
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
    CountingFetch web;
    const M3uParseResult result = await(M3uPlaylistLoader::load(path, web.fetch()));
    EXPECT_EQ(web.calls, 0);
    ASSERT_EQ(result.entries.size(), 5006); // a local playlist keeps local addresses
    EXPECT_EQ(result.entries[4999].tvgId, "ch4999");
    EXPECT_EQ(result.entries[5000].url, "/home/user/video.mp4");

    // The "s" given here is the source id, which is why the second item's id comes out as "s|ch1".
    const QList<MediaItem> items = M3uParser::toMediaItems("s", result);
    EXPECT_EQ(items[0].kind(), MediaKind::Movie);
    EXPECT_EQ(items[1].kind(), MediaKind::Live);
    EXPECT_EQ(items[1].id(), "s|ch1");
}

TEST(M3uPlaylistLoader, LocalReadFailures) {
    QTemporaryDir dir;
    // The byte E9 opens a multi-byte sequence in UTF-8, but a line break follows it, so the text
    // is invalid.
    const QString notUtf8 = writeFile(dir, "latin1.m3u", "#EXTM3U\n#EXTINF:-1,Caf\xE9\nhttp://a\n");
    const QString good = writeFile(dir, "good.m3u", playlist(2));
    CountingFetch web;
    EXPECT_NE(failureOf(M3uPlaylistLoader::load(notUtf8, web.fetch())).find("not valid UTF-8"), std::string::npos);
    EXPECT_NE(failureOf(M3uPlaylistLoader::load(dir.filePath("missing.m3u"), web.fetch())).find("Cannot read"),
              std::string::npos);
    // Only "http" in lower case is a web address; a file address is taken as a path.
    EXPECT_NE(failureOf(M3uPlaylistLoader::load("HTTP://127.0.0.1:1/list.m3u", web.fetch())), "no failure");
    // The file behind this address exists and loads by its plain path below, so the failure comes
    // from the prefix and not from a missing file.
    EXPECT_NE(failureOf(M3uPlaylistLoader::load("file://" + good, web.fetch())), "no failure");
    EXPECT_EQ(web.calls, 0);
    EXPECT_EQ(await(M3uPlaylistLoader::load(good, web.fetch())).entries.size(), 2);
}

TEST(M3uPlaylistLoader, FetchesAWebPlaylistAndKeepsOnlyNetworkStreams) {
    morvet::test::TestHttpServer server;
    // The body starts with a UTF-8 byte order mark, which must not disturb the header or the first
    // entry.
    const QByteArray body = "\xEF\xBB\xBF" + playlist(3000) + kLocalEntries;
    server.route("/list.m3u", morvet::test::TestResponse::withType("audio/x-mpegurl", body));
    // Declared as JSON: still read as text.
    server.route("/list.json", morvet::test::TestResponse::json(playlist(3)));
    server.route("/latin1.m3u", morvet::test::TestResponse::text("#EXTINF:-1,Caf\xE9\nhttp://a/1\n"));
    server.route("/gone.m3u", morvet::test::TestResponse::text("gone", 404));
    server.route("/empty.m3u", morvet::test::TestResponse::text(""));

    // Plain text keeps a reply from being parsed by its declared type, and the 2xx rule turns a
    // 404 page into an error instead of playlist text.
    EXPECT_EQ(M3uPlaylistLoader::requestFor(server.baseUrl()).responseType, ResponseType::PlainText);
    EXPECT_EQ(M3uPlaylistLoader::requestFor(server.baseUrl()).statusRule, StatusRule::Success2xx);

    const M3uParseResult result = await(M3uPlaylistLoader::load(server.url("/list.m3u").toString()));
    // The 3000 generated entries plus two of the six others, the RTSP and upper-case HTTPS ones,
    // make 3002.
    ASSERT_EQ(result.entries.size(), 3002);
    EXPECT_EQ(result.entries[0].title, "Kanal 0");
    EXPECT_EQ(result.entries[2999].tvgId, "ch2999");
    // Of the non-panel addresses only network streams are kept.
    EXPECT_EQ(result.entries[3000].url, "rtsp://cam.example/stream");
    EXPECT_EQ(result.entries[3001].url, "HTTPS://cdn.example/a.m3u8");

    EXPECT_EQ(await(M3uPlaylistLoader::load(server.url("/list.json").toString())).entries.size(), 3);
    // An empty reply holds no playlist.
    EXPECT_NE(failureOf(M3uPlaylistLoader::load(server.url("/empty.m3u").toString())).find("not an M3U playlist"),
              std::string::npos);

    // Bytes that are not UTF-8 in a web playlist are replaced.
    const M3uParseResult latin1 = await(M3uPlaylistLoader::load(server.url("/latin1.m3u").toString()));
    ASSERT_EQ(latin1.entries.size(), 1);
    // The three bytes EF BF BD are the UTF-8 form of U+FFFD, the replacement character, standing
    // here for the single byte E9.
    EXPECT_EQ(latin1.entries[0].title, QString::fromUtf8("Caf\xEF\xBF\xBD"));

    // A failing status reaches the caller as the client's error.
    try {
        await(M3uPlaylistLoader::load(server.url("/gone.m3u").toString()));
        ADD_FAILURE() << "no failure";
    } catch (const HttpError &e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::BadStatus);
        EXPECT_EQ(e.statusCode(), 404);
    }
}

TEST(M3uPlaylistLoader, NetworkSchemes) {
    for (const char *url : {"http://a", "https://a", "rtmp://a/b", "rtsp://a", "udp://@239.0.0.1:1234", "srt://a:1",
                            "HTTP://A", "mms://a"})
        EXPECT_TRUE(M3uPlaylistLoader::hasNetworkScheme(url)) << url;
    // Having "://" is not enough: "av", "edl" and "memory" are refused although they have it, and
    // so is an empty scheme. "http:/a" fails for its single slash.
    for (const char *url : {"/home/a.ts", "file:///etc/passwd", "a.ts", "av://lavfi:testsrc", "edl://x", "http:/a",
                            "memory://x", "", "://a", "javascript:alert(1)"})
        EXPECT_FALSE(M3uPlaylistLoader::hasNetworkScheme(url)) << url;
}
