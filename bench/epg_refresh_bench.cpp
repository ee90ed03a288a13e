// A guide refresh end to end: an M3U source whose guide address serves a
// 300,000-programme XMLTV document (1,000 channels) on loopback, from a
// server in a process of its own. The database already holds yesterday's
// guide of the source. Prints each stage on its own (fetch, read, store,
// building the snapshot), then the whole refresh through epgProvider (the
// one a build starts, and refreshNow), and the longest stretch during which
// a 10 ms timer on the UI thread could not run.
//
//   epg_refresh_bench [channels programmes-per-channel]
#include "bench_support.h"
#include "epg_bench_data.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/network/http_client.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"
#include "core/utils/log.h"
#include "features/epg/epg_providers.h"
#include "features/epg/xmltv_parser.h"
#include "features/sources/source_providers.h"

#include "support/async.h"
#include "support/test_http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace morvet;
using morvet::test::await;

namespace {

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

void line(const char *what, qint64 count, double ms, qint64 gapMs = -1) {
    if (gapMs < 0)
        std::printf("%-52s %8lld items %9.1f ms\n", what, static_cast<long long>(count), ms);
    else
        std::printf("%-52s %8lld items %9.1f ms   longest UI gap %lld ms\n", what, static_cast<long long>(count), ms,
                    static_cast<long long>(gapMs));
    std::fflush(stdout);
}

int serve(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    test::TestHttpServer server;
    server.route(QStringLiteral("/guide.xml"), test::TestResponse::withType("application/xml", file.readAll()));
    std::printf("%d\n", int(server.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == "--serve")
        return serve(args[2]);
    const int channels = args.size() > 2 ? args[1].toInt() : 1000;
    const int perChannel = args.size() > 2 ? args[2].toInt() : 300;
    const qint64 programmes = qint64(channels) * perChannel;

    QTemporaryDir dir;
    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
    AppPaths::setRootsForTesting(dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("docs")));
    QDir().mkpath(AppPaths::dataDir());
    AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
    log::setSinkForTesting([](const QString &) {});

    const QString guidePath = dir.filePath(QStringLiteral("guide.xml"));
    bench::writeGuideDocument(guidePath, 0, channels, perChannel);
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(app.applicationFilePath(), {"--serve", guidePath});
    if (!server.waitForReadyRead(60'000))
        return 1;
    const int port = server.readLine().trimmed().toInt();
    const QString address = QStringLiteral("http://127.0.0.1:%1/guide.xml").arg(port);
    std::printf("XMLTV guide: %lld programmes over %d channels, %.1f MB, served on loopback\n",
                static_cast<long long>(programmes), channels, double(QFile(guidePath).size()) / 1e6);

    // Yesterday's guide of the source is stored.
    const QString sourceId = QStringLiteral("guide-source");
    EpgService &service = epgService();
    // A source's guide is stored only while the source is listed.
    await(sourceRepository().upsertSource(std::make_shared<M3uSource>(
        sourceId, QStringLiteral("Bench"), QDateTime::currentDateTimeUtc(), QStringLiteral("list.m3u"), address)));
    {
        QList<EpgProgram> old = bench::guidePrograms(0, channels, perChannel);
        for (EpgProgram &p : old)
            p = EpgProgram(p.channelId(), p.title(), p.description(), p.startMs() - 86'400'000,
                           p.stopMs() - 86'400'000, p.categories());
        await(service.replaceForSource(sourceId, std::move(old)));
    }

    // The stages one by one.
    QElapsedTimer t;
    GapMeter gaps;
    // As the guide service does it: the body into a file, read from there.
    HttpRequest request;
    request.url = QUrl(address);
    request.responseType = ResponseType::PlainText;
    request.bodyFile = dir.filePath(QStringLiteral("fetched.xml"));
    gaps.reset();
    t.start();
    const HttpResponse response = await(httpClient().get(request));
    line("fetch (loopback, into a file)", response.bodyBytes, t.nsecsElapsed() / 1e6, gaps.longestMs());
    gaps.reset();
    t.start();
    QList<EpgProgram> parsed = await(XmltvParser::parseFileAsync(request.bodyFile));
    line("read the document from the file (worker)", parsed.size(), t.nsecsElapsed() / 1e6, gaps.longestMs());
    t.start();
    EpgGuideBuilder builder(sourceId);
    for (const EpgProgram &p : parsed)
        builder.add(p);
    const EpgSourceGuidePtr guide = builder.finish();
    line("build the source's snapshot (measured here on one thread)", guide->programCount(), t.nsecsElapsed() / 1e6);
    gaps.reset();
    t.start();
    await(service.replaceForSource(sourceId, std::move(parsed)));
    line("store: replace the source's rows (one transaction)", programmes, t.nsecsElapsed() / 1e6, gaps.longestMs());
    gaps.reset();
    t.start();
    const EpgSnapshot stored = await(service.loadCached());
    line("load the stored guide", stored.programCount(), t.nsecsElapsed() / 1e6, gaps.longestMs());

    // The whole refresh through epgProvider: the build shows the stored
    // guide, then fetches; then refreshNow once more.
    EpgNotifier &epg = epgProvider();
    gaps.reset();
    t.start();
    const EpgSnapshot first = await(epg.future());
    line("epgProvider: stored guide shown", first.programCount(), t.nsecsElapsed() / 1e6, gaps.longestMs());
    gaps.reset();
    t.start();
    test::waitUntil([&] { return epg.state().valueOrNull() && !epg.state().valueOrNull()->isSameAs(first); }, 120'000);
    line("epgProvider: fetched, stored and swapped in (at start)", epg.state().valueOrNull()->programCount(),
         t.nsecsElapsed() / 1e6, gaps.longestMs());
    gaps.reset();
    t.start();
    await(epg.refreshNow());
    line("epgProvider: refreshNow, fetched to swapped in", epg.state().valueOrNull()->programCount(),
         t.nsecsElapsed() / 1e6, gaps.longestMs());

    server.kill();
    server.waitForFinished();
    AppScope::resetForTesting();
    test::drainEvents();
    return 0;
}
