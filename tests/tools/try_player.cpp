// Tries the player screen by hand: the screen as the program shows it, in a
// window of its own, playing the test media from a loopback media server,
// with the history store and settings of a scratch folder. A development
// tool, never installed.
//
//   try_player --media build/test-media --home /tmp/player-try [--play WHAT]
//              [--start SECONDS] [--size 1920x1080] [--library [--pick N]]
//              [--open info|picker|settings [--tab N] --open-after SECONDS]
//              [--language CODE]
//              [--close-up-next-after SECONDS]
//              [--shot FILE.png --shot-after SECONDS]
//              [--shots DIR --at 5,16,61 [--quit-after SECONDS]]
//
//              [--download-rate KB_PER_SECOND]
//
//   WHAT: movie (the default; two minutes, a long Turkish title, a poster and
//   a backdrop), live (a
//   looping channel with a programme on air), episodes (three episodes of a
//   series, the second playing), subtitles (two audio tracks and English
//   subtitles), hls (a movie as an HLS playlist, which cannot be downloaded),
//   ended (a channel that closes 12 s after it is opened: two reconnects,
//   then its ended card), stalled (a movie whose server answers and never
//   sends data: the opening watchdog's retries and its failed card), silent
//   (the same with a server that takes the connection and never answers),
//   live-403, live-404, live-500, movie-403, movie-404, movie-500 (a channel
//   or a movie whose server refuses it, no longer has it or fails: the card
//   that names the reason, at once or after the reconnects and retries),
//   noseek (the movie from a server that ignores range requests: a seek
//   beyond what is cached is refused with a notice).
//
//   --library plays from a generated library instead: a fake panel with the
//   catalogue of scripts/try (its details, its guide and its artwork) and a
//   fake TMDB with replies for a share of its titles, on 127.0.0.1. Then
//   movie is a movie TMDB knows (related titles when it ends), episodes a
//   series of several seasons from the panel (every episode the two-minute
//   movie; --start near its end brings the up-next card and the countdown),
//   live a channel with a guide; --pick N takes the N-th of them.
//
//   --open opens the information panel, the episode picker or the settings
//   panel (on its N-th tab, from 0) after a while, --language shows the
//   screen in that interface language (tr, de, ar...),
//   --close-up-next-after closes the up-next card (the pill shows then in an
//   episode's last seconds), --shot saves a picture of the window.
//
// Keys, mouse and the window's full screen work as in the program; it runs
// until the window is closed or the process is ended. Downloads go to
// "<home>/documents/morvet/downloads", screenshots to ".../screenshots";
// --download-rate slows the media server's bodies down (default 1500 KB/s)
// so that a download can be watched and cancelled.
// With --shots it saves the window as DIR/WHAT-<seconds>s.png at each of the
// --at times (seconds after the screen opened).
#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/platform/secret_store.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"
#include "features/player/engine/libmpv.h"
#include "features/player/panels/episode_picker_model.h"
#include "features/player/panels/player_settings_model.h"
#include "features/player/panels/up_next_model.h"
#include "features/player/player_args.h"
#include "features/player/screen/live_guide.h"
#include "features/player/screen/player_view_model.h"
#include "features/recommendations/recommendation_providers.h"
#include "features/sources/source_providers.h"

#include "support/async.h"
#include "support/fake_tmdb.h"
#include "support/fake_xtream_panel.h"
#include "support/files.h"
#include "support/media_file_server.h"
#include "support/player_window.h"
#include "tools/try_artwork.h"
#include "tools/try_catalogue.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>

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

    QList<EpgProgram> rangeFor(const QString &, const QString &channelId, qint64, qint64) const override {
        QList<EpgProgram> day{*nowPlaying({}, channelId, 0)};
        const QStringList titles{QStringLiteral("Spor Gündemi"), QStringLiteral("Dünya Ekonomisi: Haftanın Özeti"),
                                 QStringLiteral("Belgesel Kuşağı")};
        for (int i = 0; i < titles.size(); ++i) {
            const qint64 start = m_startMs + (60 + 45 * i) * 60'000LL;
            day.append(EpgProgram(channelId, titles[i], i == 1 ? QStringLiteral("Piyasalar, borsalar ve döviz.") : QString(),
                                  start, start + 45 * 60'000LL));
        }
        return day;
    }
    bool loading() const override { return false; }

private:
    qint64 m_startMs = QDateTime::currentMSecsSinceEpoch() - 20 * 60'000;
};

// A library to play from: the generated catalogue behind a fake panel whose
// stream addresses lead to the media server, its artwork, and a fake TMDB,
// added to the scratch home as the source "try".
class TryLibrary {
public:
    explicit TryLibrary(const test::MediaFileServer &media)
        : m_catalogue(trytool::CatalogueSize{80, 800, 60}, QDateTime::currentSecsSinceEpoch()), m_artwork(m_catalogue),
          m_tmdb(QStringLiteral("try-player-tmdb-key")) {
        const QString images = m_artwork.baseUrl();
        m_panel.setBody(QStringLiteral("get_live_categories"), m_catalogue.categoriesJson(m_catalogue.liveCategories()));
        m_panel.setBody(QStringLiteral("get_vod_categories"), m_catalogue.categoriesJson(m_catalogue.vodCategories()));
        m_panel.setBody(QStringLiteral("get_series_categories"),
                        m_catalogue.categoriesJson(m_catalogue.seriesCategories()));
        m_panel.setBody(QStringLiteral("get_live_streams"), m_catalogue.liveStreamsJson(images));
        m_panel.setBody(QStringLiteral("get_vod_streams"), m_catalogue.vodStreamsJson(images));
        m_panel.setBody(QStringLiteral("get_series"), m_catalogue.seriesJson(images));
        m_panel.setVodInfoMaker([this, images](const QString &id) { return m_catalogue.vodInfoJson(id, images); });
        m_panel.setSeriesInfoMaker([this, images](const QString &id) { return m_catalogue.seriesInfoJson(id, images); });
        m_panel.setGuide(m_catalogue.guideXml(images, QDateTime::currentSecsSinceEpoch()));
        const auto answer = [&media](const QString &target) {
            return [&media, target](const test::TestRequest &) {
                return test::TestResponse::redirect(media.url(target).toString().toUtf8());
            };
        };
        m_panel.server().routePrefix(QStringLiteral("/live/"), answer(QStringLiteral("/live/channel.ts")));
        m_panel.server().routePrefix(QStringLiteral("/movie/"), answer(QStringLiteral("/movie.mp4")));
        m_panel.server().routePrefix(QStringLiteral("/series/"), answer(QStringLiteral("/movie.mp4")));
        m_catalogue.recordTmdbReplies(m_tmdb);

        const QJsonObject settings{{"tmdb_api_base", m_tmdb.baseUrl()}, {"tmdb_image_base", images}};
        test::writeFile(AppPaths::userSettingsFile(), QJsonDocument(settings).toJson());
        test::await(secretStore().write(QStringLiteral("tmdb_api_key"), m_tmdb.apiKey()));
        test::await(sourcesProvider().addSource(std::make_shared<XtreamSource>(m_panel.source(kSource))));
    }

    PlayerArgs argsFor(const QString &what, qint64 startMs, int pick) {
        if (what == u"movie") {
            for (const trytool::TryMovie &m : m_catalogue.movies()) {
                if (m.tmdbId != 0 && pick-- == 0) {
                    if (const std::optional<MediaItem> item = catalogued(m.id, MediaKind::Movie))
                        return {*item, false, startMs, std::nullopt};
                }
            }
        } else if (what == u"live") {
            for (const trytool::TryChannel &c : m_catalogue.channels()) {
                if (!c.epgId.isEmpty() && !c.offline && pick-- == 0) {
                    if (const std::optional<MediaItem> item = catalogued(c.id, MediaKind::Live))
                        return {*item, true, 0, std::nullopt};
                }
            }
        } else if (what == u"episodes") {
            for (const trytool::TrySeries &s : m_catalogue.series()) {
                if (s.tmdbId == 0 || s.episodesPerSeason.size() < 2 || pick-- != 0)
                    continue;
                const std::optional<MediaItem> item = catalogued(s.id, MediaKind::Series);
                const IptvSourcePtr source = test::await(sourceRepository().listSources()).value(0);
                if (!item || !source)
                    continue;
                const std::optional<SeriesDetail> detail = test::await(sourceRepository().seriesDetail(source, *item));
                if (!detail || detail->episodes.size() < 3)
                    continue;
                SeriesQueue queue;
                queue.seriesStreamId = item->streamId();
                queue.sourceId = item->sourceId();
                queue.seriesName = item->name();
                queue.seriesCover = detail->detail.coverUrl.isEmpty() ? item->logoUrl() : detail->detail.coverUrl;
                for (const SeriesDetail::Season &season : detail->bySeason())
                    queue.episodes.append(season.second);
                queue.index = 1;
                return {queue.itemFor(queue.current()), false, startMs, queue};
            }
        }
        fail(QStringLiteral("the library has nothing for --play \"%1\"").arg(what));
    }

private:
    static inline const QString kSource = QStringLiteral("try");

    std::optional<MediaItem> catalogued(int id, MediaKind kind) {
        return test::await(sourceRepository().cachedItem(MediaItem::makeId(kSource, QString::number(id), kind)));
    }

    trytool::Catalogue m_catalogue;
    trytool::ArtworkServer m_artwork;
    test::FakeXtreamPanel m_panel;
    test::FakeTmdb m_tmdb;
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

// The path of a --play live-403 ... movie-500 stream, which answers its status.
QString refusedPath(const QString &what) {
    return what.startsWith(u"live") ? QStringLiteral("/live/john/s3cret/%1.ts").arg(what.right(3))
                                    : QStringLiteral("/movie/john/s3cret/%1.mp4").arg(what.right(3));
}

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
        return {item(QStringLiteral("702"), QStringLiteral("TR: Kapanan Kanal"), url(QStringLiteral("/live/closing.ts")),
                     MediaKind::Live),
                true, 0, std::nullopt};
    if (what == u"hls")
        return {item(QStringLiteral("4104"), QStringLiteral("Boğaziçi Belgeseli (HLS)"),
                     url(QStringLiteral("/hls/master.m3u8")), MediaKind::Movie, QStringLiteral("Belgesel"),
                     url(QStringLiteral("/art/poster.jpg")), url(QStringLiteral("/art/backdrop.jpg"))),
                false, startMs, std::nullopt};
    for (const char *kind : {"live", "movie"}) {
        for (const char *status : {"403", "404", "500"}) {
            if (what != QLatin1String(kind) + QLatin1Char('-') + QLatin1String(status))
                continue;
            const bool isLive = QLatin1String(kind) == QLatin1String("live");
            return {item(QStringLiteral("46") + QLatin1String(status),
                         isLive ? QStringLiteral("TR: Haber Türk HD ✦ 24 Saat Canlı Yayın")
                                : QStringLiteral("Gece Yarısı Ekspresi: İstanbul'un Kayıp Hikâyeleri"),
                         url(refusedPath(what)), isLive ? MediaKind::Live : MediaKind::Movie),
                    isLive, 0, std::nullopt};
        }
    }
    if (what == u"noseek")
        return {item(QStringLiteral("4105"), QStringLiteral("Aralıksız Sunucudaki Film"), url(QStringLiteral("/movie.mp4")),
                     MediaKind::Movie),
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
                                        QStringLiteral("movie, live, episodes, subtitles, hls, ended, stalled, silent, "
                                                       "live-403, live-404, live-500, movie-403, movie-404, movie-500 or noseek"),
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
    const QCommandLineOption rateOption(QStringLiteral("download-rate"),
                                        QStringLiteral("The media server's pace in KB/s (0: at once)"),
                                        QStringLiteral("kb"), QStringLiteral("1500"));
    const QCommandLineOption libraryOption(QStringLiteral("library"),
                                           QStringLiteral("Play from a generated library with TMDB data and a guide"));
    const QCommandLineOption openOption(QStringLiteral("open"), QStringLiteral("info, picker or settings"),
                                        QStringLiteral("what"));
    const QCommandLineOption tabOption(QStringLiteral("tab"), QStringLiteral("With --open settings: the tab, from 0"),
                                       QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption languageOption(QStringLiteral("language"), QStringLiteral("The interface language"),
                                            QStringLiteral("code"));
    const QCommandLineOption openAfterOption(QStringLiteral("open-after"), QStringLiteral("Seconds before --open"),
                                             QStringLiteral("seconds"), QStringLiteral("3"));
    const QCommandLineOption closeUpNextOption(QStringLiteral("close-up-next-after"),
                                               QStringLiteral("Closes the up-next card after these seconds"),
                                               QStringLiteral("seconds"));
    const QCommandLineOption shotOption(QStringLiteral("shot"), QStringLiteral("Saves the window as this PNG"),
                                        QStringLiteral("file"));
    const QCommandLineOption shotAfterOption(QStringLiteral("shot-after"), QStringLiteral("Seconds before --shot"),
                                             QStringLiteral("seconds"), QStringLiteral("5"));
    const QCommandLineOption pickOption(QStringLiteral("pick"), QStringLiteral("With --library: the N-th title"),
                                        QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({mediaOption, homeOption, playOption, startOption, sizeOption, libraryOption, pickOption,
                       openOption, openAfterOption, closeUpNextOption, shotOption, shotAfterOption, rateOption,
                       shotsOption, atOption, quitOption, tabOption, languageOption});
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
    QDir().mkpath(AppPaths::dataDir());
    AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
    const bool library = parser.isSet(libraryOption);
    if (!library)
        AppScope::current().override<LiveGuide>(std::make_unique<OneProgrammeGuide>());
    startLibmpv();
    if (parser.isSet(languageOption))
        test::await(localeProvider().setLocale(parser.value(languageOption)));

    test::MediaFileServer media(QDir(mediaDir).absolutePath());
    media.mapLiveLoop(QStringLiteral("/live/channel.ts"), QDir(mediaDir).absoluteFilePath(QStringLiteral("live.ts")));
    media.mapPath(QStringLiteral("/stalled.mp4"), QDir(mediaDir).absoluteFilePath(QStringLiteral("movie.mp4")));
    media.mapLiveLoop(QStringLiteral("/live/closing.ts"), QDir(mediaDir).absoluteFilePath(QStringLiteral("live.ts")));
    media.setLiveLoopLifetime(QStringLiteral("/live/closing.ts"), 12);
    SilentServer silent;
    const QString play = parser.value(playOption);
    if (play == u"stalled")
        media.setFault(test::MediaFileServer::Fault::Stall, 0);
    if (play == u"noseek")
        media.setFault(test::MediaFileServer::Fault::IgnoreRange, 0);
    if (play.endsWith(u"-403") || play.endsWith(u"-404") || play.endsWith(u"-500"))
        media.setStatus(refusedPath(play), play.right(3).toInt());
    const QString title = QStringLiteral("Gece Yarısı Ekspresi");
    media.mapPath(QStringLiteral("/art/poster.jpg"),
                  drawArtwork(QDir(home).filePath(QStringLiteral("art/poster.jpg")), QSize(400, 600), title));
    media.mapPath(QStringLiteral("/art/backdrop.jpg"),
                  drawArtwork(QDir(home).filePath(QStringLiteral("art/backdrop.jpg")), QSize(1280, 720), title));
    media.setRateLimit(parser.value(rateOption).toLongLong() * 1024);
    std::printf("media     %s\n", qPrintable(media.url(QStringLiteral("/")).toString()));
    std::printf("home      %s\n", qPrintable(home));
    std::fflush(stdout);

    std::unique_ptr<TryLibrary> tryLibrary;
    if (library)
        tryLibrary = std::make_unique<TryLibrary>(media);
    const qint64 startMs = parser.value(startOption).toLongLong() * 1000;
    const PlayerArgs args = library
                                ? tryLibrary->argsFor(parser.value(playOption), startMs, parser.value(pickOption).toInt())
                                : argsFor(parser.value(playOption), media, silent, startMs);
    std::printf("playing   %s\n", qPrintable(args.item.name()));


    // Where the screen goes (a related title, a chip's page).
    QObject::connect(&appRouter(), &Router::stackChanged, &app, [] {
        std::printf("location  %s\n", qPrintable(appRouter().location()));
        std::fflush(stdout);
    });

    test::PlayerWindow window(QSize(size[0].toInt(), size[1].toInt()));
    PlayerViewModel *screen = window.open(args);
    if (!screen)
        return 1;
    QObject::connect(screen->upNext()->related(), &RelatedCardsModel::countChanged, &app, [screen] {
        std::printf("related   %d titles\n", screen->upNext()->related()->count());
        std::fflush(stdout);
    });
    const auto after = [&app](const QCommandLineOption &option, const QCommandLineParser &p, auto action) {
        QTimer::singleShot(int(p.value(option).toDouble() * 1000), &app, action);
    };
    if (parser.isSet(openOption)) {
        const QString what = parser.value(openOption);
        const int tab = parser.value(tabOption).toInt();
        after(openAfterOption, parser, [&window, what, tab] {
            if (PlayerViewModel *vm = window.screen()) {
                if (what == u"info") {
                    vm->toggleInfo();
                } else if (what == u"picker") {
                    vm->showEpisodePicker();
                } else if (what == u"settings") {
                    vm->settings()->setSection(tab);
                    vm->toggleSettings();
                }
            }
        });
    }
    if (parser.isSet(closeUpNextOption)) {
        after(closeUpNextOption, parser, [&window] {
            if (PlayerViewModel *vm = window.screen())
                vm->closeUpNext();
        });
    }
    if (parser.isSet(shotOption)) {
        const QString file = parser.value(shotOption);
        after(shotAfterOption, parser, [&window, file] {
            const QImage picture = window.window().grabWindow();
            std::printf("shot      %s %s\n", qPrintable(file), picture.save(file) ? "saved" : "FAILED");
            std::fflush(stdout);
        });
    }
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
