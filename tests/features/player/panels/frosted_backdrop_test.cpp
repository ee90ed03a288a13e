// The frosted ground of the player's panels as a person sees it: blurred up
// to the rounded edge, in the corners too, and nothing of it outside the
// rounding. It draws through OpenGL, so it needs an X server:
// tests/CMakeLists.txt runs this program a second time under xvfb-run (with
// MORVET_REQUIRE_GL=1); the plain run on the offscreen platform skips.
#include "features/player/panels/rounded_texture_item.h"

#include <QImage>
#include <QOpenGLContext>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Where the ground lies in the window, and its corner radius.
constexpr int kLeft = 40, kTop = 40, kWidth = 240, kHeight = 160;
constexpr double kRadius = 12;

int difference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The item that draws the blurred picture cut to the corners, at or below `item`.
morvet::RoundedTextureItem *roundedGround(QQuickItem *item) {
    if (auto *found = qobject_cast<morvet::RoundedTextureItem *>(item))
        return found;
    for (QQuickItem *child : item->childItems()) {
        if (auto *found = roundedGround(child))
            return found;
    }
    return nullptr;
}

class FrostedBackdropTest : public ::testing::Test {
protected:
    // Before the fixture's window is made.
    static void SetUpTestSuite() {
        // The test environment asks Qt Quick for its software renderer, which
        // draws the ground without its rounding; the player's screen draws
        // through OpenGL.
        QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }

    void SetUp() override {
        QOpenGLContext probe;
        if (!probe.create()) {
            if (qEnvironmentVariableIsSet("MORVET_REQUIRE_GL"))
                FAIL() << "no OpenGL context under Xvfb (Mesa's software OpenGL missing?)";
            GTEST_SKIP() << "no OpenGL here (needs an X server; this test also runs as "
                            "frosted_backdrop_test_under_xvfb)";
        }
    }

    // Shows `picture` in the window with the ground over it.
    void load(const QImage &picture) {
        ASSERT_TRUE(m_dir.isValid());
        const QString file = m_dir.filePath(QStringLiteral("picture%1.png").arg(++m_pictures));
        ASSERT_TRUE(picture.save(file));

        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&m_engine);
        component.setData(QStringLiteral(R"(
import QtQuick
import Morvet
Item {
    property alias radius: frost.radius
    property alias frosted: frost.visible
    Image { id: video; source: "%1"; smooth: false }
    FrostedBackdrop {
        id: frost
        x: %2; y: %3; width: %4; height: %5
        source: video
        tint: "transparent"
    }
})")
                              .arg(QUrl::fromLocalFile(file).toString())
                              .arg(kLeft)
                              .arg(kTop)
                              .arg(kWidth)
                              .arg(kHeight)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/test/Frost.qml")));
        m_scene.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(m_scene) << component.errorString().toStdString();
        ASSERT_TRUE(roundedGround(m_scene.get())) << "the ground is not drawn cut to its corners";
        m_window.resize(320, 240);
        m_scene->setParentItem(m_window.contentItem());
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        if (m_window.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
            if (qEnvironmentVariableIsSet("MORVET_REQUIRE_GL"))
                FAIL() << "the window does not draw through OpenGL";
            GTEST_SKIP() << "the window does not draw through OpenGL here";
        }
    }

    QImage grab(bool frosted, double radius) {
        m_scene->setProperty("frosted", frosted);
        m_scene->setProperty("radius", radius);
        m_window.grabWindow(); // the blurred texture is made on the way
        return m_window.grabWindow().convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir m_dir;
    int m_pictures = 0;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_scene;
};

} // namespace

// In each corner square: inside the rounding the ground is the same blur as
// a square ground's, outside it the picture shows as it is.
TEST_F(FrostedBackdropTest, TheBlurFillsTheRoundedCornersAndNothingBeyond) {
    // A black picture with a white band along the ground's edges, narrower
    // than the blur's grain: the ground is black up to its edge, and where it
    // does not draw the band shows.
    constexpr int band = 8;
    QImage banded(320, 240, QImage::Format_RGB32);
    banded.fill(qRgb(0, 0, 0));
    for (int y = kTop; y < kTop + kHeight; ++y) {
        for (int x = kLeft; x < kLeft + kWidth; ++x) {
            if (x < kLeft + band || x >= kLeft + kWidth - band || y < kTop + band || y >= kTop + kHeight - band)
                banded.setPixel(x, y, qRgb(255, 255, 255));
        }
    }
    load(banded);
    if (HasFatalFailure() || IsSkipped())
        return;
    const QImage picture = grab(false, 0);
    const QImage square = grab(true, 0);
    const QImage rounded = grab(true, kRadius);
    ASSERT_EQ(rounded.size(), QSize(320, 240));

    // The blur is there at all: the band at the middle of the top edge is
    // drawn over, the same in both.
    const QPoint top(kLeft + kWidth / 2, kTop + band / 2);
    EXPECT_GT(difference(square.pixel(top), picture.pixel(top)), 160);
    EXPECT_LE(difference(rounded.pixel(top), square.pixel(top)), 16);

    int inside = 0, outside = 0, blurredInside = 0;
    const double r = kRadius;
    for (const QPointF centre : {QPointF(kLeft + r, kTop + r), QPointF(kLeft + kWidth - r, kTop + r),
                                 QPointF(kLeft + r, kTop + kHeight - r),
                                 QPointF(kLeft + kWidth - r, kTop + kHeight - r)}) {
        const int x0 = centre.x() < kLeft + kWidth / 2 ? kLeft : kLeft + kWidth - int(r);
        const int y0 = centre.y() < kTop + kHeight / 2 ? kTop : kTop + kHeight - int(r);
        for (int y = y0; y < y0 + int(r); ++y) {
            for (int x = x0; x < x0 + int(r); ++x) {
                const double d = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
                if (d < r - 1.5) {
                    ++inside;
                    blurredInside += difference(square.pixel(x, y), picture.pixel(x, y)) > 60;
                    EXPECT_LE(difference(rounded.pixel(x, y), square.pixel(x, y)), 24)
                        << "unblurred at " << x << "," << y;
                } else if (d > r + 1.5) {
                    ++outside;
                    EXPECT_LE(difference(rounded.pixel(x, y), picture.pixel(x, y)), 8)
                        << "drawn beyond the rounding at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_GT(inside, 200);
    EXPECT_GT(outside, 40);
    EXPECT_GT(blurredInside, inside / 3) << "the picture does not tell the blur from the sharp picture";
}

// The ground shows what lies under it the right way up and the right way
// round: under a panel whose upper left quarter is white on black, its upper
// left is light and the rest dark.
TEST_F(FrostedBackdropTest, TheBlurKeepsThePictureUpright) {
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 0));
    for (int y = kTop; y < kTop + kHeight / 2; ++y)
        for (int x = kLeft; x < kLeft + kWidth / 2; ++x)
            picture.setPixel(x, y, qRgb(255, 255, 255));
    load(picture);
    if (HasFatalFailure() || IsSkipped())
        return;
    for (const double radius : {0.0, kRadius}) {
        SCOPED_TRACE(radius);
        const QImage frosted = grab(true, radius);
        const int inset = 24;
        EXPECT_GT(qRed(frosted.pixel(kLeft + inset, kTop + inset)), 160);
        EXPECT_LT(qRed(frosted.pixel(kLeft + kWidth - inset, kTop + inset)), 96);
        EXPECT_LT(qRed(frosted.pixel(kLeft + inset, kTop + kHeight - inset)), 96);
        EXPECT_LT(qRed(frosted.pixel(kLeft + kWidth - inset, kTop + kHeight - inset)), 96);
    }
}
