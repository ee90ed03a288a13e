#include "shared/widgets/images/net_image_provider.h"

#include "support/async.h"
#include "support/files.h"
#include "support/test_http_server.h"

#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace morvet;
using morvet::test::waitUntil;

namespace {

QByteArray pngOf(const QSize &size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A loopback image server that counts what it is asked.
class ImageServer {
public:
    ImageServer() : m_png(pngOf(QSize(400, 600))) {
        m_server.route("/poster.png", [this] {
            ++m_requests;
            return QHttpServerResponse("image/png", m_png);
        });
        m_server.route("/page.html", [this] {
            ++m_requests;
            return QHttpServerResponse("text/html", QByteArray("<html>no image</html>"));
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    int requests() const { return m_requests; }

private:
    QHttpServer m_server;
    QByteArray m_png;
    std::atomic<int> m_requests{0};
    quint16 m_port = 0;
};

struct Loaded {
    QImage image;
    QString error;
};

Loaded load(NetImageProvider &provider, const QString &id, const QSize &size = {}) {
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, size));
    bool finished = false;
    QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { finished = true; });
    EXPECT_TRUE(waitUntil([&] { return finished; })) << id.toStdString();
    Loaded out;
    out.error = response->errorString();
    if (out.error.isEmpty()) {
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        out.image = factory ? factory->image() : QImage();
    }
    return out;
}

} // namespace

TEST(NetImageProvider, CachesInMemoryAndOnDiskAndClearsBoth) {
    ImageServer server;
    QTemporaryDir disk;
    NetImageCache cache(disk.filePath("images"));
    NetImageProvider provider(cache);

    const Loaded first = load(provider, server.url("/poster.png"), QSize(100, 150));
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_EQ(first.image.size(), QSize(100, 150)); // decoded no larger than asked
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(cache.memoryCount(), 1);
    EXPECT_EQ(cache.diskCount(), 1);

    const Loaded again = load(provider, server.url("/poster.png"), QSize(100, 150));
    EXPECT_EQ(again.image.size(), QSize(100, 150));
    EXPECT_EQ(server.requests(), 1); // from memory, no request

    // A fresh memory cache over the same folder finds the file on disk.
    NetImageCache other(disk.filePath("images"));
    NetImageProvider second(other);
    const Loaded fromDisk = load(second, ImageCacheBridge::source(server.url("/poster.png")).mid(12));
    EXPECT_EQ(fromDisk.image.size(), QSize(400, 600));
    EXPECT_EQ(server.requests(), 1);

    cache.clear();
    EXPECT_EQ(cache.memoryCount(), 0);
    EXPECT_EQ(cache.memoryBytes(), 0);
    EXPECT_EQ(cache.diskCount(), 0);
    const Loaded afterClear = load(provider, server.url("/poster.png"), QSize(100, 150));
    EXPECT_TRUE(afterClear.error.isEmpty());
    EXPECT_EQ(server.requests(), 2);
}

// The disk cache tells what its user watches: its folders and files are the
// user's alone.
TEST(NetImageProvider, TheDiskCacheIsOwnerOnly) {
    ImageServer server;
    QTemporaryDir disk;
    NetImageCache cache(disk.filePath("cache/morvet/images"));
    NetImageProvider provider(cache);
    ASSERT_TRUE(load(provider, server.url("/poster.png")).error.isEmpty());
    const QStringList files = QDir(disk.filePath("cache/morvet/images")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(test::modeOf(disk.filePath("cache/morvet/images/") + files.first()), 0600);
    EXPECT_EQ(test::modeOf(disk.filePath("cache/morvet/images")), 0700);
    EXPECT_EQ(test::modeOf(disk.filePath("cache/morvet")), 0700);
}

TEST(NetImageProvider, LoadsOnlyHttpAndHttpsImages) {
    ImageServer server;
    QTemporaryDir disk;
    NetImageCache cache(disk.filePath("images"));
    NetImageProvider provider(cache);
    for (const char *address : {"file:///etc/passwd", "ftp://127.0.0.1/poster.png", "qrc:/assets/config.json",
                                "data:image/png;base64,iVBORw0KGgo=", "/etc/passwd", "javascript:alert(1)", "http://"}) {
        const Loaded refused = load(provider, QString::fromUtf8(address));
        EXPECT_FALSE(refused.error.isEmpty()) << address;
        EXPECT_TRUE(refused.image.isNull()) << address;
    }
    EXPECT_EQ(server.requests(), 0);

    const Loaded missing = load(provider, server.url("/nothing.png"));
    EXPECT_FALSE(missing.error.isEmpty());
    const Loaded notAnImage = load(provider, server.url("/page.html"));
    EXPECT_FALSE(notAnImage.error.isEmpty());
    EXPECT_EQ(cache.diskCount(), 0); // nothing that failed is kept

    // Error texts never carry credentials.
    const Loaded secret = load(provider, "http://user:hunter2@127.0.0.1:1/x.png");
    EXPECT_FALSE(secret.error.contains("hunter2")) << secret.error.toStdString();
}

// The engine deletes an image response only after it has finished, so one
// that it cancels finishes at once, whatever became of its load (here the
// provider goes before the load ever ran), and only once.
TEST(NetImageProvider, ACancelledLoadFinishesAtOnce) {
    QTemporaryDir disk;
    NetImageCache cache(disk.filePath("images"));
    auto provider = std::make_unique<NetImageProvider>(cache);
    std::unique_ptr<QQuickImageResponse> response(
        provider->requestImageResponse(QStringLiteral("http://127.0.0.1:9/poster.png"), QSize(100, 150)));
    int finished = 0;
    QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { ++finished; });
    provider.reset();
    response->cancel();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(response->errorString().isEmpty());
    morvet::test::drainEvents();
    EXPECT_EQ(finished, 1);
}

// A list that scrolls makes its delegates again and again, and each one asks
// for its picture: a backdrop that failed (401) is asked for once, however
// often it comes back on the screen and while its first request still runs;
// a good one once too. Clearing the caches asks again.
TEST(NetImageProvider, AScrolledPageAsksForAFailedImageOnce) {
    test::TestHttpServer server;
    test::TestResponse refused = test::TestResponse::json(R"({"status_code":7,"status_message":"Invalid API key"})", 401);
    refused.delayMs = 150; // still in flight while the next delegates ask
    server.route("/t/p/w1280/failed.jpg", refused);
    server.route("/t/p/w1280/good.png", test::TestResponse::withType("image/png", pngOf(QSize(64, 36))));
    const auto asked = [&server](const QString &path) {
        int n = 0;
        for (const test::TestRequest &request : server.requests())
            n += request.path == path ? 1 : 0;
        return n;
    };

    QTemporaryDir disk;
    NetImageCache cache(disk.filePath("images"));
    auto *provider = new NetImageProvider(cache);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(NetImageProvider::kProviderId, provider);
    QQuickWindow window;
    window.resize(800, 600);
    window.show();
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Morvet
ListView {
    id: list
    property string failed
    property string good
    width: 800
    height: 600
    cacheBuffer: 0
    model: 400
    delegate: Item {
        id: row
        required property int index
        width: 800
        height: 120
        NetImage {
            width: 320
            height: 110
            address: row.index % 4 === 0 ? list.good : list.failed
        }
    }
})", QUrl(QStringLiteral("qrc:/test/Scrolled.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("failed"), server.url("/t/p/w1280/failed.jpg").toString()},
         {QStringLiteral("good"), server.url("/t/p/w1280/good.png").toString()}}));
    auto *list = qobject_cast<QQuickItem *>(object.get());
    ASSERT_TRUE(list);
    list->setParentItem(window.contentItem());

    // Five turns of the wheel down and back, a frame drawn at each step.
    for (int turn = 0; turn < 5; ++turn) {
        for (int step = 0; step <= 12; ++step) {
            const int down = turn % 2 == 0 ? step : 12 - step;
            list->setProperty("contentY", down * 300);
            window.grabWindow();
            test::drainEvents();
        }
    }
    ASSERT_TRUE(waitUntil([&] { return asked("/t/p/w1280/failed.jpg") >= 1 && !list->property("moving").toBool(); }));
    list->setProperty("contentY", 0);
    window.grabWindow();
    // Every picture on the screen has its answer.
    ASSERT_TRUE(waitUntil([&] {
        bool settled = true;
        for (QQuickItem *image : list->findChildren<QQuickItem *>()) {
            if (image->inherits("QQuickImage") && image->isVisible())
                settled = settled && image->property("status").toInt() != 2; // Image.Loading
        }
        return settled;
    }));
    EXPECT_EQ(asked("/t/p/w1280/failed.jpg"), 1);
    EXPECT_EQ(asked("/t/p/w1280/good.png"), 1);
    EXPECT_EQ(provider->networkRequests(), 2);

    // Asked once more, the failure answers from memory; after the caches
    // were cleared the address is asked again.
    EXPECT_FALSE(load(*provider, server.url("/t/p/w1280/failed.jpg").toString(), QSize(320, 110)).error.isEmpty());
    EXPECT_EQ(asked("/t/p/w1280/failed.jpg"), 1);
    cache.clear();
    EXPECT_FALSE(load(*provider, server.url("/t/p/w1280/failed.jpg").toString(), QSize(320, 110)).error.isEmpty());
    EXPECT_EQ(asked("/t/p/w1280/failed.jpg"), 2);
}

TEST(NetImageCache, EvictsTheLeastRecentlyUsedPastEitherLimit) {
    QTemporaryDir disk;
    NetImageCache cache(disk.filePath("images"));
    EXPECT_EQ(cache.maxImages(), 3000);
    EXPECT_EQ(cache.maxBytes(), 314572800);

    QImage small(10, 10, QImage::Format_ARGB32); // 400 bytes
    cache.setLimits(2, 1'000'000);
    cache.memoryPut("a", small);
    cache.memoryPut("b", small);
    ASSERT_TRUE(cache.memoryGet("a")); // a is now the most recent
    cache.memoryPut("c", small);
    EXPECT_EQ(cache.memoryCount(), 2);
    EXPECT_FALSE(cache.memoryGet("b"));
    EXPECT_TRUE(cache.memoryGet("a"));
    EXPECT_TRUE(cache.memoryGet("c"));

    cache.setLimits(100, 1000);
    cache.memoryPut("d", small);
    EXPECT_EQ(cache.memoryBytes(), 800);
    EXPECT_EQ(cache.memoryCount(), 2);
    EXPECT_FALSE(cache.memoryGet("a"));
}

TEST(NetImageProvider, DecodeSizeFitsInsideTheRequestedBox) {
    struct Case {
        QSize original, requested, expected;
    };
    const Case cases[] = {
        {{400, 600}, {}, {400, 600}},
        {{400, 600}, {100, 150}, {100, 150}},
        {{400, 600}, {200, 0}, {200, 300}},
        {{400, 600}, {0, 300}, {200, 300}},
        {{400, 600}, {200, 200}, {133, 200}},
        {{400, 600}, {800, 1200}, {400, 600}}, // never enlarged
        {{400, 600}, {-1, -1}, {400, 600}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NetImageProvider::decodeSize(c.original, c.requested), c.expected);
    EXPECT_EQ(ImageCacheBridge::source("https://img.test/a b.png?x=1&y=2"),
              "image://net/https%3A%2F%2Fimg.test%2Fa%20b.png%3Fx%3D1%26y%3D2");
    EXPECT_EQ(NetImageProvider::addressOf("https%3A%2F%2Fimg.test%2Fa%20b.png%3Fx%3D1%26y%3D2"),
              "https://img.test/a b.png?x=1&y=2");
    EXPECT_EQ(ImageCacheBridge::source("  "), QString());
}
