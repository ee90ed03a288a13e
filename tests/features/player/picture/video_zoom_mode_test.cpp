/*
 * Checks how a zoom mode becomes a scale factor for the video and how the two notifiers report
 * changes. The fixed modes give fixed factors, while Fill works from measured black bars, given as
 * fractions of the frame, and the window size. Fill without a measurement leaves the picture at
 * 1.0, one it can't use gives 1.2, and a usable one is capped at 2.5. The notifiers hold the
 * chosen mode and the last measurement and signal through ProviderBase::changed.
 */
#include "features/player/picture/video_zoom_mode.h"

#include "core/l10n/translations.h"

#include <gtest/gtest.h>

using namespace morvet;

namespace {

// With 0.12 at top and bottom, 1 - 0.24 = 0.76 of the height is picture. The default frame has the
// shape of the 1920x1080 window used below, so the bars alone decide the scale.
BlackBarResult bars(double top, double bottom, double left = 0, double right = 0, int w = 1920, int h = 1080) {
    return BlackBarResult{top, bottom, left, right, w, h, 3};
}

} // namespace

TEST(VideoZoomMode, ModesInOrderAndTheZKeyCycle) {
    ASSERT_EQ(videoZoomModes().size(), 4);
    // The labels read in Turkish as they always did.
    const Translations turkish(QStringLiteral("tr"), Translations::readFlatTable(QStringLiteral("tr"), QString()));
    EXPECT_EQ(turkish.t(QString::fromLatin1(videoZoomModeInfo(VideoZoomMode::Auto).labelKey)), "Otomatik");
    EXPECT_EQ(turkish.t(QString::fromLatin1(videoZoomModeInfo(VideoZoomMode::Fill).labelKey)), "Ekranı Doldur");
    EXPECT_EQ(nextZoomMode(VideoZoomMode::Auto), VideoZoomMode::Cinema21x9);
    EXPECT_EQ(nextZoomMode(VideoZoomMode::Cinema21x9), VideoZoomMode::Classic4x3);
    EXPECT_EQ(nextZoomMode(VideoZoomMode::Classic4x3), VideoZoomMode::Fill);
    EXPECT_EQ(nextZoomMode(VideoZoomMode::Fill), VideoZoomMode::Auto);

    VideoZoomNotifier zoom;
    int changes = 0;
    QObject::connect(&zoom, &ProviderBase::changed, [&] { ++changes; });
    zoom.set(VideoZoomMode::Fill);
    // cycle() returns the mode it has just switched to, and the step from Fill wraps round to the
    // first mode. It signals once, as set() did, which makes two.
    EXPECT_EQ(zoom.cycle(), VideoZoomMode::Auto);
    EXPECT_EQ(changes, 2);
}

TEST(VideoZoomMode, ResolvesTheScaleForTheWindow) {
    const QSizeF window(1920, 1080);
    struct Row {
        const char *name;
        VideoZoomMode mode;
        std::optional<BlackBarResult> fill;
        QSizeF window;
        double expected;
    };
    // Fill takes the larger of the width and height ratios. Side bars of 0.125 leave 1440 of 1920
    // pixels, so the width asks for 1.333 and the height for 1, giving 1.333. Bars of 0.34 leave
    // 0.32 of the height, and 1 / 0.32 = 3.125 is cut to 2.5.
    const Row rows[] = {
        {"auto", VideoZoomMode::Auto, bars(0.12, 0.12), window, 1.0},
        {"cinema", VideoZoomMode::Cinema21x9, std::nullopt, window, 1.35},
        {"classic", VideoZoomMode::Classic4x3, std::nullopt, window, 1.3333333333},
        {"fill without a result", VideoZoomMode::Fill, std::nullopt, window, 1.0},
        {"2.39:1 film with 12 % bars", VideoZoomMode::Fill, bars(0.12, 0.12), window, 1080.0 / (1080.0 * 0.76)},
        {"bars of 1 % are too thin", VideoZoomMode::Fill, bars(0.01, 0.01), window, 1.2},
        {"10 % over 2 % is too uneven", VideoZoomMode::Fill, bars(0.10, 0.02), window, 1.2},
        {"side bars count too", VideoZoomMode::Fill, bars(0, 0, 0.125, 0.125), window, 1.0 / 0.75},
        {"limited to 2.5", VideoZoomMode::Fill, bars(0.34, 0.34), window, 2.5},
        // A wide frame fits by its width: 1080 / (800 x 0.96).
        {"fit by width", VideoZoomMode::Fill, bars(0.02, 0.02, 0, 0, 1920, 800), window, 1080.0 / 768.0},
        {"empty window", VideoZoomMode::Fill, bars(0.12, 0.12), QSizeF(0, 1080), 1.2},
        {"no frame size", VideoZoomMode::Fill, bars(0.12, 0.12, 0, 0, 0, 0), window, 1.2},
        {"no content left", VideoZoomMode::Fill, bars(0.5, 0.5), window, 1.2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(zoomScaleFor(row.mode, row.fill, row.window), row.expected, 1e-9);
    }
    // The worked example: about 1.32.
    EXPECT_NEAR(zoomScaleFor(VideoZoomMode::Fill, bars(0.12, 0.12), window), 1.32, 0.005);
    // A computed 3.1 is limited to 2.5 (content of 1/3.1 of the height).
    const double bar = (1.0 - 1.0 / 3.1) / 2.0;
    EXPECT_DOUBLE_EQ(zoomScaleFor(VideoZoomMode::Fill, bars(bar, bar), window), 2.5);
}

TEST(DynamicFillResult, HoldsOneResultAndClears) {
    DynamicFillResultNotifier fill;
    int changes = 0;
    QObject::connect(&fill, &ProviderBase::changed, [&] { ++changes; });
    fill.set(bars(0.1, 0.1));
    // Setting an equal result again is silent, so the count stays at 1; clearing a held result is
    // a change of its own.
    fill.set(bars(0.1, 0.1));
    EXPECT_EQ(changes, 1);
    fill.clear();
    EXPECT_FALSE(fill.value().has_value());
    EXPECT_EQ(changes, 2);
}
