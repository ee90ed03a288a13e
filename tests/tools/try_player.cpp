// Tries the player screen by hand: the screen as the program shows it, in a
// window of its own, playing the test media from a loopback media server,
// with the history store and settings of a scratch folder. A development
// tool, never installed.
//
//   try_player --media build/test-media --home /tmp/player-try [--play WHAT]
//              [--start SECONDS] [--size 1920x1080]
//              [--shots DIR --at 5,16,61 [--quit-after SECONDS]]
//
//   WHAT: movie (the default; two minutes, a long Turkish title), live (a
//   looping channel with a programme on air), episodes (three episodes of a
//   series, the second playing), subtitles (two audio tracks and English
//   subtitles), ended (a channel that closes 12 s after it is opened: two
//   reconnects, then its ended card), stalled (a movie whose server answers
//   and never sends data: the opening watchdog's retries and its failed card),
//   silent (the same with a server that takes the connection and never
//   answers at all).
//
// Keys, mouse and the window's full screen work as in the program; it runs
// until the window is closed or the process is ended. With --shots it saves
// the window as DIR/WHAT-<seconds>s.png at each of the --at times (seconds
// after the screen opened).
#include "core/config/app_paths.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"
#include "features/player/libmpv.h"
#include "features/player/live_guide.h"
#include "features/player/player_args.h"

#include "support/media_file_server.h"
#include "support/player_window.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace morvet;

namespace {

[[noreturn]] void fail(const QString &message) {
    std::fprintf(stderr, "try_player: %s\n", qPrintable(message));
    std::exit(2);
}

MediaItem item(const QString &streamId, const QString &name, const QString &url, MediaKind kind,
               const QString &category = {}) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("try");
    f.streamId = streamId;
    f.name = name;
    f.streamUrl = url;
    f.kind = kind;
    f.categoryName = category;
    f.epgChannelId = kind == MediaKind::Live ? QStringLiteral("haber.tr") : QString();
    return MediaItem(std::move(f));
}

// A guide with one programme on air on every channel, ending 40 minutes on.
class OneProgrammeGuide final : public LiveGuide {
public:
    std::optional<EpgProgram> nowPlaying(const QString &, const QString &channelId, qint64) const override {
        return EpgProgram(channelId, QStringLiteral("Akşam Haberleri — Gündem Özel: Seçim Sonuçları ve Yorumlar"),
                          {}, m_startMs, m_startMs + 60 * 60'000);
    }

private:
    qint64 m_startMs = QDateTime::currentMSecsSinceEpoch() - 20 * 60'000;
};

// Takes every connection and never says a word.
class SilentServer {
public:
    SilentServer() { m_server.listen(QHostAddress::LocalHost, 0); }
    QString url(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    QTcpServer m_server;
};

PlayerArgs argsFor(const QString &what, const test::MediaFileServer &media, const SilentServer &silent,
                   qint64 startMs) {
    const auto url = [&](const QString &path) { return media.url(path).toString(); };
    if (what == u"silent")
        return {item(QStringLiteral("4104"), QStringLiteral("Sessiz Sunucudaki Film"),
                     silent.url(QStringLiteral("/movie.mp4")), MediaKind::Movie),
                false, 0, std::nullopt};
    if (what == u"movie")
        return {item(QStringLiteral("4101"),
                     QStringLiteral("Gece Yarısı Ekspresi: İstanbul'un Kayıp Hikâyeleri — Yönetmen Kurgusu "
                                    "(Restore Edilmiş 4K Sürüm, Türkçe Dublaj ve Altyazı Seçenekleriyle)"),
                     url(QStringLiteral("/movie.mp4")), MediaKind::Movie, QStringLiteral("Dram")),
                false, startMs, std::nullopt};
    if (what == u"subtitles")
        return {item(QStringLiteral("4102"), QStringLiteral("東京物語 (Tokyo Story)"), url(QStringLiteral("/tracks.mkv")),
                     MediaKind::Movie),
                false, startMs, std::nullopt};
    if (what == u"live")
        return {item(QStringLiteral("701"), QStringLiteral("TR: Haber Türk HD ✦ 24 Saat Canlı Yayın"),
                     url(QStringLiteral("/live/channel.ts")), MediaKind::Live),
                true, 0, std::nullopt};
    if (what == u"ended")
        return {item(QStringLiteral("702"), QStringLiteral("TR: Kapanan Kanal"), url(QStringLiteral("/live/closing.ts")),
                     MediaKind::Live),
                true, 0, std::nullopt};
    if (what == u"stalled")
        return {item(QStringLiteral("4103"), QStringLiteral("Yanıt Vermeyen Film"), url(QStringLiteral("/stalled.mp4")),
                     MediaKind::Movie),
                false, 0, std::nullopt};
    if (what == u"episodes") {
        SeriesQueue queue;
        queue.seriesStreamId = QStringLiteral("9001");
        queue.sourceId = QStringLiteral("try");
        queue.seriesName = QStringLiteral("Kuruluş: Anatolian Chronicles");
        const QStringList titles{QStringLiteral("Başlangıç"), QStringLiteral("The Long Night at the Border Fortress"),
                                 QStringLiteral("Yeni Bir Şafak")};
        for (int i = 0; i < titles.size(); ++i) {
            SeriesEpisode e;
            e.id = QString::number(90011 + i);
            e.season = 2;
            e.episodeNumber = i + 1;
            e.title = titles[i];
            e.streamUrl = url(i == 1 ? QStringLiteral("/tracks.mkv") : QStringLiteral("/clip.mp4"));
            queue.episodes.append(e);
        }
        queue.index = 1;
        return {queue.itemFor(queue.current()), false, startMs, queue};
    }
    fail(QStringLiteral("unknown --play \"%1\"").arg(what));
}

} // namespace

int main(int argc, char **argv) {
    test::PlayerWindow::prepareProcess();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("try_player"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The player screen against loopback test media"));
    parser.addHelpOption();
    const QCommandLineOption mediaOption(QStringLiteral("media"), QStringLiteral("Folder of scripts/make-test-media"),
                                         QStringLiteral("dir"));
    const QCommandLineOption homeOption(QStringLiteral("home"), QStringLiteral("Scratch folder, kept between runs"),
                                        QStringLiteral("dir"));
    const QCommandLineOption playOption(QStringLiteral("play"),
                                        QStringLiteral("movie, live, episodes, subtitles, ended, stalled or silent"),
                                        QStringLiteral("what"), QStringLiteral("movie"));
    const QCommandLineOption startOption(QStringLiteral("start"), QStringLiteral("Start position in seconds"),
                                         QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Window size"), QStringLiteral("WxH"),
                                        QStringLiteral("1920x1080"));
    const QCommandLineOption shotsOption(QStringLiteral("shots"), QStringLiteral("Folder for the window's pictures"),
                                         QStringLiteral("dir"));
    const QCommandLineOption atOption(QStringLiteral("at"), QStringLiteral("Seconds after the opening to take them"),
                                      QStringLiteral("list"));
    const QCommandLineOption quitOption(QStringLiteral("quit-after"), QStringLiteral("End after this many seconds"),
                                        QStringLiteral("seconds"));
    parser.addOptions({mediaOption, homeOption, playOption, startOption, sizeOption, shotsOption, atOption, quitOption});
    parser.process(app);

    const QString mediaDir = parser.value(mediaOption);
    if (mediaDir.isEmpty() || !QDir(mediaDir).exists(QStringLiteral("movie.mp4")))
        fail(QStringLiteral("--media needs the folder of scripts/make-test-media"));
    const QString home = parser.value(homeOption);
    if (home.isEmpty())
        fail(QStringLiteral("--home needs a scratch folder"));
    const QStringList size = parser.value(sizeOption).split(QLatin1Char('x'));
    if (size.size() != 2 || size[0].toInt() < 320 || size[1].toInt() < 240)
        fail(QStringLiteral("--size needs WxH"));

    QDir().mkpath(home);
    AppPaths::setRootsForTesting(QDir(home).filePath(QStringLiteral("support")),
                                 QDir(home).filePath(QStringLiteral("documents")),
                                 QDir(home).filePath(QStringLiteral("cache")));
    AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
    AppScope::current().override<LiveGuide>(std::make_unique<OneProgrammeGuide>());
    startLibmpv();

    test::MediaFileServer media(QDir(mediaDir).absolutePath());
    media.mapLiveLoop(QStringLiteral("/live/channel.ts"), QDir(mediaDir).absoluteFilePath(QStringLiteral("live.ts")));
    media.mapPath(QStringLiteral("/stalled.mp4"), QDir(mediaDir).absoluteFilePath(QStringLiteral("movie.mp4")));
    media.mapLiveLoop(QStringLiteral("/live/closing.ts"), QDir(mediaDir).absoluteFilePath(QStringLiteral("live.ts")));
    media.setLiveLoopLifetime(QStringLiteral("/live/closing.ts"), 12);
    SilentServer silent;
    if (parser.value(playOption) == u"stalled")
        media.setFault(test::MediaFileServer::Fault::Stall, 0);
    std::printf("media     %s\n", qPrintable(media.url(QStringLiteral("/")).toString()));
    std::printf("home      %s\n", qPrintable(home));
    std::fflush(stdout);

    test::PlayerWindow window(QSize(size[0].toInt(), size[1].toInt()));
    if (!window.open(argsFor(parser.value(playOption), media, silent, parser.value(startOption).toLongLong() * 1000)))
        return 1;
    if (parser.isSet(shotsOption)) {
        const QString folder = parser.value(shotsOption);
        QDir().mkpath(folder);
        for (const QString &at : parser.value(atOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const double seconds = at.toDouble();
            QTimer::singleShot(int(seconds * 1000), &app, [&window, folder, at, what = parser.value(playOption)] {
                const QString file = QDir(folder).filePath(what + QLatin1Char('-') + at + QStringLiteral("s.png"));
                if (!window.window().grabWindow().save(file))
                    std::fprintf(stderr, "try_player: could not save %s\n", qPrintable(file));
            });
        }
    }
    if (parser.isSet(quitOption))
        QTimer::singleShot(int(parser.value(quitOption).toDouble() * 1000), &app, &QCoreApplication::quit);
    QObject::connect(&window.window(), &QWindow::visibleChanged, &app, [&app](bool visible) {
        if (!visible)
            app.quit();
    });
    return app.exec();
}
