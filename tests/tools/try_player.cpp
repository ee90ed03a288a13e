// Tries the player screen by hand: the screen as the program shows it, in a
// window of its own, playing the test media from a loopback media server,
// with the history store and settings of a scratch folder. A development
// tool, never installed.
//
//   try_player --media build/test-media --home /tmp/player-try [--play WHAT]
//              [--start SECONDS] [--size 1920x1080]
//
//              [--download-rate KB_PER_SECOND]
//
//   WHAT: movie (the default; two minutes, a long Turkish title, a poster and
//   a backdrop), live (a
//   looping channel with a programme on air), episodes (three episodes of a
//   series, the second playing), subtitles (two audio tracks and English
//   subtitles), hls (a movie as an HLS playlist, which cannot be downloaded),
//   ended (a channel whose stream is gone), stalled (a movie that
//   never answers: the opening watchdog's retries and its failed card).
//
// Keys, mouse and the window's full screen work as in the program; it runs
// until the window is closed or the process is ended. Downloads go to
// "<home>/documents/morvet/downloads", screenshots to ".../screenshots";
// --download-rate slows the media server's bodies down (default 1500 KB/s)
// so that a download can be watched and cancelled.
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
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

using namespace morvet;

namespace {

[[noreturn]] void fail(const QString &message) {
    std::fprintf(stderr, "try_player: %s\n", qPrintable(message));
    std::exit(2);
}

MediaItem item(const QString &streamId, const QString &name, const QString &url, MediaKind kind,
               const QString &category = {}, const QString &poster = {}, const QString &backdrop = {}) {
    MediaItem::Fields f;
    f.logoUrl = poster;
    f.backdropUrl = backdrop;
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

// A poster or a backdrop: a gradient with the title, as JPEG.
QString drawArtwork(const QString &path, QSize size, const QString &title) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, QColor(0x1B, 0x4D, 0x6B));
    ground.setColorAt(0.55, QColor(0x6B, 0x2A, 0x4E));
    ground.setColorAt(1, QColor(0xE0, 0x8A, 0x2E));
    painter.fillRect(image.rect(), ground);
    painter.setPen(QColor(255, 255, 255, 40));
    for (int x = -size.height(); x < size.width(); x += 36)
        painter.drawLine(x, size.height(), x + size.height(), 0);
    QFont font = painter.font();
    font.setPixelSize(size.width() / 9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect().adjusted(size.width() / 12, 0, -size.width() / 12, -size.height() / 10),
                     Qt::AlignBottom | Qt::AlignLeft | Qt::TextWordWrap, title);
    painter.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path, "JPEG", 88);
    return path;
}

PlayerArgs argsFor(const QString &what, const test::MediaFileServer &media, qint64 startMs) {
    const auto url = [&](const QString &path) { return media.url(path).toString(); };
    if (what == u"movie")
        return {item(QStringLiteral("4101"),
                     QStringLiteral("Gece Yarısı Ekspresi: İstanbul'un Kayıp Hikâyeleri — Yönetmen Kurgusu "
                                    "(Restore Edilmiş 4K Sürüm, Türkçe Dublaj ve Altyazı Seçenekleriyle)"),
                     url(QStringLiteral("/movie.mp4")), MediaKind::Movie, QStringLiteral("Dram"),
                     url(QStringLiteral("/art/poster.jpg")), url(QStringLiteral("/art/backdrop.jpg"))),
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
        return {item(QStringLiteral("702"), QStringLiteral("TR: Kapanan Kanal"), url(QStringLiteral("/live/gone.ts")),
                     MediaKind::Live),
                true, 0, std::nullopt};
    if (what == u"hls")
        return {item(QStringLiteral("4104"), QStringLiteral("Boğaziçi Belgeseli (HLS)"),
                     url(QStringLiteral("/hls/master.m3u8")), MediaKind::Movie, QStringLiteral("Belgesel"),
                     url(QStringLiteral("/art/poster.jpg")), url(QStringLiteral("/art/backdrop.jpg"))),
                false, startMs, std::nullopt};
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
                                        QStringLiteral("movie, live, episodes, subtitles, hls, ended or stalled"),
                                        QStringLiteral("what"), QStringLiteral("movie"));
    const QCommandLineOption startOption(QStringLiteral("start"), QStringLiteral("Start position in seconds"),
                                         QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Window size"), QStringLiteral("WxH"),
                                        QStringLiteral("1920x1080"));
    const QCommandLineOption rateOption(QStringLiteral("download-rate"),
                                        QStringLiteral("The media server's pace in KB/s (0: at once)"),
                                        QStringLiteral("kb"), QStringLiteral("1500"));
    parser.addOptions({mediaOption, homeOption, playOption, startOption, sizeOption, rateOption});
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
    if (parser.value(playOption) == u"stalled")
        media.setFault(test::MediaFileServer::Fault::Stall, 0);
    const QString title = QStringLiteral("Gece Yarısı Ekspresi");
    media.mapPath(QStringLiteral("/art/poster.jpg"),
                  drawArtwork(QDir(home).filePath(QStringLiteral("art/poster.jpg")), QSize(400, 600), title));
    media.mapPath(QStringLiteral("/art/backdrop.jpg"),
                  drawArtwork(QDir(home).filePath(QStringLiteral("art/backdrop.jpg")), QSize(1280, 720), title));
    media.setRateLimit(parser.value(rateOption).toLongLong() * 1024);
    std::printf("media     %s\n", qPrintable(media.url(QStringLiteral("/")).toString()));
    std::printf("home      %s\n", qPrintable(home));
    std::fflush(stdout);

    test::PlayerWindow window(QSize(size[0].toInt(), size[1].toInt()));
    if (!window.open(argsFor(parser.value(playOption), media, parser.value(startOption).toLongLong() * 1000)))
        return 1;
    QObject::connect(&window.window(), &QWindow::visibleChanged, &app, [&app](bool visible) {
        if (!visible)
            app.quit();
    });
    return app.exec();
}
