// The catalogue in memory: a database holding 150,000 cached items (40,000
// live channels, 100,000 movies, 10,000 series, some in adult categories) is
// opened, and the time from the open to the first catalogue snapshot is
// printed, beside the typed layer's ordered read of the same table and a bare
// prepared-statement loop over it. Then each derived list that
// libraryItemsProvider holds (all kinds and each kind, with the adult filter
// on, with and without the artwork of cached details) is made from the
// snapshot. Best of a few runs each. Local time is pinned as the program's
// start pins it (core/utils/local_time_zone.h).
//
//   catalogue_bench [live movies series] [runs]
#include "core/db/app_database.h"
#include "core/db/sqlite_connection.h"
#include "core/network/http_client.h"
#include "core/platform/secret_store.h"
#include "core/utils/local_time_zone.h"
#include "features/sources/catalogue.h"
#include "features/sources/source_providers.h"
#include "features/sources/source_repository.h"

#include "tests/support/async.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace morvet;

namespace {

using Steady = std::chrono::steady_clock;

// Keeps fractions of a millisecond; the steady clock does not jump when the system time is set.
double msSince(Steady::time_point start) { return std::chrono::duration<double, std::milli>(Steady::now() - start).count(); }

void line(const char *what, qint64 count, double ms) { std::printf("%-52s %8lld items %9.1f ms\n", what, count, ms); }

const QString kSource = QStringLiteral("5b0c7e7e-2f0a-4c55-9a53-0d3c1e9f2a11");

// Rows as a panel load writes them: stream templates, categories in runs,
// every 40th category an adult one.
std::vector<CachedChannelsCompanion> makeRows(int live, int movies, int series) {
    // Item i gets stream 100000 + i, so every id is distinct and insertAllOrReplace has no row of
    // this set to replace.
    std::vector<CachedChannelsCompanion> rows;
    const int total = live + movies + series;
    rows.reserve(size_t(total));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < total; ++i) {
        // The kinds lie in three blocks. With the default counts, rows 0 to 39,999 are live,
        // 40,000 to 139,999 movies and the last 10,000 series.
        const MediaKind kind = i < live ? MediaKind::Live : i < live + movies ? MediaKind::Movie : MediaKind::Series;
        const QString stream = QString::number(100000 + i);
        // A category is a run of 250 rows. The default 150,000 rows make 600 categories, of which
        // 39, 79 and so on up to 599 are adult: 15 categories, 3,750 rows. Row 9,750 is the first
        // adult one (9750 / 250 = 39).
        const int category = i / 250;
        const bool adultCategory = category % 40 == 39;
        CachedChannelsCompanion row;
        row.id = kSource + QLatin1Char('|') + stream;
        row.sourceId = kSource;
        row.streamId = stream;
        row.name = kind == MediaKind::Live ? QStringLiteral("UK: Channel %1 HD").arg(i)
                                           : QStringLiteral("Movie title number %1 (2019)").arg(i);
        row.logoUrl = QStringLiteral("https://image.example.org/t/p/w600/%1.jpg").arg(stream);
        row.streamUrl = kind == MediaKind::Series ? QString(QLatin1StringView(""))
                                                  : QStringLiteral("http://panel.example.net:8080/%1/%2.%3")
                                                        .arg(mediaKindName(kind), stream,
                                                             kind == MediaKind::Live ? QStringLiteral("ts")
                                                                                     : QStringLiteral("mkv"));
        row.categoryId = QString::number(category);
        row.categoryName =
            adultCategory ? QStringLiteral("XXX | Night %1").arg(category) : QStringLiteral("UK | Category %1").arg(category);
        row.kind = mediaKindName(kind);
        // Both branches are spelled as Value because a conditional needs one common type, which a
        // string and nullopt do not have.
        row.plot = kind == MediaKind::Series ? Value<QString>(QStringLiteral("A family moves to a small town."))
                                             : Value<QString>(std::nullopt);
        row.backdropUrl = std::nullopt;
        // Years run from 2000 to 2023 and ratings from 5.0 to 9.9. Row 40,000, the first movie by
        // default, gets 2016 (40000 % 24 = 16) and 5.0.
        row.year = kind == MediaKind::Live ? Value<qint64>(std::nullopt) : Value<qint64>(2000 + i % 24);
        row.rating = kind == MediaKind::Live ? Value<double>(std::nullopt) : Value<double>(5.0 + (i % 50) / 10.0);
        // Both timed reads sort by this column, and it follows the order of insertion.
        row.position = i;
        row.cachedAt = now;
        row.epgChannelId = kind == MediaKind::Live ? Value<QString>(QStringLiteral("channel%1.uk").arg(i))
                                                   : Value<QString>(std::nullopt);
        row.addedAt = QDateTime::fromSecsSinceEpoch(1600000000 + i, Qt::UTC);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The floor of a read: stepping the ordered select and touching every value.
double bareRead(const QString &path) {
    // The connection is opened before the clock starts, while preparing the statement falls inside
    // the measured time.
    SqliteConnection connection(path);
    const auto start = Steady::now();
    SqliteStatement select(connection.handle(), "SELECT * FROM \"cached_channels\" ORDER BY \"position\" ASC");
    qint64 checksum = 0;
    while (select.step()) {
        for (int c = 0; c < select.columnCount(); ++c)
            checksum += select.textBytes(c).size();
    }
    const double ms = msSince(start);
    // Makes the sum count towards the program's output, so the compiler cannot drop the reading
    // loop's result as unused.
    if (checksum == 42)
        std::printf(" ");
    return ms;
}

// Times the same ordered read as bareRead, but until a full vector of typed rows exists. The small
// select on Source is awaited first, so the cost of opening the database stays outside the clock,
// and the close comes after the time is taken.
double layerRead(const QString &path) {
    AppDatabase db(path);
    test::await(db.select<Source>());
    const auto start = Steady::now();
    const std::vector<CachedChannel> rows =
        test::await(db.select(Filter<CachedChannel>(), {asc(&CachedChannel::position)}));
    const double ms = msSince(start);
    test::await(db.close());
    return ms;
}

// Keeps the smallest time it is given. The start value lies far above a real timing, so the first
// run replaces it.
struct Best {
    double ms = 1e12;
    void add(double value) { ms = std::min(ms, value); }
};

} // namespace

int main(int argc, char **argv) {
    pinLocalTimeZone(); // as the program's start does
    QCoreApplication app(argc, argv);
    // The three counts are taken together or not at all: with fewer than three arguments all of
    // them keep their defaults. The run count is read from the fourth argument.
    const int live = argc > 3 ? std::atoi(argv[1]) : 40'000;
    const int movies = argc > 3 ? std::atoi(argv[2]) : 100'000;
    const int series = argc > 3 ? std::atoi(argv[3]) : 10'000;
    const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
    const qint64 total = qint64(live) + movies + series;
    // Removes the folder and the database in it when destroyed. It is declared ahead of every
    // database object, so it goes after them.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalogue.sqlite"));
    {
        // Filled and closed in its own scope, so each run below opens a finished file and the
        // writing is in none of the timings.
        AppDatabase db(path);
        test::await(db.insertAllOrReplace(makeRows(live, movies, series)));
        test::await(db.close());
    }
    std::printf("catalogue_bench: %lld items (%d live, %d movies, %d series), best of %d runs\n",
                static_cast<long long>(total), live, movies, series, runs);

    Best bare, layer, first;
    // One slot for each pairing of kind and artwork, at index k * 2 + withDetails. Movies with
    // artwork are k = 2 and withDetails = 1, so slot 5.
    std::array<Best, 8> derived;
    std::array<qint64, 8> derivedCounts{};
    for (int run = 0; run < runs; ++run) {
        bare.add(bareRead(path));
        layer.add(layerRead(path));

        // Made anew in each run, so the catalogue has no snapshot from the run before. The
        // repository is declared last and therefore destroyed first, while the database, client
        // and secrets it was given still exist.
        HttpClient http;
        MemorySecretStore secrets;
        AppDatabase db(path);
        test::await(db.select<Source>()); // the database is open
        SourceRepository repository(db, http, secrets);
        // Starts after the repository is built, so the figure covers start() up to the delivered
        // snapshot.
        const auto start = Steady::now();
        repository.catalogue().start();
        const CatalogueSnapshotPtr snapshot = test::await(repository.catalogue().snapshot());
        first.add(msSince(start));

        DetailsById details; // artwork of 5,000 cached details
        // Taking every 29th item spreads the artwork over the kinds. By default the 5,000th detail
        // falls on item 144,971, still inside the list; a catalogue of 10,000 items ends the loop
        // earlier, with 345 details.
        for (qsizetype i = 0; i < snapshot->items.size() && details.size() < 5000; i += 29) {
            MediaDetail detail;
            detail.coverUrl = QStringLiteral("https://image.example.org/cover/%1.jpg").arg(i);
            details.insert(snapshot->items.at(i).id(), detail);
        }
        // The empty optional stands for all kinds. The order here has to match the pairs in names
        // below.
        const std::optional<MediaKind> kinds[] = {std::nullopt, MediaKind::Live, MediaKind::Movie, MediaKind::Series};
        for (int k = 0; k < 4; ++k) {
            for (int withDetails = 0; withDetails < 2; ++withDetails) {
                const auto begin = Steady::now();
                // The conditional yields a temporary, so making it from details is part of the
                // measured time.
                const MediaItemList list =
                    libraryItemsOf(snapshot, kinds[k], false, withDetails ? details : DetailsById());
                derived[size_t(k * 2 + withDetails)].add(msSince(begin));
                // Overwritten in each run; the data is the same, so the last run's count serves
                // for the table.
                derivedCounts[size_t(k * 2 + withDetails)] = list.size();
            }
        }
        // The close is awaited while the repository and the client are still alive.
        test::await(db.close());
    }
    line("bare select loop ordered by position", total, bare.ms);
    line("typed layer select ordered by position", total, layer.ms);
    // Above 1 the typed layer is the slower one: 300 ms against 200 ms prints 1.50x.
    std::printf("ordered read, typed layer / bare loop: %.2fx\n", layer.ms / bare.ms);
    line("first snapshot after the database opened", total, first.ms);
    // Indexed like derived: two entries for each kind, without artwork first. A new kind needs its
    // pair here, in kinds and in both array sizes.
    const char *names[] = {"derived: all kinds, adult filter",         "derived: all kinds, adult filter, artwork",
                           "derived: live, adult filter",              "derived: live, adult filter, artwork",
                           "derived: movies, adult filter",            "derived: movies, adult filter, artwork",
                           "derived: series, adult filter",            "derived: series, adult filter, artwork"};
    double longest = 0;
    for (size_t i = 0; i < derived.size(); ++i) {
        line(names[i], derivedCounts[i], derived[i].ms);
        // The largest of the eight best times, not the slowest single run.
        longest = std::max(longest, derived[i].ms);
    }
    // The limits are part of the text and are not checked; the exit code is 0 whatever the times
    // are.
    std::printf("first snapshot %.1f ms (at most 400), longest derived list %.1f ms (at most 100)\n", first.ms, longest);
    return 0;
}
