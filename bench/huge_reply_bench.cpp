// A panel whose every list reply is huge and fails the load: the resident
// memory of a refresh of that panel. Each kind of reply is served from this
// process to a fresh child process that refreshes the source through
// refreshSource, as the program does (heap tuned as the program's host
// tunes it). The child reports its resident memory just before the load,
// the peak during the load, and after the failure once the program's own
// heap trim has run; the table puts the growth beside the largest reply.
// Before that, the child loads the panel once with small lists that work,
// as a panel that has a bad moment did before.
// Aim: a peak of at most three times the largest reply above the figure
// before the load, and back within 10 % of that figure after the failure.
//
// The kinds of reply, each sent for all six lists of a load (three category
// lists, three stream lists):
//   object     a JSON object of the given size, no list
//   cut        a list of movie entries cut short (no closing bracket)
//   bad entry  a list of movie entries whose last entry is no JSON
//
//   huge_reply_bench [MB]     (the size of each reply, default 100)
#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"
#include "core/utils/heap_trim.h"
#include "core/utils/local_time_zone.h"
#include "core/utils/log.h"
#include "features/sources/source_failure.h"
#include "features/sources/source_providers.h"
#include "features/sources/source_repository.h"
#include "host/heap_tuning.h"

#include "support/async.h"
#include "support/test_http_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace morvet;
using morvet::test::await;

namespace {

struct Kind {
    const char *name;
    const char *label;
};
const Kind kKinds[] = {{"object", "object"}, {"cut", "cut"}, {"bad", "bad entry"}};

QByteArray movieEntry(int i) {
    return "{\"num\":" + QByteArray::number(i + 1) + ",\"name\":\"Movie title number " + QByteArray::number(i) +
           " (2019)\",\"stream_type\":\"movie\",\"stream_id\":" + QByteArray::number(500000 + i) +
           ",\"stream_icon\":\"https://image.example.org/t/p/w600/" + QByteArray::number(i) +
           ".jpg\",\"rating\":\"7.2\",\"rating_5based\":3.6,\"added\":\"" + QByteArray::number(1600000000 + i) +
           "\",\"category_id\":\"" + QByteArray::number(1000 + i / 2000) + "\",\"category_ids\":[" +
           QByteArray::number(1000 + i / 2000) + "],\"container_extension\":\"mkv\",\"custom_sid\":\"\"," +
           "\"direct_source\":\"\"}";
}

// A reply of the kind, about `bytes` long.
QByteArray replyOf(const QByteArray &kind, qsizetype bytes) {
    QByteArray out;
    out.reserve(bytes + 1024);
    out += kind == "object" ? "{\"streams\":[" : "[";
    for (int i = 0; out.size() < bytes; ++i) {
        if (i > 0)
            out += ',';
        out += movieEntry(i);
    }
    if (kind == "object")
        out += "]}";
    else if (kind == "bad")
        out += ",{\"name\":}]";
    return out;
}

qint64 statusKb(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Lets the event loop run for a while.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    test::waitUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}

int child(const QString &port) {
    QTemporaryDir dir;
    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
    AppPaths::setRootsForTesting(dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("docs")),
                                 dir.filePath(QStringLiteral("cache")));
    QDir().mkpath(AppPaths::dataDir());
    AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
    log::setSinkForTesting([](const QString &) {}); // quiet

    const auto source = std::make_shared<XtreamSource>(QStringLiteral("huge"), QStringLiteral("Huge"),
                                                       QDateTime::currentDateTimeUtc(),
                                                       QStringLiteral("http://127.0.0.1:") + port,
                                                       QStringLiteral("alice"), QStringLiteral("secret"));
    SourceRepository &repo = sourceRepository();
    await(repo.upsertSource(source));
    SourcesNotifier &sources = sourcesProvider();
    await(sources.future());
    await(repo.catalogue().snapshot());
    // A first load that works (the server answers it with small lists): the
    // client, the catalogue and the database have done their work once.
    await(sources.refreshSource(source));
    // The program at rest has its pool's threads, each with its heap arena.
    std::vector<int> jobs(size_t(QThread::idealThreadCount()) * 2);
    QtConcurrent::blockingMap(jobs, [](int &job) {
        std::vector<QByteArray> scratch(1000, QByteArray(200, 'x'));
        job = int(scratch.size());
        QThread::msleep(20);
    });
    settle(300);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    const qint64 beforeKb = statusKb("VmRSS:");
    // The peak from here on (Linux: writing 5 resets VmHWM).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();

    QElapsedTimer t;
    t.start();
    QString failure;
    try {
        await(sources.refreshSource(source));
    } catch (...) {
        failure = SourceFailure::of(std::current_exception()).detail.left(70);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const qint64 peakKb = statusKb("VmHWM:");
    // The program trims its heap once it has been quiet this long after a
    // failed load; the trim runs on a worker.
    settle(int(HeapTrim::kQuietMs) + 1500);
    const qint64 afterKb = statusKb("VmRSS:");
    const QJsonObject o{{"before_kb", double(beforeKb)}, {"peak_kb", double(peakKb)}, {"after_kb", double(afterKb)},
                        {"ms", ms}, {"failure", failure}, {"trims", heapTrim().trims()}};
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    AppScope::resetForTesting();
    test::drainEvents();
    return 0;
}

std::optional<QJsonObject> measure(const QString &program, const QByteArray &kind, qsizetype bytes) {
    const QByteArray body = replyOf(kind, bytes);
    const QByteArray small = "[" + movieEntry(1) + "," + movieEntry(2) + "]";
    test::TestHttpServer server;
    int answered = 0;
    server.route(QStringLiteral("/player_api.php"), [&](const test::TestRequest &) {
        // The six lists of the first load are small and good.
        return test::TestResponse::json(++answered <= 6 ? small : body);
    });
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start(program, {QStringLiteral("--child"), QString::number(server.port())});
    loop.exec();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "measurement failed: %s\n", kind.constData());
        return std::nullopt;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    QJsonObject o = QJsonDocument::fromJson(lines.last()).object();
    o.insert("reply_mb", double(body.size()) / (1 << 20));
    return o;
}

} // namespace

int main(int argc, char **argv) {
    host::tuneHeap(); // as the program's host does, before anything is allocated
    pinLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLatin1(argv[2]));

    const qsizetype mb = argc > 1 ? std::atoi(argv[1]) : 100;
    std::printf("every list reply %lld MB; memory in MB (resident)\n", static_cast<long long>(mb));
    std::printf("%-10s %9s %9s %9s %9s %9s %10s %9s  %s\n", "reply", "reply MB", "before", "peak", "growth",
                "growth/x", "after", "after %", "failure");
    for (const Kind &kind : kKinds) {
        const std::optional<QJsonObject> o = measure(app.applicationFilePath(), kind.name, mb << 20);
        if (!o) {
            std::printf("%-10s failed\n", kind.label);
            continue;
        }
        const double reply = o->value("reply_mb").toDouble();
        const double before = o->value("before_kb").toDouble() / 1024;
        const double peak = o->value("peak_kb").toDouble() / 1024;
        const double after = o->value("after_kb").toDouble() / 1024;
        std::printf("%-10s %9.1f %9.1f %9.1f %9.1f %9.2f %10.1f %+8.1f%%  %s (%.1f s)\n", kind.label, reply, before,
                    peak, peak - before, (peak - before) / reply, after, (after - before) / before * 100,
                    qPrintable(o->value("failure").toString()), o->value("ms").toDouble() / 1000);
    }
    return 0;
}
