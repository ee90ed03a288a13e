// The video item draws libmpv's frames through OpenGL. It needs an X server:
// tests/CMakeLists.txt runs this program a second time under xvfb-run (with
// MORVET_REQUIRE_GL=1, so a missing OpenGL fails instead of skipping); the
// plain run on the offscreen platform without a display skips.
#include "features/player/engine/fake_player.h"
#include "features/player/engine/mpv_player.h"
#include "features/player/engine/mpv_video_item.h"
#include "features/player/engine/video_controller.h"

#include "support/async.h"
#include "support/media_file_server.h"
#include "support/test_media.h"

#include <QOpenGLContext>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 240;

int luma(QRgb c) { return (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000; }

bool allDark(const QImage &image, const QRect &area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (luma(image.pixel(x, y)) > 24)
                return false;
    return true;
}

// Mean absolute difference per channel between two images of equal size.
double meanDifference(const QImage &a, const QImage &b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

class VideoItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test environment asks Qt Quick for its software renderer; the
        // item needs the OpenGL scene graph.
        QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        QOpenGLContext probe;
        if (!probe.create()) {
            if (qEnvironmentVariableIsSet("MORVET_REQUIRE_GL"))
                FAIL() << "no OpenGL context under Xvfb (Mesa's software OpenGL missing?)";
            GTEST_SKIP() << "no OpenGL here (needs an X server; this test also runs as "
                            "video_item_test_under_xvfb)";
        }
    }

    void showWindow(QQuickWindow &window, MpvVideoItem *&item, VideoController *controller) {
        window.resize(kWidth, kHeight);
        item = new MpvVideoItem(window.contentItem());
        item->setSize(QSizeF(kWidth, kHeight));
        item->setController(controller);
        window.show();
    }
};

} // namespace

TEST_F(VideoItemTest, DrawsTheClipFittedInsideOnBlack) {
    MORVET_REQUIRE_TEST_MEDIA("letterbox.mp4");
    test::MediaFileServer server(test::testMediaDir());
    PlayerConfiguration config;
    config.audioOutput = QStringLiteral("null");
    MpvPlayer player(config);
    VideoController controller(&player);

    QQuickWindow window;
    MpvVideoItem *item = nullptr;
    // The stream is opened before the item has drawn anything: the player
    // waits for the item's render context instead of failing the video.
    QCoro::Task<> opening = player.open(server.url(QStringLiteral("/letterbox.mp4")).toString());
    showWindow(window, item, &controller);
    await(std::move(opening));
    ASSERT_TRUE(waitUntil([&] { return player.state().positionMs > 800; }, 8000)) << "the clip did not play";
    await(player.pause());
    test::drainEvents();
    const QImage grab = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(grab.size(), QSize(kWidth, kHeight));

    // A 4:3 frame in a 2:1 window: 320 x 240 in the middle, black at the sides.
    EXPECT_TRUE(allDark(grab, QRect(0, 0, 76, kHeight))) << "left side should be black";
    EXPECT_TRUE(allDark(grab, QRect(kWidth - 76, 0, 76, kHeight))) << "right side should be black";
    // The clip's own letterbox: 40 black rows at the top and the bottom.
    EXPECT_TRUE(allDark(grab, QRect(84, 0, 312, 36)));
    EXPECT_TRUE(allDark(grab, QRect(84, kHeight - 36, 312, 36)));

    // Where the video is, the clip's colours: the same picture libmpv itself
    // gives as a screenshot, the right way up.
    const std::optional<QImage> frame = await(player.screenshot());
    ASSERT_TRUE(frame.has_value());
    const QImage video = grab.copy(80, 0, 320, 240);
    const QImage expected = frame->convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), video.size());
    const double same = meanDifference(video, expected);
    const double flipped = meanDifference(video, expected.mirrored(false, true));
    EXPECT_LT(same, 12.0);
    EXPECT_GT(flipped, 2 * same + 10) << "the picture is upside down";
    int bright = 0;
    for (int y = 40; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            bright += luma(video.pixel(x, y)) > 24 ? 1 : 0;
    EXPECT_GT(bright, 320 * 160 * 8 / 10);

    await(player.dispose());
    test::drainEvents();
}

TEST_F(VideoItemTest, VideoFramesAreDrawnWithoutSynchronisingTheScene) {
    MORVET_REQUIRE_TEST_MEDIA("clip.mp4");
    test::MediaFileServer server(test::testMediaDir());
    PlayerConfiguration config;
    config.audioOutput = QStringLiteral("null");
    MpvPlayer player(config);
    VideoController controller(&player);
    QQuickWindow window;
    MpvVideoItem *item = nullptr;
    showWindow(window, item, &controller);
    int drawn = 0;
    int synchronised = 0;
    QObject::connect(item, &MpvVideoItem::videoFrameDrawn, [&] { ++drawn; });
    QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [&] { ++synchronised; },
                     Qt::DirectConnection);
    await(player.open(server.url(QStringLiteral("/clip.mp4")).toString()));
    ASSERT_TRUE(waitUntil([&] { return drawn > 0; }, 8000)) << "the first picture is announced";
    ASSERT_TRUE(waitUntil([&] { return player.state().positionMs > 500; }, 8000));

    // A second of play with nothing else changing: the pictures come through
    // the render thread alone, without the user-interface thread's part.
    drawn = 0;
    synchronised = 0;
    const qint64 from = player.state().positionMs;
    ASSERT_TRUE(waitUntil([&] { return player.state().positionMs > from + 1000; }, 8000));
    EXPECT_GE(drawn, 5);
    EXPECT_LT(synchronised * 2, drawn) << synchronised << " synchronisations for " << drawn << " pictures";

    await(player.dispose());
    test::drainEvents();
}

TEST_F(VideoItemTest, WithoutALibmpvPlayerDrawsBlack) {
    FakePlayer player;
    VideoController controller(&player);
    QQuickWindow window;
    MpvVideoItem *item = nullptr;
    showWindow(window, item, &controller);
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }, 5000));
    const QImage grab = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(allDark(grab, grab.rect()));
}

TEST(MpvVideoItemQml, IsATypeOfTheMorvetModule) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import Morvet\nMpvVideoItem { width: 64; height: 36 }", QUrl());
    std::unique_ptr<QObject> made(component.create());
    ASSERT_TRUE(made) << qPrintable(component.errorString());
    auto *item = qobject_cast<MpvVideoItem *>(made.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->controller(), nullptr);
    EXPECT_DOUBLE_EQ(item->width(), 64.0);
}
