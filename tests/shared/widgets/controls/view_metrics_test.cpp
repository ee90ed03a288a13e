#include "shared/widgets/controls/view_metrics.h"

#include <gtest/gtest.h>

using namespace morvet;

TEST(ViewMetrics, FadingHeaderOpacityAtWorkedHeights) {
    struct Case {
        double height, opacity;
    };
    const Case cases[] = {
        {520, 1},           {700, 1},  {56, 0}, {20, 0},
        {288, 0.315357},    // half open: the ease-in value of 0.5
        {172, 0.093465},    // a quarter open
        {404, 0.621862},    // three quarters open
    };
    for (const Case &c : cases)
        EXPECT_NEAR(fadingHeaderOpacity(c.height), c.opacity, 1e-5) << c.height;
    EXPECT_NEAR(easeIn(0.5), 0.315357, 1e-5);
}

TEST(ViewMetrics, TrailerDialogSizeByWindowWidth) {
    struct Case {
        double window, width, height;
    };
    const Case cases[] = {{600, 600, 337.5}, {2000, 1280, 720}, {1000, 850, 478.125}, {300, 600, 337.5}};
    for (const Case &c : cases) {
        const QSizeF size = trailerDialogSize(c.window);
        EXPECT_DOUBLE_EQ(size.width(), c.width) << c.window;
        EXPECT_DOUBLE_EQ(size.height(), c.height) << c.window;
    }
    // Fitted into the window with 24 pixels on each side, still 16:9.
    struct Fit {
        double windowWidth, windowHeight, width, height;
    };
    const Fit fits[] = {{600, 900, 552, 310.5}, {2000, 1200, 1280, 720}, {2000, 500, 452 * 16.0 / 9.0, 452}};
    for (const Fit &f : fits) {
        const QSizeF size = fittedTrailerDialog(f.windowWidth, f.windowHeight);
        EXPECT_NEAR(size.width(), f.width, 1e-9) << f.windowWidth << "x" << f.windowHeight;
        EXPECT_NEAR(size.height(), f.height, 1e-9) << f.windowWidth << "x" << f.windowHeight;
    }
}

TEST(ViewMetrics, ImageViewerDecodeWidth) {
    EXPECT_EQ(viewerDecodeWidth(1920, 1), 1920);
    EXPECT_EQ(viewerDecodeWidth(1920, 2), 2560);
    EXPECT_EQ(viewerDecodeWidth(1000.7, 1.5), 1501);
    EXPECT_EQ(viewerDecodeWidth(0.4, 1), 1);
}
