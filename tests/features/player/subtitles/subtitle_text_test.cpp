// The subtitle text as a person sees it, from a grab of the window: the
// outline (the style's blurred shadows) grows with its width, the background
// is a box behind the line, and the item is as large as what it draws.
#include "features/player/subtitles/subtitle_settings.h"
#include "features/player/subtitles/subtitle_text_item.h"

#include "core/theme/app_theme.h"

#include "support/async.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace morvet;

namespace {

const QColor kGround(0x80, 0x80, 0x80);

class SubtitleTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppTheme::loadFonts();
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window.setColor(kGround);
        m_window.resize(800, 300);
        m_window.show();
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Morvet\n"
                          "SubtitleText { x: 20; y: 20; width: implicitWidth; height: implicitHeight;"
                          " lines: [\"Harbor Lights\"]; maxWidth: 760 }",
                          QUrl(QStringLiteral("qrc:/test/Subtitle.qml")));
        m_item.reset(qobject_cast<SubtitleTextItem *>(component.create()));
        ASSERT_TRUE(m_item) << component.errorString().toStdString();
        m_item->setParentItem(m_window.contentItem());
    }

    // The window under the item once it shows the style.
    QImage drawn(const SubtitleSettings &settings) {
        m_item->setStyle(settings.toTextStyle());
        test::drainEvents();
        const QRectF box = m_item->mapRectToScene(QRectF(0, 0, m_item->width(), m_item->height()));
        return m_window.grabWindow().copy(box.toAlignedRect()).convertToFormat(QImage::Format_RGB32);
    }

    // Pixels well darker than the grey ground: the outline (or a dark box).
    static int darkPixels(const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 80)
                    ++dark;
            }
        }
        return dark;
    }

    static SubtitleSettings style(double outlineWidth, quint32 background = 0) {
        SubtitleSettings s;
        s.fontSize = 48;
        s.outlineWidth = outlineWidth;
        s.backgroundColor = background;
        return s;
    }

    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<SubtitleTextItem> m_item;
};

} // namespace

TEST_F(SubtitleTextTest, AWiderOutlineDrawsAWiderHalo) {
    const QImage none = drawn(style(0));
    const QImage thin = drawn(style(1));
    const QImage wide = drawn(style(6));
    EXPECT_EQ(darkPixels(none), 0); // yellow glyphs on grey, nothing around them
    EXPECT_GT(darkPixels(thin), 0);
    EXPECT_NE(thin, wide);
    EXPECT_GT(darkPixels(wide), 2 * darkPixels(thin));
    // The item grows by the halo's reach, so none of it is cut.
    EXPECT_GT(wide.width(), thin.width());
    EXPECT_GT(m_item->bleed(), 0);
}

TEST_F(SubtitleTextTest, TheBackgroundIsABoxBehindTheLine) {
    const QImage clear = drawn(style(0));
    const QImage boxed = drawn(style(0, 0xAA000000));
    EXPECT_EQ(boxed.size(), clear.size());
    // Most of the line's area is the dark box; its edges stay the ground.
    EXPECT_GT(darkPixels(boxed), boxed.width() * boxed.height() / 2);
    const QImage opaque = drawn(style(0, 0xFF000000));
    EXPECT_EQ(QColor(opaque.pixel(2, opaque.height() / 2)), QColor(Qt::black));

    // A longer text wraps at the widest the item may be, and the item grows down.
    const qreal oneLine = m_item->implicitHeight();
    m_item->setLines({QStringLiteral("Harbor Lights over the long dark water, and the boats came home late")});
    m_item->setMaxWidth(300);
    EXPECT_LE(m_item->implicitWidth(), 300);
    EXPECT_GT(m_item->implicitHeight(), 2 * oneLine - 1);
}
