// Does Qt 6.4's limit of six HTTP/1 connections per host and manager hold up
// the artwork of a first screen? A loopback artwork server answers every
// poster after a delay that stands for a distant server's round trip and
// think time (the stand-in panel of scripts/try answers at once). For each
// delay the bench loads one first screen's posters (distinct addresses, all
// asked for at once, as the delegates of a page do):
//   provider   through the image provider the screens use
//   1 manager  raw GETs through one QNetworkAccessManager
//   4 managers the same GETs spread over four managers (24 connections)
// and prints the time until the last poster is in; and, for the TMDB side of
// a home page, as many JSON GETs at once through the application's
// HttpClient (four managers in turn), the way TMDB lookups are made.
//
//   connections_per_host_bench [posters]
#include "core/config/app_paths.h"
#include "core/network/http_client.h"
#include "shared/widgets/images/net_image_provider.h"

#include "support/test_http_server.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQuickImageResponse>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace morvet;

namespace {

QByteArray posterJpeg() {
    QImage image(300, 450, QImage::Format_RGB32);
    image.fill(QColor(0x14, 0xB8, 0xA6));
    QPainter painter(&image);
    for (int i = 0; i < 30; ++i)
        painter.fillRect(i * 10, i * 15, 40, 40, QColor::fromHsv(i * 12, 200, 200));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

void waitFor(const std::function<bool()> &done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

double throughProvider(NetImageProvider &provider, const QStringList &addresses) {
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QQuickImageResponse>> responses;
    int finished = 0;
    for (const QString &address : addresses) {
        responses.emplace_back(provider.requestImageResponse(address, QSize(200, 300)));
        QObject::connect(responses.back().get(), &QQuickImageResponse::finished, [&] { ++finished; });
    }
    waitFor([&] { return finished == int(addresses.size()); });
    return double(clock.nsecsElapsed()) / 1e6;
}

double throughManagers(int managers, const QStringList &addresses) {
    std::vector<std::unique_ptr<QNetworkAccessManager>> pool;
    for (int i = 0; i < managers; ++i)
        pool.push_back(std::make_unique<QNetworkAccessManager>());
    QElapsedTimer clock;
    clock.start();
    int finished = 0;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        QNetworkReply *reply = pool[size_t(i % managers)]->get(QNetworkRequest(QUrl(addresses[i])));
        QObject::connect(reply, &QNetworkReply::finished, [&finished, reply] {
            reply->readAll();
            reply->deleteLater();
            ++finished;
        });
    }
    waitFor([&] { return finished == int(addresses.size()); });
    return double(clock.nsecsElapsed()) / 1e6;
}

QCoro::Task<> fetchOne(HttpClient &client, QString address, int &finished) {
    HttpRequest request;
    request.url = QUrl(address);
    try {
        QCoro::Task<HttpResponse> getting = client.get(std::move(request));
        co_await getting;
    } catch (const HttpError &e) {
        std::printf("request failed: %s\n", qPrintable(e.message()));
    }
    ++finished; // a failure ends the wait too
}

double throughHttpClient(HttpClient &client, const QStringList &addresses) {
    QElapsedTimer clock;
    clock.start();
    int finished = 0;
    std::vector<QCoro::Task<>> running;
    for (const QString &address : addresses)
        running.push_back(fetchOne(client, address, finished));
    waitFor([&] { return finished == int(addresses.size()); });
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int posters = argc > 1 ? std::atoi(argv[1]) : 48;
    QTemporaryDir home;
    AppPaths::setRootsForTesting(home.filePath("support"), home.filePath("docs"), home.filePath("cache"));

    const QByteArray jpeg = posterJpeg();
    int delayMs = 0;
    test::TestHttpServer server;
    server.routePrefix("/artwork/", [&](const test::TestRequest &) {
        return test::TestResponse::withType("image/jpeg", jpeg).delayed(delayMs);
    });
    // A TMDB details reply of a usual size.
    const QByteArray details = "{\"id\":1,\"title\":\"T\",\"overview\":\"" + QByteArray(1500, 'x') + "\"}";
    server.routePrefix("/3/", [&](const test::TestRequest &) {
        return test::TestResponse::json(details).delayed(delayMs);
    });
    HttpClient client;

    std::printf("%d posters of %lld bytes each, all asked for at once\n", posters, static_cast<long long>(jpeg.size()));
    std::printf("%-10s %12s %12s %12s %12s\n", "delay", "provider", "1 manager", "4 managers", "HttpClient");
    int round = 0;
    for (const int delay : {0, 20, 60, 150}) {
        delayMs = delay;
        double ms[4] = {};
        for (int method = 0; method < 4; ++method) {
            // Fresh addresses each time: nothing comes from a cache.
            QStringList addresses;
            for (int i = 0; i < posters; ++i)
                addresses.append(server.url(method == 3 ? QStringLiteral("/3/movie/%1%2").arg(round).arg(i)
                                                        : QStringLiteral("/artwork/%1/%2.jpg").arg(round).arg(i))
                                     .toString());
            ++round;
            if (method == 0) {
                NetImageProvider provider;
                ms[0] = throughProvider(provider, addresses);
            } else if (method == 3) {
                ms[3] = throughHttpClient(client, addresses);
            } else {
                ms[method] = throughManagers(method == 1 ? 1 : 4, addresses);
            }
        }
        std::printf("%7d ms %9.0f ms %9.0f ms %9.0f ms %9.0f ms\n", delay, ms[0], ms[1], ms[2], ms[3]);
    }
    return 0;
}
