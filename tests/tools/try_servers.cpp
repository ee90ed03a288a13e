// The loopback servers behind scripts/try: the fake panel with a generated
// catalogue and its guide, the fake TMDB with replies for a share of the
// titles, the artwork server and the media server whose files the panel's
// stream addresses lead to. All on 127.0.0.1 with ports chosen by the
// system. Prints the addresses, then "ready", and serves until it is stopped.
// The media server also serves an M3U playlist of the test media (a movie, a
// movie with subtitles, a channel and a channel that closes 20 s after it is
// first opened), for adding an M3U source by hand.
//
//   try_servers [--size small|medium|large] [--live N] [--movies N] [--series N]
//               [--guide-programmes N] [--guide-days N] [--media DIR] [--seed-home [--no-source] [--state FILE]]
//
// With --seed-home it also prepares the home folder of the environment it
// runs in (see try_home.h) before it prints "ready".

#include "features/sources/xtream_api.h"
#include "support/async.h"
#include "support/fake_tmdb.h"
#include "support/fake_xtream_panel.h"
#include "support/media_file_server.h"
#include "tools/try_artwork.h"
#include "tools/try_catalogue.h"
#include "tools/try_home.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace morvet;
using namespace morvet::trytool;
using morvet::test::TestRequest;
using morvet::test::TestResponse;

namespace {

// One source for the login: the panel's credentials, the account reply, the check in streamAnswer,
// the printed lines and the seeded home all take it from here. The '#' in the password would start
// a fragment in an unencoded URL, so addresses built from it have to percent-encode it.
const QString kUsername = QStringLiteral("tryuser");
const QString kPassword = QStringLiteral("Try#Pass1");
const QString kTmdbKey = QStringLiteral("7e1f0c2a9b3d4e5f60718293a4b5c6d7");

// Flushes after each line because stdout is buffered in blocks when it goes to a pipe. A reader
// waiting for "ready" would otherwise see nothing while the program sits in its event loop.
void say(const QString &line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const QString &message) {
    std::fputs(("try_servers: " + message + '\n').toUtf8().constData(), stderr);
    std::exit(2);
}

// `now` is in seconds since the epoch, and the account's dates are offsets from it: 365 * 86400 =
// 31536000 seconds ahead for the expiry, 400 days back for the creation. The account therefore
// never starts out expired, whenever the program is run.
QByteArray accountJson(quint16 port, qint64 now) {
    const QJsonObject user{
        {"username", kUsername},
        {"password", kPassword},
        {"message", "Welcome to the Morvet try panel"},
        {"auth", 1},
        {"status", "Active"},
        {"exp_date", QString::number(now + 365 * 86400)},
        {"is_trial", "0"},
        {"active_cons", "0"},
        {"created_at", QString::number(now - 400 * 86400)},
        {"max_connections", "2"},
        {"allowed_output_formats", QJsonArray{"m3u8", "ts", "rtmp"}},
    };
    const QJsonObject server{
        {"url", "127.0.0.1"},
        {"port", QString::number(port)},
        {"https_port", ""},
        {"server_protocol", "http"},
        {"rtmp_port", ""},
        {"timezone", "Europe/Istanbul"},
        {"timestamp_now", now},
        {"time_now", QDateTime::fromSecsSinceEpoch(now, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
    };
    return QJsonDocument(QJsonObject{{"user_info", user}, {"server_info", server}}).toJson(QJsonDocument::Compact);
}

// The panel's stream addresses, "/<kind>/<user>/<password>/<id>.<ext>",
// answered with a redirect to the media server (as panels send players on to
// their stream hosts): channels to the looping live feed, movies and episodes
// to a file by their container. Offline channels and unknown ids get 404.
TestResponse streamAnswer(const TestRequest &request, const Catalogue &catalogue, const test::MediaFileServer &media) {
    // The leading slash gives an empty first part, so "/movie/<user>/<password>/12.mp4" splits
    // into five: "", "movie", the user, the password and "12.mp4". An address with more or fewer
    // parts is refused with 401 before its id is looked at.
    const QStringList parts = request.path.split(QLatin1Char('/'));
    if (parts.size() != 5 || parts[2] != kUsername || parts[3] != kPassword)
        return TestResponse::text("Access denied\n", 401);
    const QString kind = parts[1];
    // Only the text before the first dot counts as the id. Text that is not a number becomes 0 and
    // is looked up like any other id.
    const int id = parts[4].section(QLatin1Char('.'), 0, 0).toInt();
    // "12.M3U8" gives "m3u8", and an address without a dot gives an empty extension. Only live
    // channels use it: anything but "m3u8" gets the transport stream, while movies and episodes go
    // by the catalogue's own mkv flag.
    const QString ext = parts[4].section(QLatin1Char('.'), 1).toLower();
    QString target;
    if (kind == u"live") {
        const TryChannel *channel = catalogue.channel(id);
        if (channel && !channel->offline)
            target = ext == u"m3u8" ? QStringLiteral("/hls/master.m3u8") : QStringLiteral("/live/channel.ts");
    } else if (kind == u"movie") {
        if (const TryMovie *movie = catalogue.movie(id))
            target = movie->mkv ? QStringLiteral("/tracks.mkv") : QStringLiteral("/movie.mp4");
    } else if (kind == u"series") {
        if (const auto episode = catalogue.episode(id))
            target = episode->mkv ? QStringLiteral("/tracks.mkv") : QStringLiteral("/clip.mp4");
    }
    // Every miss ends here with an empty target: an unknown kind, an id the catalogue does not
    // have, or a channel marked offline. A new kind needs its own branch above as well as a route
    // in main.
    if (target.isEmpty())
        return TestResponse::text("Stream not found\n", 404);
    return TestResponse::redirect(media.url(target).toString().toUtf8());
}

// "http://127.0.0.1:<port>/" of each server, as the state file keeps them.
QJsonObject readState(const QString &path) {
    // An empty path, a file that cannot be opened and text that is not a JSON object all give an
    // empty object, so a first run needs no special case.
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// QSaveFile writes to a temporary file and replaces the real one only in commit(), which also
// reports an earlier failed write. A run that fails here leaves the previous state file as it was,
// and ends the program.
void writeState(const QString &path, const QJsonObject &state) {
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write ") + path);
    file.write(QJsonDocument(state).toJson());
    if (!file.commit())
        fail(QStringLiteral("cannot write ") + path);
}

} // namespace

int main(int argc, char **argv) {
    // Has to come before QGuiApplication is constructed, since the platform plugin is chosen
    // there. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the artwork is drawn without a screen
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("try_servers"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback servers for trying Morvet by hand"));
    parser.addHelpOption();
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("small, medium or large"),
                                        QStringLiteral("size"), QStringLiteral("medium"));
    const QCommandLineOption liveOption(QStringLiteral("live"), QStringLiteral("Number of channels"), QStringLiteral("n"));
    const QCommandLineOption moviesOption(QStringLiteral("movies"), QStringLiteral("Number of movies"), QStringLiteral("n"));
    const QCommandLineOption seriesOption(QStringLiteral("series"), QStringLiteral("Number of series"), QStringLiteral("n"));
    const QCommandLineOption guideOption(QStringLiteral("guide-programmes"),
                                         QStringLiteral("At most this many guide programmes (0: every channel's)"),
                                         QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption guideDaysOption(QStringLiteral("guide-days"),
                                             QStringLiteral("Days of guide: yesterday, today and the days after it"),
                                             QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption mediaOption(QStringLiteral("media"), QStringLiteral("Folder of scripts/make-test-media"),
                                         QStringLiteral("dir"));
    const QCommandLineOption seedOption(QStringLiteral("seed-home"),
                                        QStringLiteral("Point the home folder's Morvet at these servers"));
    const QCommandLineOption noSourceOption(QStringLiteral("no-source"),
                                            QStringLiteral("With --seed-home: leave the panel to be added by hand"));
    const QCommandLineOption stateOption(QStringLiteral("state"),
                                         QStringLiteral("With --seed-home: file that keeps the servers' addresses between runs"),
                                         QStringLiteral("file"));
    parser.addOptions({sizeOption, liveOption, moviesOption, seriesOption, guideOption, guideDaysOption, mediaOption,
                       seedOption, noSourceOption, stateOption});
    // Handles --help and unknown options by itself and ends the program in those cases, so the
    // code below sees only arguments that could be parsed.
    parser.process(app);

    // The named size is the starting point and the three counts below replace single fields of it.
    // With "--size small --live 50" there are 50 channels, but still the 500 movies of the small
    // size.
    std::optional<CatalogueSize> size = catalogueSizeNamed(parser.value(sizeOption));
    if (!size)
        fail(QStringLiteral("unknown size \"%1\" (small, medium or large)").arg(parser.value(sizeOption)));
    // Leaves `into` untouched when the option is absent, so the named size shows through. Zero is
    // accepted; "12x", -1 and 1000001 end the program with a message naming the option.
    const auto count = [&](const QCommandLineOption &option, int &into) {
        if (!parser.isSet(option))
            return;
        bool ok = false;
        const int n = parser.value(option).toInt(&ok);
        if (!ok || n < 0 || n > 1'000'000)
            fail(QStringLiteral("--%1 needs a number from 0 to 1000000").arg(option.names().first()));
        into = n;
    };
    count(liveOption, size->live);
    count(moviesOption, size->movies);
    count(seriesOption, size->series);
    bool guideOk = false;
    // The option's default is "0", so the conversion also succeeds when it is not given. Zero is
    // not a count here but lifts the limit, which is why only negative numbers are refused.
    const int guideLimit = parser.value(guideOption).toInt(&guideOk);
    if (!guideOk || guideLimit < 0)
        fail(QStringLiteral("--guide-programmes needs a number of 0 or more"));
    // toInt sets guideOk afresh, so the result of the check above does not carry over. The lower
    // bound of 2 keeps both yesterday and today in the guide.
    const int guideDays = parser.value(guideDaysOption).toInt(&guideOk);
    if (!guideOk || guideDays < 2 || guideDays > 30)
        fail(QStringLiteral("--guide-days needs a number from 2 to 30"));
    // A relative --media is resolved against the working directory. Without the option the folder
    // comes from the build directory compiled into the program.
    const QString mediaDir = QDir(parser.isSet(mediaOption) ? parser.value(mediaOption)
                                                            : QStringLiteral(MORVET_BINARY_DIR "/test-media"))
                                 .absolutePath();
    // A missing file is a warning and not an error: the lists, the guide and the artwork do not
    // need the media, so the servers are still useful without it.
    for (const char *name : {"live.ts", "movie.mp4", "clip.mp4", "tracks.mkv"}) {
        if (!QFileInfo::exists(QDir(mediaDir).filePath(QString::fromLatin1(name))))
            std::fprintf(stderr, "try_servers: %s is missing in %s (run scripts/make-test-media); its streams answer 404\n",
                         name, qPrintable(mediaDir));
    }

    // One moment is used for the account, the catalogue and the first guide, so that they agree
    // even if building them takes a while.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Declared before the servers and so destroyed after them. The request handlers below hold
    // references to it, and moving it below the panel would let it go first.
    const Catalogue catalogue(*size, now);

    ArtworkServer artwork(catalogue);
    const QString images = artwork.baseUrl();

    test::MediaFileServer media(mediaDir);
    media.mapLiveLoop(QStringLiteral("/live/channel.ts"), QDir(mediaDir).filePath(QStringLiteral("live.ts")));
    // Plays the same file as the address above, under a second path, because the lifetime is set
    // by path. Setting it on the first one would cut off the ordinary channel too.
    media.mapLiveLoop(QStringLiteral("/live/closing.ts"), QDir(mediaDir).filePath(QStringLiteral("live.ts")));
    media.setLiveLoopLifetime(QStringLiteral("/live/closing.ts"), 20);
    // Deletes its folder when it is destroyed, so it has to stay in main's scope for as long as
    // the playlist is served, not in the block below.
    QTemporaryDir playlistDir;
    const QString playlist = playlistDir.filePath(QStringLiteral("playlist.m3u"));
    {
        // Makes the two lines of one playlist entry, such as "#EXTINF:-1 tvg-id="haber.tr"
        // group-title="Haber",TR: Haber 24 HD" followed by the address. The length -1 marks it as
        // unknown. All three values go into one arg() call, so a "%1" inside a name would not be
        // filled in by a later one.
        const auto entry = [&](const char *attributes, const QString &name, const QString &path) {
            return QStringLiteral("#EXTINF:-1 %1,%2\n%3\n")
                .arg(QString::fromUtf8(attributes), name, media.url(path).toString());
        };
        // The playlist is written at run time because its addresses contain the media server's
        // port, which is known only once that server exists.
        QSaveFile out(playlist);
        if (out.open(QIODevice::WriteOnly)) {
            const QString text =
                QStringLiteral("#EXTM3U\n") +
                entry(R"(tvg-id="" group-title="Filmler")",
                      QStringLiteral("Gece Yarısı Ekspresi: İstanbul'un Kayıp Hikâyeleri (2024)"),
                      QStringLiteral("/movie.mp4")) +
                entry(R"(tvg-id="" group-title="Filmler")", QStringLiteral("東京物語 (Tokyo Story, 1953)"),
                      QStringLiteral("/tracks.mkv")) +
                entry(R"(tvg-id="haber.tr" group-title="Haber")", QStringLiteral("TR: Haber 24 HD"),
                      QStringLiteral("/live/channel.ts")) +
                entry(R"(tvg-id="kapanan.tr" group-title="Haber")", QStringLiteral("TR: Kapanan Kanal"),
                      QStringLiteral("/live/closing.ts"));
            out.write(text.toUtf8());
            out.commit();
        }
    }
    media.mapPath(QStringLiteral("/playlist.m3u"), playlist);

    test::FakeXtreamPanel panel;
    panel.setCredentials(kUsername, kPassword);
    // The reply to a request that names no action. It contains the panel's own port, so it can be
    // made only after the panel has been constructed.
    panel.setBody(QString(), accountJson(panel.server().port(), now));
    panel.setBody(QStringLiteral("get_live_categories"), catalogue.categoriesJson(catalogue.liveCategories()));
    panel.setBody(QStringLiteral("get_vod_categories"), catalogue.categoriesJson(catalogue.vodCategories()));
    panel.setBody(QStringLiteral("get_series_categories"), catalogue.categoriesJson(catalogue.seriesCategories()));
    panel.setBody(QStringLiteral("get_live_streams"), catalogue.liveStreamsJson(images));
    panel.setBody(QStringLiteral("get_vod_streams"), catalogue.vodStreamsJson(images));
    panel.setBody(QStringLiteral("get_series"), catalogue.seriesJson(images));
    // Details are made for each request from the id asked for, not up front for the whole
    // catalogue. `images` is captured by copy, the catalogue by reference.
    panel.setVodInfoMaker([&catalogue, images](const QString &id) { return catalogue.vodInfoJson(id, images); });
    panel.setSeriesInfoMaker([&catalogue, images](const QString &id) { return catalogue.seriesInfoJson(id, images); });
    int programmes = 0;
    // Fills `programmes` with the count for the summary line. The later rebuild passes nullptr, as
    // that line is printed only once.
    panel.setGuide(catalogue.guideXml(images, now, &programmes, guideLimit, guideDays));
    // The guide covers yesterday, today and tomorrow: made again when the day turns.
    QTimer guideDay;
    // Whole days since the epoch, so the day turns at midnight UTC: 172799 / 86400 is 1 and 172800
    // / 86400 is 2.
    qint64 guideMadeOn = now / 86400;
    QObject::connect(&guideDay, &QTimer::timeout, [&] {
        const qint64 t = QDateTime::currentSecsSinceEpoch();
        // The timer ticks every ten minutes but the guide is rebuilt only when the day number has
        // changed, so a new day's guide comes about ten minutes late at most.
        if (t / 86400 == guideMadeOn)
            return;
        guideMadeOn = t / 86400;
        panel.setGuide(catalogue.guideXml(images, t, nullptr, guideLimit, guideDays));
    });
    guideDay.start(10 * 60 * 1000);
    // These prefixes have to match the kinds streamAnswer tells apart. The handler needs no copy
    // of `kind`, because streamAnswer reads it from the path again.
    for (const QString &kind : {QStringLiteral("/live/"), QStringLiteral("/movie/"), QStringLiteral("/series/")}) {
        panel.server().routePrefix(kind, [&catalogue, &media](const TestRequest &request) {
            return streamAnswer(request, catalogue, media);
        });
    }

    test::FakeTmdb tmdb(kTmdbKey);
    // Must run before the address is handed out: it gives the fake TMDB its replies and returns
    // how many titles got one.
    const int withTmdb = catalogue.recordTmdbReplies(tmdb);

    // The servers log every request; a long try would keep them all.
    QTimer forget;
    QObject::connect(&forget, &QTimer::timeout, [&] {
        panel.server().clearRequests();
        tmdb.clearRequests();
    });
    forget.start(60 * 1000);

    const QString panelUrl = panel.serverUrl();
    // Drops the closing slash, as callers add their own paths, such as "/player_api.php".
    const QString mediaUrl = media.url(QStringLiteral("/")).toString().chopped(1);
    say(QStringLiteral("Morvet try servers: %1 channels, %2 movies, %3 series (%4 titles with TMDB data), "
                       "%5 guide programmes")
            .arg(catalogue.channels().size())
            .arg(catalogue.movies().size())
            .arg(catalogue.series().size())
            .arg(withTmdb)
            .arg(programmes));
    // The test takes the text before the first space as the label and the trimmed rest as the
    // value. Labels must therefore contain no space, and renaming one breaks whoever looks it up.
    say(QStringLiteral("panel     ") + panelUrl);
    say(QStringLiteral("username  ") + kUsername);
    say(QStringLiteral("password  ") + kPassword);
    say(QStringLiteral("guide     ") + XtreamApi::guideUrl(panelUrl, kUsername, kPassword));
    say(QStringLiteral("tmdb      ") + tmdb.baseUrl());
    say(QStringLiteral("tmdb-key  ") + kTmdbKey);
    say(QStringLiteral("images    ") + images);
    say(QStringLiteral("media     ") + mediaUrl);
    say(QStringLiteral("m3u       ") + media.url(QStringLiteral("/playlist.m3u")).toString());

    if (parser.isSet(seedOption)) {
        const QString statePath = parser.value(stateOption);
        // Read before writeState replaces the file at the end of this block, otherwise the old
        // addresses would be lost.
        const QJsonObject previous = readState(statePath);
        // The closing slash marks the end of the port: without it, an address on port 4100 would
        // also be the beginning of one on port 41000.
        const QJsonObject current{{"panel", panelUrl + '/'}, {"images", images + '/'}, {"tmdb", tmdb.baseUrl() + '/'},
                                  {"media", mediaUrl + '/'}};
        TryHomeSettings settings;
        settings.panelUrl = panelUrl;
        settings.username = kUsername;
        settings.password = kPassword;
        settings.addSource = !parser.isSet(noSourceOption);
        settings.tmdbApiBase = tmdb.baseUrl();
        settings.tmdbImageBase = images;
        settings.tmdbApiKey = kTmdbKey;
        // Pairs each server's address from the last run with its address now, by key. If the panel
        // was on port 41000 and is now on 42000, the pair holds those two addresses; with no
        // earlier state the first half is empty.
        for (auto it = current.begin(); it != current.end(); ++it)
            settings.moved.append({previous.value(it.key()).toString(), it.value().toString()});
        try {
            // Waits for the seeding to finish, so "ready" cannot be printed over a half-prepared
            // home. An exception from it ends the program below.
            const TryHomeResult seeded = test::await(seedTryHome(settings));
            if (seeded.sourceId.isEmpty())
                say(QStringLiteral("source    none (add the panel by hand)"));
            else
                say(QStringLiteral("source    ") + seeded.sourceId + (seeded.added ? QStringLiteral(" (added)")
                                                                                   : QStringLiteral(" (moved to this panel)")));
        } catch (const std::exception &error) {
            fail(QStringLiteral("could not prepare the home folder: ") + QString::fromUtf8(error.what()));
        }
        // Reached only when the seeding succeeded. After a failure the file still holds the
        // earlier addresses, and the next run can pair from them again.
        writeState(statePath, current);
    }
    // Has to stay the last line printed: readers stop waiting at it and expect all the addresses
    // above to have arrived.
    say(QStringLiteral("ready"));
    return QGuiApplication::exec();
}
