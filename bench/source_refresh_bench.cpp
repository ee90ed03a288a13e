// Refreshing a big panel: 40,000 live channels, 100,000 movies and 10,000
// series served by the fake panel on loopback, loaded through
// refreshSource and read through libraryItemsProvider. Prints the time of
// each stage (fetch, JSON decode, mapping, transaction, reading back), the
// floor of a refresh (fetch, JSON decode and a bare prepared-statement
// insert of the same rows), the whole refresh until the catalogue snapshot
// holds its items, and the longest stretch during which a 10 ms timer on the
// UI thread could not run. Local time is pinned as the program's start pins
// it (core/utils/local_time_zone.h).
// Under callgrind the same parts are marked with their instruction counts
// (bench::instructionMark, bench/callgrind_marks.py), which the machine's
// load does not blur.
//
//   source_refresh_bench [live movies series]
#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/db/migration.h"
#include "core/db/sqlite_connection.h"
#include "core/network/http_client.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"
#include "core/utils/local_time_zone.h"
#include "core/utils/log.h"
#include "features/sources/source_providers.h"
#include "features/sources/xtream_api.h"

#include "bench_support.h"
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
#include <string>
#include <vector>

using namespace morvet;
using morvet::test::await;

namespace {

// The stream ids start at 100000, those of the movies at 500000 and of the series at 900000, so at
// the default counts the three ranges stay apart. Integer division fills a category with 250
// channels before the next one starts: channel 249 is in "0", channel 250 in "1", and 40,000
// channels make 160 categories.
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

// The category ids start at 1000 and change after 2,000 movies, so 100,000 movies use 1000 to 1049
// and share none with the default channels. "added" rises by one second per movie, which gives
// each a different date, and the container is "mp4" when the index divides by three and "mkv"
// otherwise.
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

// With 500 series to a category, 10,000 of them use the ids 2000 to 2019. Each entry carries a
// plot, a cast and a backdrop address, which makes it a longer JSON object than a channel or a
// movie.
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
    // The lambda captures this, so the meter has to stay at one address while the timer lives.
    // Ticks arrive only while the event loop of this thread runs, so code that blocks the thread
    // shows up as a late tick.
    GapMeter() {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start(10);
    }
    // Moving the last tick to the present leaves out whatever blocked the thread before the
    // measured part. Call it right before the work to be measured.
    void reset() {
        m_last = m_clock.elapsed();
        m_longest = 0;
    }
    // The stretch since the last tick counts too, because a block that has just ended may not have
    // let the timer fire yet. With a longest gap of 40 ms and the last tick 90 ms ago the answer
    // is 90. An idle thread reads about 10 ms, not 0.
    qint64 longestMs() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void line(const char *what, qint64 count, double ms) { std::printf("%-46s %8lld items %9.1f ms\n", what, count, ms); }

// The floor of the write: the rows of the items, their texts as UTF-8 made
// beforehand (not timed), bound into one prepared statement and stepped in
// one transaction on a fresh file with the same schema.
double bareInsertMs(const QString &path, const QString &sourceId, const QList<MediaItem> &items) {
    // One row in the form in which it is bound. It owns the UTF-8 bytes, and the insert loop only
    // passes pointers to them, so the vector of rows must stay unchanged until the last step is
    // done.
    struct Encoded {
        std::string text[12];
        bool present[12] = {};
        std::optional<int> year;
        std::optional<double> rating;
        qint64 addedAt = 0;
        bool hasAdded = false;
    };
    const auto utf8 = [](const QString &text) { return text.toStdString(); };
    std::vector<Encoded> encoded(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MediaItem::Fields &f = items[i].fields();
        Encoded &e = encoded[size_t(i)];
        // The order is that of the first twelve columns in the INSERT below, since the array index
        // decides the parameter number. The source id comes from the argument and not from the
        // item.
        const QString texts[12] = {f.id,           sourceId, f.streamId, f.name, f.logoUrl,
                                   f.streamUrl,    f.categoryId, f.categoryName, mediaKindName(f.kind), f.plot,
                                   f.backdropUrl, f.epgChannelId};
        for (int t = 0; t < 12; ++t) {
            // A null text is written as SQL NULL, while an empty text that is not null stays an
            // empty string. Index 5, the stream address, is the exception: it is bound as text
            // even when it is null.
            e.present[t] = !texts[t].isNull() || t == 5;
            e.text[t] = utf8(texts[t]);
        }
        e.year = f.year;
        e.rating = f.rating;
        // An item without a valid date gets hasAdded = false and later a NULL, so the 0 in addedAt
        // is never stored as a date in 1970.
        e.hasAdded = f.addedAt.isValid();
        e.addedAt = e.hasAdded ? f.addedAt.toSecsSinceEpoch() : 0;
    }
    // Opening the file and creating the schema come before the timer starts, so the floor holds
    // only the writing of rows.
    SqliteConnection connection(path);
    for (const QString &statement : schema::creationStatements())
        connection.execute(statement);
    const qint64 cachedAt = QDateTime::currentSecsSinceEpoch();
    // A mark stands after the work it names and closes that stretch, so this one covers the
    // encoding and the schema, and the next one the insert alone.
    bench::instructionMark("bare insert: encoding");
    QElapsedTimer t;
    t.start();
    // One transaction spans all rows. Without it SQLite would commit after each step, and the
    // figure would mostly show the cost of the commits.
    connection.execute(QStringLiteral("BEGIN"));
    SqliteStatement insert(
        connection.handle(),
        "INSERT OR REPLACE INTO \"cached_channels\" (\"id\", \"source_id\", \"stream_id\", \"name\", \"logo_url\", "
        "\"stream_url\", \"category_id\", \"category_name\", \"kind\", \"plot\", \"backdrop_url\", "
        "\"epg_channel_id\", \"year\", \"rating\", \"position\", \"cached_at\", \"added_at\") VALUES (?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (size_t i = 0; i < encoded.size(); ++i) {
        const Encoded &e = encoded[i];
        // SQLite numbers parameters from 1 and the array starts at 0, hence k + 1: the texts take
        // parameters 1 to 12, and the remaining five columns are bound one by one below.
        for (int k = 0; k < 12; ++k) {
            if (e.present[k])
                insert.bindStaticText(k + 1, e.text[k].data(), int(e.text[k].size()));
            else
                insert.bindNull(k + 1);
        }
        // Each of the 17 parameters is bound anew for each row, to a value or to NULL, so a
        // missing year or rating cannot inherit that of the row before.
        if (e.year)
            insert.bindInt64(13, *e.year);
        else
            insert.bindNull(13);
        if (e.rating)
            insert.bindDouble(14, *e.rating);
        else
            insert.bindNull(14);
        // The position is the index in the whole list, which holds channels, then movies, then
        // series. At the default counts the first movie gets position 40000.
        insert.bindInt64(15, qint64(i));
        insert.bindInt64(16, cachedAt);
        if (e.hasAdded)
            insert.bindInt64(17, e.addedAt);
        else
            insert.bindNull(17);
        // A stepped statement has to be reset before SQLite accepts new bindings, so the reset
        // closes each round and readies the statement for the next row.
        insert.step();
        insert.reset();
    }
    // The commit is inside the timed part, because handing the pages to the file belongs to the
    // cost of the write.
    connection.execute(QStringLiteral("COMMIT"));
    const double ms = t.nsecsElapsed() / 1e6;
    bench::instructionMark("floor: bare insert");
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    pinLocalTimeZone(); // as the program's start does
    // Qt reads this variable when the application object is built, so it must be set before the
    // next line. The offscreen platform lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The three counts are taken together or not at all: with one or two arguments the defaults
    // apply to all three. Text that is not a number becomes 0 and gives an empty list.
    const int liveCount = argc > 3 ? std::atoi(argv[1]) : 40'000;
    const int vodCount = argc > 3 ? std::atoi(argv[2]) : 100'000;
    const int seriesCount = argc > 3 ? std::atoi(argv[3]) : 10'000;

    QTemporaryDir dir;
    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
    // The roots are moved into the temporary directory before dataDir() is asked for and before
    // the repository is first used, so this order has to be kept.
    AppPaths::setRootsForTesting(dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("docs")));
    QDir().mkpath(AppPaths::dataDir());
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
    const char *const actions[] = {"get_live_streams", "get_vod_streams", "get_series"};
    std::vector<QByteArray> bodies;
    bench::instructionMark("set-up");
    t.start();
    // The requests run one after another, each awaited before the next is sent, so the fetch time
    // is the sum of three requests.
    for (const char *action : actions) {
        HttpRequest request;
        request.url = QUrl(XtreamApi::serverBase(source->url()) + QStringLiteral("/player_api.php"));
        request.query = {{QStringLiteral("username"), source->username()},
                         {QStringLiteral("password"), source->password()},
                         {QStringLiteral("action"), QString::fromLatin1(action)}};
        // The body is taken as raw bytes and parsed in the next stage, which keeps the fetch and
        // the JSON decode apart.
        request.responseType = ResponseType::PlainText;
        bodies.push_back(await(http.get(request)).body);
    }
    fetchMs = t.nsecsElapsed() / 1e6;
    bench::instructionMark("floor: fetch");
    t.start();
    std::vector<QJsonArray> lists;
    // A body that is not valid JSON yields an empty array here, not an error, so a failed list
    // would show as a smaller item count in the printed lines.
    for (const QByteArray &body : bodies)
        lists.push_back(QJsonDocument::fromJson(body).array());
    decodeMs = t.nsecsElapsed() / 1e6;
    bench::instructionMark("floor: JSON decode");
    t.start();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    all += XtreamApi::readLiveStreams(source->id(), lists[0], addressing);
    all += XtreamApi::readVodStreams(source->id(), lists[1], addressing, now);
    all += XtreamApi::readSeriesList(source->id(), lists[2], now);
    mapMs = t.nsecsElapsed() / 1e6;
    bench::instructionMark("mapping");
    // The raw bodies and parsed arrays are dropped once the records exist, so they do not take up
    // memory during the write stages.
    bodies.clear();
    lists.clear();
    const qint64 total = all.size();
    line("fetch (3 lists, loopback)", total, fetchMs);
    line("JSON decode", total, decodeMs);
    line("mapping into records", total, mapMs);
    const double insertMs = bareInsertMs(dir.filePath(QStringLiteral("bare.sqlite")), source->id(), all);
    line("bare prepared-statement insert", total, insertMs);
    // The mapping is left out of the floor on purpose of the comparison: it is work of the
    // refresh, not part of the least that any refresh must do.
    const double floorMs = fetchMs + decodeMs + insertMs;
    line("floor (fetch + JSON decode + bare insert)", total, floorMs);
    SourceRepository &repo = sourceRepository();
    await(repo.upsertSource(source)); // a source's rows are written only while it is listed
    t.start();
    await(repo.cacheItems(source->id(), all));
    line("transaction (replace + clean-up)", total, t.nsecsElapsed() / 1e6);
    t.start();
    const QList<MediaItem> back = await(repo.cachedItems());
    line("reading back (cachedItems)", back.size(), t.nsecsElapsed() / 1e6);
    t.start();
    const QList<MediaItem> shaped = filteredLibraryItems(back, false, {});
    line("adult filter and artwork over the list", shaped.size(), t.nsecsElapsed() / 1e6);
    // The printed lines further down use total, which was taken earlier, so the list can be
    // released before the whole refresh is timed.
    all.clear();

    // The whole refresh through the notifier, with the UI-thread gap.
    GapMeter gaps;
    SourcesNotifier &sources = sourcesProvider();
    // Waiting for the notifier and for the first snapshot keeps their initial loading out of the
    // refresh time and out of the gap.
    await(sources.future());
    await(repo.catalogue().snapshot()); // the first read is done
    gaps.reset();
    bench::instructionMark("between");
    t.start();
    // The timer is not restarted after this call, so snapshotMs contains refreshMs plus the wait
    // for the snapshot.
    await(sources.refreshSource(source));
    const double refreshMs = t.nsecsElapsed() / 1e6;
    const qint64 published = await(repo.catalogue().snapshot())->items.size();
    const double snapshotMs = t.nsecsElapsed() / 1e6;
    bench::instructionMark("refresh until the snapshot holds it");
    // The gap is read only after the snapshot has arrived, so it covers the refresh and the
    // publishing of its items.
    const qint64 refreshGap = gaps.longestMs();
    line("refreshSource (whole)", total, refreshMs);
    line("refreshSource until the snapshot holds it", published, snapshotMs);
    // The ratio uses the longer of the two times. With a floor of 1200 ms and a snapshot after
    // 1800 ms it prints 1.50x.
    std::printf("refresh / floor: %.2fx (at most 2)\n", snapshotMs / floorMs);
    {
        // The two halves of a refresh are run again separately, to tell whether a long gap comes
        // from loading the lists or from writing them.
        XtreamApi api(http);
        gaps.reset();
        const QList<MediaItem> live = await(api.liveStreams(*source, StreamAddresses::Template));
        const QList<MediaItem> vod = await(api.vodStreams(*source, StreamAddresses::Template));
        const QList<MediaItem> series = await(api.seriesList(*source, StreamAddresses::Template));
        const qint64 apiGap = gaps.longestMs();
        gaps.reset();
        // The three lists are joined on the UI thread after the reset, so the time of joining
        // counts towards the gap of the catalogue write.
        await(repo.cacheItems(source->id(), live + vod + series));
        std::printf("longest UI-thread gap: panel lists %lld ms, catalogue write %lld ms\n",
                    static_cast<long long>(apiGap), static_cast<long long>(gaps.longestMs()));
    }
    gaps.reset();
    t.start();
    auto items = libraryItemsProvider({});
    // Data that is present while a load still runs does not end the wait, so the value counted
    // below belongs to a finished load. The limit is 60 seconds.
    test::waitUntil([&] { return items->state().hasData() && !items->state().isLoading(); }, 60'000);
    line("libraryItemsProvider (all kinds, adult filter)", items->state().valueOrNull()->size(), t.nsecsElapsed() / 1e6);
    std::printf("longest UI-thread gap: refresh %lld ms, library read %lld ms\n", static_cast<long long>(refreshGap),
                static_cast<long long>(gaps.longestMs()));

    // The scope is reset and the pending events are run while the application object and the
    // temporary directory still exist. Both are locals of main and go away only on return.
    AppScope::resetForTesting();
    test::drainEvents();
    return 0;
}
