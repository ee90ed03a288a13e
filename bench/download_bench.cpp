// Downloading a movie from the loopback media server (run in a process of its
// own, so its copy of the file is not counted here): wall and CPU time, and
// the peak memory of the downloading process next to the same process that
// only starts up. The body is streamed to disk, so the peak does not grow
// with the file. A second row has the server break every connection after
// 64 MB (the server's close drops what still waits in its socket, so a reply
// brings less), so the download resumes with Range requests, each after its
// 200 ms pause; the children print their number of attempts.
//
//   download_bench [megabytes]   (default 256)
#include "core/config/app_paths.h"
#include "core/state/app_scope.h"
#include "core/utils/log.h"
#include "features/player/capture/download_service.h"

#include "support/async.h"
#include "support/media_file_server.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace morvet;

namespace {

int serve(const QString &dir, qint64 dropEvery) {
    test::MediaFileServer server(dir);
    if (dropEvery > 0)
        server.setFault(test::MediaFileServer::Fault::DropConnection, dropEvery);
    std::printf("%d\n", int(server.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

QString g_attempts;

// The service's last line names the number of attempts.
void keepAttempts(const QString &line) {
    const qsizetype at = line.indexOf(QStringLiteral("attempts="));
    if (at >= 0)
        g_attempts = line.mid(at + 9);
}

int download(const QString &url, const QString &home) {
    AppPaths::setRootsForTesting(QDir(home).filePath("support"), QDir(home).filePath("docs"));
    log::setSinkForTesting(&keepAttempts);
    DownloadService service;
    bench::Span span;
    const DownloadResult result = test::await(service.download({}, QStringLiteral("Film"), url));
    const double ms = span.ms();
    const double cpu = span.cpuMs();
    const qint64 size = QFileInfo(result.file).size();
    QFile::remove(result.file);
    std::fprintf(stderr, "  %s attempts\n", qPrintable(g_attempts));
    bench::report(ms, size, QStringLiteral("download"), cpu);
    return 0;
}

int idle() {
    DownloadService service;
    bench::report(0, 0, QStringLiteral("idle"), 0);
    return 0;
}

// The media server in a child process; its port, or 0.
quint16 startServer(QProcess &process, const QString &dir, qint64 dropEvery) {
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--serve"), dir, QString::number(dropEvery)});
    if (!process.waitForReadyRead(30'000))
        return 0;
    return quint16(process.readLine().trimmed().toUInt());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--serve"))
        return serve(args.value(2), args.value(3).toLongLong());
    if (args.value(1) == QLatin1String("--download"))
        return download(args.value(2), args.value(3));
    if (args.value(1) == QLatin1String("--idle"))
        return idle();

    const qint64 megabytes = args.size() > 1 ? args.value(1).toLongLong() : 256;
    QTemporaryDir dir;
    {
        bench::Writer writer(QDir(dir.path()).filePath("film.mkv"));
        QByteArray block(1 << 20, '\0');
        for (qint64 i = 0; i < megabytes; ++i) {
            block.fill(char(i * 37 + 11));
            writer << block;
        }
    }
    std::printf("downloading a %lld MB file from the loopback media server, 3 runs each\n",
                static_cast<long long>(megabytes));

    std::vector<bench::Row> rows;
    const auto measure = [&](const QString &name, qint64 dropEvery) {
        QProcess server;
        const quint16 port = startServer(server, dir.path(), dropEvery);
        bench::Row row{name, {}};
        if (port != 0) {
            const QString url = QStringLiteral("http://127.0.0.1:%1/film.mkv").arg(port);
            for (int run = 0; run < 3; ++run) {
                QTemporaryDir home;
                if (auto f = bench::runChild(app.applicationFilePath(), {"--download", url, home.path()}))
                    row.runs.push_back(*f);
            }
        }
        server.kill();
        server.waitForFinished();
        rows.push_back(row);
    };
    measure(QStringLiteral("whole body in one reply"), 0);
    measure(QStringLiteral("connection broken every 64 MB, resumed"), 64ll << 20);
    bench::Row baseline{QStringLiteral("the same process, not downloading"), {}};
    if (auto f = bench::runChild(app.applicationFilePath(), {"--idle"}))
        baseline.runs.push_back(*f);
    rows.push_back(baseline);
    bench::printRows(rows);
    for (const bench::Row &row : rows) {
        if (!row.runs.empty() && row.best().count > 0)
            std::printf("%-46s %10.1f MB/s\n", qPrintable(row.name),
                        double(row.best().count) / (1024.0 * 1024.0) / (row.best().ms / 1000.0));
    }
    return 0;
}
