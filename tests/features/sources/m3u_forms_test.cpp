// Playlists as real generators write them: a header value broken over a
// line, attributes after the title comma, the plain form of bare addresses,
// addresses with a query, and files that hold no playlist at all.
#include "features/sources/m3u_parser.h"
#include "features/sources/m3u_playlist_loader.h"

#include "support/async.h"
#include "support/files.h"
#include "support/test_http_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;

namespace {

struct Want {
    QString title, url, tvgId, tvgName, groupTitle;
};

void expectEntries(const QString &text, const QList<Want> &want) {
    for (const M3uParseResult &got : {M3uParser::parse(text), M3uParser::parseUtf8(text.toUtf8())}) {
        ASSERT_EQ(got.entries.size(), want.size()) << text.toStdString();
        for (qsizetype i = 0; i < want.size(); ++i) {
            const M3uEntry &e = got.entries[i];
            EXPECT_EQ(e.title, want[i].title) << text.toStdString();
            EXPECT_EQ(e.url, want[i].url) << text.toStdString();
            EXPECT_EQ(e.tvgId, want[i].tvgId) << text.toStdString();
            EXPECT_EQ(e.tvgId.isNull(), want[i].tvgId.isNull()) << text.toStdString();
            EXPECT_EQ(e.tvgName, want[i].tvgName) << text.toStdString();
            EXPECT_EQ(e.groupTitle, want[i].groupTitle) << text.toStdString();
        }
    }
}

std::string failureOf(const QString &urlOrPath) {
    try {
        await(M3uPlaylistLoader::load(urlOrPath));
    } catch (const PlaylistError &e) {
        return e.reason() == PlaylistError::Reason::NotAPlaylist ? "not a playlist" : e.message().toStdString();
    } catch (const AppError &e) {
        return e.message().toStdString();
    }
    return "loaded";
}

} // namespace

TEST(M3uForms, AHeaderValueBrokenOverALineKeepsTheFirstEntry) {
    // What a generator wrote when its template failed.
    expectEntries("#EXTM3U x-tvg-url=\"{\",\".join(...).replace(\"\n\",\"\")}\"#EXTINF:-1 tvg-name=\"Al Jazeera "
                  "English\",Al Jazeera\nhttp://s/aj\n#EXTINF:-1,Second\nhttp://s/2\n",
                  {{"Al Jazeera", "http://s/aj", {}, "Al Jazeera English", {}}, {"Second", "http://s/2", {}, {}, {}}});
    // Over more than one line, and with a carriage return.
    expectEntries("#EXTM3U url-tvg=\"a\r\nb\r\nc\"#EXTINF:-1 tvg-id=\"x\",X\r\nhttp://s/x\r\n",
                  {{"X", "http://s/x", "x", {}, {}}});
    // Once the playlist has begun, a stray "#EXTINF" inside a line is text.
    expectEntries("#EXTM3U\n#EXTINF:-1,A\nhttp://s/a\nnoise #EXTINF:-1,B\nhttp://s/b\n", {{"A", "http://s/a", {}, {}, {}}});
}

TEST(M3uForms, AttributesAfterTheTitleComma) {
    const struct {
        QString line;
        Want entry;
    } cases[] = {
        {"#EXTINF:-1, group-title=\"CNTV\", CCTV-1", {"CCTV-1", "http://s", {}, {}, "CNTV"}},
        {"#EXTINF:-1,tvg-id=\"c2\" tvg-name=\"CCTV 2\" group-title=\"CNTV\" CCTV-2", {"CCTV-2", "http://s", "c2", "CCTV 2", "CNTV"}},
        // A pair after the comma comes later than the head's: it wins.
        {"#EXTINF:-1 group-title=\"Old\",group-title=\"New\",T", {"T", "http://s", {}, {}, "New"}},
        {"#EXTINF:-1 tvg-name=\"N\", group-title=\"G\"", {"", "http://s", {}, "N", "G"}},
        // Only pairs at the start are attributes; the rest reads as before.
        {"#EXTINF:-1,News group-title=\"G\"", {"News group-title=\"G\"", "http://s", {}, {}, {}}},
        {"#EXTINF:-1,a=b, c", {"a=b, c", "http://s", {}, {}, {}}},
        {"#EXTINF:-1,\"Quoted\" title", {"\"Quoted\" title", "http://s", {}, {}, {}}},
        {"#EXTINF:-1 tvg-id=\"q\",Say \"hi, there\"", {"Say \"hi, there\"", "http://s", "q", {}, {}}},
    };
    for (const auto &c : cases)
        expectEntries(c.line + "\nhttp://s\n", {c.entry});
}

TEST(M3uForms, APlainListOfAddresses) {
    // With a header or without, other "#" lines ignored; each address is an
    // entry named after the last part of its path.
    const QString text = "#EXTM3U\n#PLAYLIST:Mine\nhttp://h/live/One%20News.ts?token=1\n\n"
                         "  rtmp://h/app/two  \n#EXTVLCOPT:network-caching=1000\nhttp://h/\nudp://@239.0.0.1:1234\n";
    expectEntries(text, {{"One News.ts", "http://h/live/One%20News.ts?token=1", {}, {}, {}},
                         {"two", "rtmp://h/app/two", {}, {}, {}},
                         {"h", "http://h/", {}, {}, {}},
                         {"239.0.0.1", "udp://@239.0.0.1:1234", {}, {}, {}}});
    expectEntries("http://h/a.m3u8\r\nhttp://h/b.m3u8\r\n", {{"a.m3u8", "http://h/a.m3u8", {}, {}, {}},
                                                             {"b.m3u8", "http://h/b.m3u8", {}, {}, {}}});
    const QList<MediaItem> items = M3uParser::toMediaItems("src", M3uParser::parse(u"http://h/film.mkv\nhttp://h/1.ts\n"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name(), "film.mkv");
    EXPECT_EQ(items[0].kind(), MediaKind::Movie);
    EXPECT_EQ(items[1].id(), "src|http://h/1.ts");
    // Lines that are no address are no entries; an extended playlist keeps
    // its own rule (an address without "#EXTINF" gives nothing).
    expectEntries("just some words\nhttp://h/x y\n", {});
    expectEntries("http://h/lonely\n#EXTINF:-1,A\nhttp://h/a\n", {{"A", "http://h/a", {}, {}, {}}});
}

TEST(M3uForms, TheKindTestReadsThePathOnly) {
    const struct {
        QString url;
        MediaKind kind;
    } cases[] = {
        {"https://host/film.mp4?token=abc", MediaKind::Movie},
        {"https://host/film.MKV#t=10", MediaKind::Movie},
        {"http://host/live/1.ts?next=/movie/2", MediaKind::Live},
        {"http://host/play?file=/series/1.ts", MediaKind::Live},
        {"http://host/series/1?x=.mp4", MediaKind::Series},
        {"http://host/movie/1.ts?a=b", MediaKind::Movie},
        {"http://host/live/1.ts", MediaKind::Live},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M3uParser::kindOf(c.url), c.kind) << c.url.toStdString();
}

TEST(M3uForms, AFileOrReplyWithoutAPlaylistFailsTheLoad) {
    QTemporaryDir dir;
    auto write = [&dir](const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        test::writeFile(path, bytes);
        return path;
    };
    EXPECT_EQ(failureOf(write("notes.txt", "Shopping list\nmilk\nbread\n")), "not a playlist");
    EXPECT_EQ(failureOf(write("empty.m3u", "")), "not a playlist");
    // A header alone is an empty playlist; a plain list is a playlist.
    EXPECT_EQ(failureOf(write("header.m3u", "#EXTM3U\n")), "loaded");
    EXPECT_EQ(failureOf(write("plain.m3u", "http://h/a.ts\n")), "loaded");

    morvet::test::TestHttpServer server;
    server.route("/page", morvet::test::TestResponse::withType(
                              "text/html", "<!DOCTYPE html>\n<html><body>\n<p>Welcome</p>\n</body></html>\n"));
    server.route("/list", morvet::test::TestResponse::text("#EXTM3U\n#EXTINF:-1,A\nhttp://h/a\n"));
    EXPECT_EQ(failureOf(server.url("/page").toString()), "not a playlist");
    EXPECT_EQ(failureOf(server.url("/list").toString()), "loaded");
}
