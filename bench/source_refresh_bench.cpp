// Refreshing a big panel: 40,000 live channels, 100,000 movies and 10,000
// series served by the fake panel on loopback, loaded through
// refreshSource into a fresh database and read back through
// libraryItemsProvider. Prints the time of each stage (fetch, JSON decode,
// mapping, transaction, reading back), the whole refresh, and the longest
// stretch during which a 10 ms timer on the UI thread could not run.
//
//   source_refresh_bench [live movies series]
#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/network/http_client.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"
#include "core/utils/log.h"
#include "features/sources/source_providers.h"
#include "features/sources/xtream_api.h"

#include "support/async.h"
#include "support/fake_xtream_panel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace morvet;
using morvet::test::await;

namespace {

QJsonArray liveList(int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{"num", i + 1},
                                {"name", QStringLiteral("UK: Channel %1 HD").arg(i)},
                                {"stream_type", "live"},
                                {"stream_id", 100000 + i},
                                {"stream_icon", QStringLiteral("http://logos.example.net/picons/%1.png").arg(i)},
                                {"epg_channel_id", QStringLiteral("channel%1.uk").arg(i)},
                                {"added", "1600000000"},
                                {"category_id", QString::number(i / 250)},
                                {"category_ids", QJsonArray{i / 250}},
                                {"custom_sid", ""},
                                {"tv_archive", 0},
                                {"direct_source", ""},
                                {"tv_archive_duration", 0}});
    }
    return list;
}

QJsonArray vodList(int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{"num", i + 1},
                                {"name", QStringLiteral("Movie title number %1 (2019)").arg(i)},
                                {"stream_type", "movie"},
                                {"stream_id", 500000 + i},
                                {"stream_icon", QStringLiteral("https://image.example.org/t/p/w600/%1.jpg").arg(i)},
                                {"rating", "7.2"},
                                {"rating_5based", 3.6},
                                {"added", QString::number(1600000000 + i)},
                                {"category_id", QString::number(1000 + i / 2000)},
                                {"category_ids", QJsonArray{1000 + i / 2000}},
                                {"container_extension", i % 3 ? "mkv" : "mp4"},
                                {"custom_sid", ""},
                                {"direct_source", ""}});
    }
    return list;
}

QJsonArray seriesList(int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{"num", i + 1},
                                {"name", QStringLiteral("Series %1").arg(i)},
                                {"series_id", 900000 + i},
                                {"cover", QStringLiteral("https://image.example.org/t/p/w600/s%1.jpg").arg(i)},
                                {"plot", QStringLiteral("A family moves to a small town and finds out more.")},
                                {"cast", "Jane Doe, John Roe"},
                                {"director", "Sam Poe"},
                                {"genre", "Drama / Mystery"},
                                {"releaseDate", "2018-04-12"},
                                {"last_modified", "1600000000"},
                                {"rating", "8.1"},
                                {"backdrop_path", QJsonArray{QStringLiteral("https://image.example.org/b%1.jpg").arg(i)}},
                                {"youtube_trailer", ""},
                                {"episode_run_time", "45"},
                                {"category_id", QString::number(2000 + i / 500)}});
    }
    return list;
}

// The longest gap between two ticks of a 10 ms timer on the UI thread.
class GapMeter {
public:
    GapMeter() {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start(10);
    }
    void reset() {
        m_last = m_clock.elapsed();
        m_longest = 0;
    }
    qint64 longestMs() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void line(const char *what, qint64 count, double ms) { std::printf("%-46s %8lld items %9.1f ms\n", what, count, ms); }

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int liveCount = argc > 3 ? std::atoi(argv[1]) : 40'000;
    const int vodCount = argc > 3 ? std::atoi(argv[2]) : 100'000;
    const int seriesCount = argc > 3 ? std::atoi(argv[3]) : 10'000;

    QTemporaryDir dir;
    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
    AppPaths::setRootsForTesting(dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("docs")));
    QDir().mkpath(AppPaths::applicationSupport());
    AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
    log::setSinkForTesting([](const QString &) {}); // quiet

    test::FakeXtreamPanel panel;
    panel.setList(QStringLiteral("get_live_streams"), liveList(liveCount));
    panel.setList(QStringLiteral("get_vod_streams"), vodList(vodCount));
    panel.setList(QStringLiteral("get_series"), seriesList(seriesCount));
    const auto source = std::make_shared<XtreamSource>(panel.source());

    // Stages, one by one.
    HttpClient &http = httpClient();
    QElapsedTimer t;
    double fetchMs = 0, decodeMs = 0, mapMs = 0;
    QList<MediaItem> all;
    const XtreamApi::Addressing addressing{XtreamApi::serverBase(source->url()), source->username(),
                                           source->password(), StreamAddresses::Template};
    for (const char *action : {"get_live_streams", "get_vod_streams", "get_series"}) {
        HttpRequest request;
        request.url = QUrl(XtreamApi::serverBase(source->url()) + QStringLiteral("/player_api.php"));
        request.query = {{QStringLiteral("username"), source->username()},
                         {QStringLiteral("password"), source->password()},
                         {QStringLiteral("action"), QString::fromLatin1(action)}};
        request.responseType = ResponseType::PlainText;
        t.start();
        const HttpResponse response = await(http.get(request));
        fetchMs += t.nsecsElapsed() / 1e6;
        t.start();
        const QJsonArray list = QJsonDocument::fromJson(response.body).array();
        decodeMs += t.nsecsElapsed() / 1e6;
        t.start();
        const QString a = QString::fromLatin1(action);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (a == "get_live_streams")
            all += XtreamApi::readLiveStreams(source->id(), list, addressing);
        else if (a == "get_vod_streams")
            all += XtreamApi::readVodStreams(source->id(), list, addressing, now);
        else
            all += XtreamApi::readSeriesList(source->id(), list, now);
        mapMs += t.nsecsElapsed() / 1e6;
    }
    const qint64 total = all.size();
    line("fetch (3 lists, loopback)", total, fetchMs);
    line("JSON decode", total, decodeMs);
    line("mapping into records", total, mapMs);
    SourceRepository &repo = sourceRepository();
    t.start();
    await(repo.cacheItems(source->id(), all));
    line("transaction (replace + clean-up)", total, t.nsecsElapsed() / 1e6);
    t.start();
    const QList<MediaItem> back = await(repo.cachedItems());
    line("reading back (cachedItems)", back.size(), t.nsecsElapsed() / 1e6);
    t.start();
    const QList<MediaItem> shaped = filteredLibraryItems(back, false, {});
    line("adult filter and artwork over the list", shaped.size(), t.nsecsElapsed() / 1e6);
    all.clear();

    // The whole refresh through the notifier, with the UI-thread gap.
    await(repo.upsertSource(source));
    GapMeter gaps;
    SourcesNotifier &sources = sourcesProvider();
    await(sources.future());
    gaps.reset();
    t.start();
    await(sources.refreshSource(source));
    const double refreshMs = t.nsecsElapsed() / 1e6;
    const qint64 refreshGap = gaps.longestMs();
    line("refreshSource (whole)", total, refreshMs);
    {
        XtreamApi api(http);
        gaps.reset();
        const QList<MediaItem> live = await(api.liveStreams(*source, StreamAddresses::Template));
        const QList<MediaItem> vod = await(api.vodStreams(*source, StreamAddresses::Template));
        const QList<MediaItem> series = await(api.seriesList(*source, StreamAddresses::Template));
        const qint64 apiGap = gaps.longestMs();
        gaps.reset();
        await(repo.cacheItems(source->id(), live + vod + series));
        std::printf("longest UI-thread gap: panel lists %lld ms, catalogue write %lld ms\n",
                    static_cast<long long>(apiGap), static_cast<long long>(gaps.longestMs()));
    }
    gaps.reset();
    t.start();
    auto items = libraryItemsProvider({});
    test::waitUntil([&] { return items->state().hasData() && !items->state().isLoading(); }, 60'000);
    line("libraryItemsProvider (all kinds, adult filter)", items->state().valueOrNull()->size(), t.nsecsElapsed() / 1e6);
    std::printf("longest UI-thread gap: refresh %lld ms, library read %lld ms\n", static_cast<long long>(refreshGap),
                static_cast<long long>(gaps.longestMs()));

    AppScope::resetForTesting();
    test::drainEvents();
    return 0;
}
