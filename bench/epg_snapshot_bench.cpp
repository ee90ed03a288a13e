// The guide snapshot at full size: 1,000,000 programmes over 2,000 channels
// (two sources of 1,000 channels, 500 programmes each) stored in a
// database, then loaded into a snapshot in a fresh process (time, resident
// memory), and queried: nowPlaying and nextProgram for random channels and
// instants, search for a two-letter query, a word and a word that is
// nowhere (the whole guide scanned).
//
//   epg_snapshot_bench [channels-per-source programmes-per-channel]
//   epg_snapshot_bench --generate FILE [channels-per-source programmes-per-channel]   (only writes the database)
#include "bench_support.h"
#include "epg_bench_data.h"

#include "core/config/app_config.h"
#include "core/db/app_database.h"
#include "core/network/http_client.h"
#include "core/state/app_scope.h"
#include "core/utils/log.h"
#include "features/epg/epg_service.h"

#include "tests/support/async.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace morvet;
using morvet::test::await;

namespace {

// Both generate and measureQueries number the sources from 0 to kSources - 1, so the random
// queries ask only for sources that were stored.
constexpr int kSources = 2;

QString sourceId(int s) { return QStringLiteral("source-%1").arg(s); }

// Runs in a process of its own, started with --generate. It works in two passes: the first lists
// the sources, the second stores a guide for each.
void generate(const QString &path, int channels, int perChannel) {
    AppDatabase db(path);
    EpgService service(httpClient(), db);
    for (int s = 0; s < kSources; ++s) {
        // A source's guide is stored only while the source is listed.
        await(db.insertOrUpdate(SourcesCompanion{
            .id = sourceId(s),
            .name = sourceId(s),
            .type = QStringLiteral("direct"),
            .configJson = QStringLiteral(R"({"url":"http://cdn.example/guide.ts"})"),
            .createdAt = QDateTime::currentDateTimeUtc(),
        }));
    }
    for (int s = 0; s < kSources; ++s)
        await(service.replaceForSource(sourceId(s), bench::guidePrograms(s, channels, perChannel)));
    // Closing is awaited here, so the database is shut before this process ends and the measuring
    // children open the file.
    await(db.close());
}

// Opens the database, reads the stored guide and closes the database again, so a timing around
// this call holds all three. The snapshot is returned after the close and is queried without the
// database.
EpgSnapshot load(const QString &path) {
    AppDatabase db(path);
    EpgService service(httpClient(), db);
    EpgSnapshot snapshot = await(service.loadCached());
    await(db.close());
    return snapshot;
}

// Takes a copy, so sorting leaves the caller's runs in their order. With 7 runs it gives index 3,
// the middle one; with an even number it gives the upper of the two middle values. The vector must
// not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int measureLoad(const QString &path) {
    // Read before the database is opened, so the difference to the later reading takes in what
    // loading adds to the process.
    const double before = bench::residentMb();
    QElapsedTimer timer;
    timer.start();
    const EpgSnapshot snapshot = load(path);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    size_t bytes = 0;
    for (const EpgSourceGuidePtr &guide : snapshot.guides())
        bytes += guide->byteSize();
    // The snapshot is still alive here, so the second memory reading includes it.
    std::fprintf(stderr, "snapshot holds %.1f MB; resident memory %.1f MB before, %.1f MB after\n",
                 double(bytes) / 1048576.0, before, bench::residentMb());
    bench::report(ms, snapshot.programCount(), QStringLiteral("load"));
    return 0;
}

int measureQueries(const QString &path, int channels) {
    const EpgSnapshot snapshot = load(path);
    const qint64 start = bench::guideStartMs();
    const qint64 now = start + 86'400'000; // a day into the guide
    // The fixed seed gives the same probes in each run, which keeps runs comparable.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pickSource(0, kSources - 1);
    std::uniform_int_distribution<int> pickChannel(0, channels - 1);
    // Both ends are included: instants run from the guide's start to ten days after it.
    std::uniform_int_distribution<qint64> pickTime(start, start + 10LL * 86'400'000);
    struct Probe {
        QString source, channel;
        qint64 at;
    };
    std::vector<Probe> probes;
    // The probes are made before the clock starts, so drawing numbers and building strings is not
    // timed, and both lookups get the same ones.
    for (int i = 0; i < 200'000; ++i) {
        const int s = pickSource(random);
        // Braces evaluate from left to right, so the channel is drawn before the time and the
        // sequence stays fixed.
        probes.push_back({sourceId(s), bench::guideChannelId(s, pickChannel(random)), pickTime(random)});
    }
    // Adding up the title lengths uses each result, so the compiler cannot drop the lookups as
    // dead code.
    qint64 sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (const Probe &p : probes)
        if (const auto program = snapshot.nowPlaying(p.source, p.channel, p.at))
            sink += program->title().size();
    // Nanoseconds over 1e3 are microseconds, then shared among the 200,000 probes.
    const double nowUs = double(timer.nsecsElapsed()) / 1e3 / double(probes.size());
    timer.start();
    for (const Probe &p : probes)
        if (const auto program = snapshot.nextProgram(p.source, p.channel, p.at))
            sink += program->title().size();
    const double nextUs = double(timer.nsecsElapsed()) / 1e3 / double(probes.size());
    std::printf("nowPlaying   %8.2f us per call (%zu calls)\n", nowUs, probes.size());
    std::printf("nextProgram  %8.2f us per call (%zu calls)\n", nextUs, probes.size());
    for (const char *query : {"ne", "winter", "zzyzx"}) {
        std::vector<double> runs;
        qsizetype hits = 0;
        // Each query runs seven times; the best shows the cost with the least disturbance, the
        // median the usual one. The hit count kept is the last run's.
        for (int r = 0; r < 7; ++r) {
            timer.start();
            hits = snapshot.search(QString::fromLatin1(query), now).size();
            runs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("search %-8s %7.1f ms best %7.1f ms median (%lld hits)\n", query,
                    *std::min_element(runs.begin(), runs.end()), median(runs), static_cast<long long>(hits));
    }
    std::fflush(stdout);
    // Exit code 1 means that no lookup found a title, so the timings would be of misses alone.
    return sink == 0 ? 1 : 0;
}

} // namespace

// One executable plays three parts: with --measure it is a measuring child, with --generate it
// writes the database, and otherwise it is the parent that starts the others in turn.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
    log::setSinkForTesting([](const QString &) {});
    const QStringList args = app.arguments();
    // Five arguments: the program, --measure, the kind, the database path and the channels per
    // source. Any kind other than "load" runs the queries.
    if (args.size() == 5 && args[1] == "--measure") {
        const int channels = args[4].toInt();
        return args[2] == "load" ? measureLoad(args[3]) : measureQueries(args[3], channels);
    }
    if (args.size() >= 3 && args[1] == "--generate") { // only writes the database
        generate(args[2], args.size() > 4 ? args[3].toInt() : 1000, args.size() > 4 ? args[4].toInt() : 500);
        return 0;
    }
    // The sizes count only as a pair; with a single number both defaults stay.
    const int channels = args.size() > 2 ? args[1].toInt() : 1000;
    const int perChannel = args.size() > 2 ? args[2].toInt() : 500;

    // The directory is deleted when this object goes, so it has to outlive the children that read
    // the database.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("guide.sqlite"));
    QElapsedTimer timer;
    timer.start();
    // In a child of its own, so that the measuring children do not start
    // with this process's memory counted as theirs.
    QProcess generating;
    generating.setProcessChannelMode(QProcess::ForwardedChannels);
    generating.start(app.applicationFilePath(),
                     {"--generate", path, QString::number(channels), QString::number(perChannel)});
    if (!generating.waitForFinished(600'000) || generating.exitCode() != 0)
        return 1;
    std::printf("guide: %d programmes over %d channels (%d sources), stored in %.0f ms, file %.0f MB\n",
                kSources * channels * perChannel, kSources * channels, kSources, double(timer.elapsed()),
                double(QFile(path).size()) / 1e6);

    const QString self = app.applicationFilePath();
    std::vector<bench::Row> rows = {{"load the stored guide into a snapshot", {}}};
    // Each of the three loads gets a fresh process, so none finds memory already taken by an
    // earlier one. A child that gives no figure adds no run.
    for (int r = 0; r < 3; ++r)
        if (auto f = bench::runChild(self, {"--measure", "load", path, QString::number(channels)}))
            rows[0].runs.push_back(*f);
    bench::printRows(rows);
    QProcess queries;
    queries.setProcessChannelMode(QProcess::ForwardedChannels);
    queries.start(self, {"--measure", "queries", path, QString::number(channels)});
    queries.waitForFinished(600'000);
    return 0;
}
