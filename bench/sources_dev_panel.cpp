// A development server for trying the source screens by hand: the tests' fake
// Xtream panel on 127.0.0.1 (port chosen by the system) with a generated
// catalogue of some thousand channels, movies and series, long and non-Latin
// names and items without artwork, and a second, slow one (every list takes
// four seconds); beside it "/list.m3u" (a playlist),
// "/missing.m3u" (404), "/html" (a web page where a panel should be) and a
// local playlist file. It prints what to type into the add page and serves
// until it is stopped.
//
//   build/bin/sources_dev_panel [items per kind, default 3000]
#include "support/fake_xtream_panel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

using morvet::test::FakeXtreamPanel;
using morvet::test::TestResponse;

namespace {

// Eight names that vary in script, length and direction of writing: the Arabic one runs from right
// to left, and the German one is long enough to test wrapping or cutting off.
const QStringList kNames = {
    QStringLiteral("TR: Haber Kanalı"),
    QStringLiteral("Das große Abenteuer einer sehr langen Reise durch die Berge und Täler des Nordens"),
    QStringLiteral("الجزيرة الوثائقية"),
    QStringLiteral("日本のアニメ劇場"),
    QStringLiteral("Москва 24"),
    QStringLiteral("Ελληνική Τηλεόραση"),
    QStringLiteral("Cinéma d’auteur"),
    QStringLiteral("Sports HD"),
};

// The names repeat after eight items and the number keeps them distinct: index 9 takes the second
// name and ends in "10". The index must not be negative.
QString nameOf(int i) { return kNames[i % kNames.size()] + QStringLiteral(" ") + QString::number(i + 1); }

// The ids run from 1 to 24, the same range that items() assigns. The three kinds share these ids
// and differ only in the prefix of the name.
QJsonArray categories(const QString &prefix) {
    QJsonArray list;
    for (int c = 1; c <= 24; ++c)
        list.append(QJsonObject{{"category_id", QString::number(c)}, {"category_name", prefix + QString::number(c)}});
    return list;
}

// The caller picks the id key and the first id. The bases 1, 100000 and 200000 keep the kinds
// apart as long as the count stays below 100,000. Categories go round in turn: item 23 lands in
// category 24 and item 24 in category 1 again.
QJsonArray items(int count, const char *idKey, int base, bool series) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        QJsonObject o{{idKey, base + i}, {"name", nameOf(i)}, {"category_id", QString::number(i % 24 + 1)}};
        // For items 0, 3, 6 and so on the key is left out entirely, not sent as an empty text. The
        // addresses of the others point to port 1 on loopback, which this program does not serve.
        if (i % 3 != 0) // every third item has no artwork
            o.insert(series ? "cover" : "stream_icon", QStringLiteral("http://127.0.0.1:1/art/%1.jpg").arg(i));
        if (!series)
            o.insert("container_extension", "mp4");
        list.append(o);
    }
    return list;
}

// Each entry takes two lines, the #EXTINF line with its attributes and the name after the comma,
// then the address. The groups go round through 0 to 11, and the names are written as UTF-8.
QByteArray playlist(int count) {
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < count; ++i) {
        text += "#EXTINF:-1 tvg-id=\"ch" + QByteArray::number(i) + "\" group-title=\"Group " +
                QByteArray::number(i % 12) + "\"," + nameOf(i).toUtf8() + "\n";
        text += "http://127.0.0.1:1/stream/" + QByteArray::number(i) + ".ts\n";
    }
    return text;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // An argument that is not a number reads as 0 and is raised to 1, so there is at least one
    // channel and one movie.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 3000;

    FakeXtreamPanel panel;
    panel.setList(QStringLiteral("get_live_categories"), categories(QStringLiteral("Live ")));
    panel.setList(QStringLiteral("get_vod_categories"), categories(QStringLiteral("Films ")));
    panel.setList(QStringLiteral("get_series_categories"), categories(QStringLiteral("Series ")));
    panel.setList(QStringLiteral("get_live_streams"), items(count, "stream_id", 1, false));
    panel.setList(QStringLiteral("get_vod_streams"), items(count, "stream_id", 100000, false));
    // There are a third as many series as movies, 1,000 at the default. The integer division gives
    // none when the count is below three.
    panel.setList(QStringLiteral("get_series"), items(count / 3, "series_id", 200000, true));

    FakeXtreamPanel slow;
    slow.setList(QStringLiteral("get_live_streams"), items(count, "stream_id", 1, false));
    slow.setSlowDelayMs(4000);
    // The delay takes effect only for actions that carry the Slow fault, so it is set for each of
    // the three lists by name.
    for (const char *action : {"get_live_streams", "get_vod_streams", "get_series"})
        slow.setFault(FakeXtreamPanel::Fault::Slow, QString::fromLatin1(action));

    // The main panel's account runs for another 23 days.
    const qint64 expiry = QDateTime::currentSecsSinceEpoch() + 23 * 86400 + 3600;
    // The extra hour in the expiry keeps the remaining time at 23 whole days during the first hour
    // of running; without it the count would drop to 22 a moment after the start. The date is sent
    // as a string, while "auth" is a number.
    panel.setBody(QString(), QJsonDocument(QJsonObject{
                                               {"user_info", QJsonObject{{"username", "alice"},
                                                                         {"auth", 1},
                                                                         {"status", "Active"},
                                                                         {"exp_date", QString::number(expiry)},
                                                                         {"is_trial", "0"},
                                                                         {"active_cons", "0"},
                                                                         {"max_connections", "3"},
                                                                         {"allowed_output_formats",
                                                                          QJsonArray{"m3u8", "ts", "rtmp"}}}},
                                               {"server_info", QJsonObject{{"url", "panel.example.net"},
                                                                           {"timezone", "Europe/Istanbul"}}}})
                                     .toJson(QJsonDocument::Compact));

    // The same bytes are served at /list.m3u and written to the local file, so both ways of adding
    // the playlist should lead to the same entries.
    const QByteArray m3u = playlist(count);
    panel.server().route(QStringLiteral("/list.m3u"), TestResponse::text(m3u));
    // The prefix route answers paths below /html as well, so a request for a panel's API under
    // that address also gets the web page.
    panel.server().routePrefix(QStringLiteral("/html"), [](const morvet::test::TestRequest &) {
        return TestResponse::html("<!doctype html><html><body><h1>Welcome</h1></body></html>");
    });

    // The name is fixed, so a new run overwrites the file of the last one. It is not removed at
    // the end.
    const QString file = QDir::temp().filePath(QStringLiteral("morvet-dev-playlist.m3u"));
    QFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(m3u);
    out.close();

    const QString base = panel.serverUrl();
    std::printf("Xtream panel:    %s  user %s  password %s\n", qPrintable(base), qPrintable(panel.username()),
                qPrintable(panel.password()));
    std::printf("Slow panel:      %s  same user\n", qPrintable(slow.serverUrl()));
    std::printf("HTML, no panel:  %s/html\n", qPrintable(base));
    std::printf("M3U address:     %s/list.m3u\n", qPrintable(base));
    std::printf("M3U, 404:        %s/missing.m3u\n", qPrintable(base));
    std::printf("M3U file:        %s\n", qPrintable(file));
    // The event loop below does not return while the program serves. When the output goes to a
    // pipe or a file, the addresses would stay in the buffer without this flush.
    std::fflush(stdout);
    return app.exec();
}
