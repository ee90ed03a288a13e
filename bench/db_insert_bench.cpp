// Writing a whole catalogue into the database and reading it back:
// 100,000 cached_channels rows inserted in one batch through the table layer,
// then read back ordered by position; a bare prepared-statement loop in one
// transaction on the same schema is the floor. Local time is pinned as the
// program's start pins it (core/utils/local_time_zone.h).
//
//   db_insert_bench [rows]
#include "core/db/app_database.h"
#include "core/db/sqlite_connection.h"
#include "core/utils/local_time_zone.h"

#include "tests/support/async.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace morvet;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(const char *what, int rows, double seconds) {
    std::printf("%-44s %8d rows %9.1f ms %12.0f rows/s\n", what, rows, seconds * 1000.0, rows / seconds);
}

// Every row shares this source id. It is also the part of each row's id before the bar, so the
// stream number alone keeps the ids distinct.
const QString kSource = QStringLiteral("5b0c7e7e-2f0a-4c55-9a53-0d3c1e9f2a11");

// A catalogue like a panel's: mostly live channels, some movies, categories
// in runs, no credentials in the stream addresses.
std::vector<CachedChannelsCompanion> makeCatalogue(int count, const QDateTime &now) {
    std::vector<CachedChannelsCompanion> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Stream numbers run up from 100000, so no two rows share an id. For i = 25 the stream is
        // 100025, a movie in category 0 with year 2001 and rating 7.5; for i = 26 it is a live
        // channel with neither year nor rating.
        const QString stream = QString::number(100000 + i);
        const bool movie = i % 5 == 0;
        const int category = i / 250;
        CachedChannelsCompanion row{
            .id = kSource + QLatin1Char('|') + stream,
            .sourceId = kSource,
            .streamId = stream,
            .name = QStringLiteral("UK: Channel %1 HD").arg(i),
            .logoUrl = QStringLiteral("http://logos.example.net/picons/%1.png").arg(stream),
            .streamUrl = QStringLiteral("http://panel.example.net:8080/%1/%2.ts")
                             .arg(movie ? QStringLiteral("movie") : QStringLiteral("live"), stream),
            .categoryId = QString::number(category),
            .categoryName = QStringLiteral("UK | Category %1").arg(category),
            .kind = movie ? QStringLiteral("movie") : QStringLiteral("live"),
            .plot = std::nullopt,
            .backdropUrl = std::nullopt,
            .year = movie ? Value<qint64>(2000 + i % 24) : Value<qint64>(std::nullopt),
            .rating = movie ? Value<double>(5.0 + (i % 50) / 10.0) : Value<double>(std::nullopt),
            .position = i,
            .cachedAt = now,
            .epgChannelId = QStringLiteral("channel%1.uk").arg(i),
            .addedAt = now.addSecs(-i),
        };
        rows.push_back(std::move(row));
    }
    return rows;
}

// The floor: one prepared statement, bound from ready UTF-8 bytes, stepped
// in one transaction.
double bareInsert(const QString &path, const std::vector<CachedChannelsCompanion> &rows) {
    SqliteConnection connection(path);
    for (const QString &statement : schema::creationStatements())
        connection.execute(statement);

    // UTF-8 of every text field, prepared beforehand (not timed).
    struct Encoded {
        // Slots 0 to 8 follow the first nine columns of the insert, so slot t goes to parameter t
        // + 1. Slot 9 is the guide channel id, which belongs to parameter 16. A change in the
        // column list has to be matched here and in the bind loop.
        std::string text[10];
        qint64 cachedAt = 0;
        qint64 addedAt = 0;
    };
    // Sized once and left unchanged afterwards, so the pointers handed to bindStaticText stay
    // valid for the whole insert loop. It is declared before the statement and therefore also
    // outlives it.
    std::vector<Encoded> encoded(rows.size());
    // An absent value would turn into empty text here, not into null. makeCatalogue sets all ten
    // of these fields, so the case does not arise.
    const auto utf8 = [](const Value<QString> &v) { return v.hasValue() ? v.value().toStdString() : std::string(); };
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto &r = rows[i];
        // The date-times are turned into seconds here, ahead of the clock, so the time-zone
        // lookups of local times do not count towards the floor.
        encoded[i] = {{utf8(r.id), utf8(r.sourceId), utf8(r.streamId), utf8(r.name), utf8(r.logoUrl), utf8(r.streamUrl),
                       utf8(r.categoryId), utf8(r.categoryName), utf8(r.kind), utf8(r.epgChannelId)},
                      r.cachedAt.value().toSecsSinceEpoch(),
                      r.addedAt.value().toSecsSinceEpoch()};
    }

    // Schema creation and encoding are done by now. The timed part is preparing the statement,
    // binding and stepping each row, and both ends of the transaction.
    const auto start = Clock::now();
    // Without an explicit transaction SQLite would commit after every insert, and the cost of the
    // commits would swamp that of the rows.
    connection.execute(QStringLiteral("BEGIN"));
    SqliteStatement insert(
        connection.handle(),
        "INSERT OR REPLACE INTO \"cached_channels\" (\"id\", \"source_id\", \"stream_id\", \"name\", \"logo_url\", "
        "\"stream_url\", \"category_id\", \"category_name\", \"kind\", \"plot\", \"backdrop_url\", \"year\", "
        "\"rating\", \"position\", \"cached_at\", \"epg_channel_id\", \"added_at\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto &r = rows[i];
        const auto &e = encoded[i];
        // SQLite numbers its parameters from 1, hence t + 1.
        for (int t = 0; t < 9; ++t)
            insert.bindStaticText(t + 1, e.text[t].data(), int(e.text[t].size()));
        // Plot and backdrop address, which makeCatalogue leaves null in every row.
        insert.bindNull(10);
        insert.bindNull(11);
        // The null must be bound explicitly, because SQLite keeps bindings across a reset.
        // Otherwise live row 6 would inherit the year 2005 from movie row 5; the rating below
        // follows the same rule.
        if (r.year.hasValue())
            insert.bindInt64(12, r.year.value());
        else
            insert.bindNull(12);
        if (r.rating.hasValue())
            insert.bindDouble(13, r.rating.value());
        else
            insert.bindNull(13);
        insert.bindInt64(14, r.position.value());
        insert.bindInt64(15, e.cachedAt);
        insert.bindStaticText(16, e.text[9].data(), int(e.text[9].size()));
        insert.bindInt64(17, e.addedAt);
        insert.step();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // has to come before the next row's binds.
        insert.reset();
    }
    // The commit belongs to the measured time, since a batch is not stored until it succeeds.
    connection.execute(QStringLiteral("COMMIT"));
    return secondsSince(start);
}

// The floor of a read: stepping the ordered select and touching every value.
double bareRead(const QString &path, int &count) {
    SqliteConnection connection(path);
    const auto start = Clock::now();
    SqliteStatement select(connection.handle(), "SELECT * FROM \"cached_channels\" ORDER BY \"position\" ASC");
    // The caller passes the same variable on every run, so the count starts again from zero.
    count = 0;
    qint64 checksum = 0;
    while (select.step()) {
        // Asking for each column's bytes makes SQLite deliver the values; stepping alone would
        // leave them unread.
        for (int c = 0; c < select.columnCount(); ++c)
            checksum += select.textBytes(c).size();
        ++count;
    }
    const double seconds = secondsSince(start);
    // Testing the sum gives it a visible use, so the loop above cannot be dropped as work without
    // effect. The time has already been taken.
    if (checksum == 42)
        std::printf(" ");
    return seconds;
}

// The layer: a fresh file, opened first (not timed), then one batch.
double layerInsert(const QString &path, std::vector<CachedChannelsCompanion> rows) {
    AppDatabase db(path);
    // Awaiting a small query completes the opening before the clock starts.
    test::await(db.select<Source>());
    const auto start = Clock::now();
    // The rows came in by value, so the caller's copy was made before the clock started, and here
    // they are only moved on.
    test::await(db.insertAllOrReplace(std::move(rows)));
    const double seconds = secondsSince(start);
    // Awaited so that the file is closed before the reads in main open it again; the time was
    // taken beforehand.
    test::await(db.close());
    return seconds;
}

// Expects a file that layerInsert has already filled. The time covers the query up to the finished
// vector of records, and count reports how many came back.
double layerRead(const QString &path, int &count) {
    AppDatabase db(path);
    test::await(db.select<Source>());
    const auto start = Clock::now();
    std::vector<CachedChannel> back = test::await(db.select(Filter<CachedChannel>(), {asc(&CachedChannel::position)}));
    const double seconds = secondsSince(start);
    count = int(back.size());
    return seconds;
}

// Keeps the shortest time, the run least disturbed by other work: 0.9, 0.7 and 0.8 give 0.7. The
// large starting value lets the first run replace it.
struct Best {
    double seconds = 1e9;
    void add(double s) { seconds = std::min(seconds, s); }
};

} // namespace

int main(int argc, char **argv) {
    pinLocalTimeZone(); // as the program's start does
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    // An optional second argument sets the number of runs.
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    std::printf("db_insert_bench: %d cached_channels rows, best of %d runs\n", count, runs);

    // Date-times as callers make them: QDateTime::currentDateTime() and
    // fromSecsSinceEpoch() give local time, whose conversion to seconds costs
    // Qt a time-zone lookup per distinct value; UTC date-times convert for free.
    auto start = Clock::now();
    const std::vector<CachedChannelsCompanion> local = makeCatalogue(count, now);
    report("build companions (caller side, local times)", count, secondsSince(start));
    // Built from the same instant as the local catalogue, so the two differ only in how their
    // date-times are represented and the gap between their insert times shows the conversion cost.
    const std::vector<CachedChannelsCompanion> utc = makeCatalogue(count, now.toUTC());

    Best bare, layerLocal, layerUtc, read, bareReadBest;
    int readCount = 0, bareCount = 0;
    for (int run = 0; run < runs; ++run) {
        // The run number goes into the file names, so each insert starts on an empty database of
        // its own.
        const QString tag = QString::number(run);
        bare.add(bareInsert(dir.filePath("bare" + tag + ".sqlite"), local));
        layerUtc.add(layerInsert(dir.filePath("utc" + tag + ".sqlite"), utc));
        const QString layerFile = dir.filePath("local" + tag + ".sqlite");
        layerLocal.add(layerInsert(layerFile, local));
        // Both reads use the file that the local insert of this run has just filled, so they have
        // to follow it.
        read.add(layerRead(layerFile, readCount));
        bareReadBest.add(bareRead(layerFile, bareCount));
    }
    report("bare prepared-statement loop, insert", count, bare.seconds);
    report("table layer batch insert, local date-times", count, layerLocal.seconds);
    report("table layer batch insert, UTC date-times", count, layerUtc.seconds);
    report("table layer select ordered by position", readCount, read.seconds);
    report("bare select loop ordered by position", bareCount, bareReadBest.seconds);
    // Each ratio divides best times that may come from different runs; 1.2 s against 0.8 s prints
    // as 1.50x.
    std::printf("insert, table layer / bare loop: %.2fx (local date-times), %.2fx (UTC date-times)\n",
                layerLocal.seconds / bare.seconds, layerUtc.seconds / bare.seconds);
    return 0;
}
