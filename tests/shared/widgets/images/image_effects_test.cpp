// What the image threads do to posters and backdrops before they are shown.
#include "shared/widgets/images/image_effects.h"

#include <gtest/gtest.h>

using namespace morvet;

namespace {

TEST(ImageStyle, IdsCarryTheirOptionsAndTheAddress) {
    QString rest;
    const ImageStyle style = ImageStyle::parse("~c,r16,b2.5/http%3A%2F%2Fx%2Fa.jpg", &rest);
    EXPECT_TRUE(style.cover);
    EXPECT_EQ(style.radius, 16);
    EXPECT_EQ(style.blur, 2.5);
    EXPECT_EQ(rest, "http%3A%2F%2Fx%2Fa.jpg");
    EXPECT_EQ(style.prefix(), "~c,r16,b2.5/");
    EXPECT_TRUE(ImageStyle::parse("http%3A%2F%2Fx", &rest).isPlain());
    EXPECT_EQ(rest, "http%3A%2F%2Fx");
    EXPECT_EQ(ImageStyle().prefix(), "");
}

TEST(ImageEffects, CoverCropFillsTheBoxFromTheCentre) {
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 150; x < 250; ++x)
            wide.setPixelColor(x, y, Qt::red);
    const QImage cropped = coverCrop(wide, QSize(50, 50));
    EXPECT_EQ(cropped.size(), QSize(50, 50));
    EXPECT_EQ(cropped.pixelColor(25, 25), QColor(Qt::red)) << "the middle of the wide image";
    EXPECT_EQ(cropped.pixelColor(2, 25), QColor(Qt::red));
}

TEST(ImageEffects, BlurSpreadsAnEdgeAndKeepsFlatAreas) {
    QImage image(64, 8, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelColor(x, y, x < 32 ? Qt::black : Qt::white);
    const QImage blurred = blurImage(image, 3);
    EXPECT_EQ(blurred.size(), image.size());
    EXPECT_EQ(blurred.pixelColor(0, 4), QColor(Qt::black)) << "far from the edge nothing changes";
    EXPECT_EQ(blurred.pixelColor(63, 4), QColor(Qt::white));
    const int left = blurred.pixelColor(30, 4).red();
    const int right = blurred.pixelColor(33, 4).red();
    EXPECT_GT(left, 40);
    EXPECT_LT(right, 215);
    EXPECT_LT(left, right);
    EXPECT_EQ(blurImage(image, 0), image);
}

TEST(ImageEffects, RoundedCornersAreTransparent) {
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QImage rounded = roundCorners(image, 10);
    EXPECT_EQ(rounded.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(rounded.pixelColor(39, 59).alpha(), 0);
    EXPECT_EQ(rounded.pixelColor(20, 30), QColor(Qt::green));
    EXPECT_EQ(rounded.pixelColor(20, 0).alpha(), 255) << "edges between the corners stay";
}

TEST(ImageEffects, ShadowPatchIsSoftAroundAndSolidInside) {
    const QImage patch = ShadowImageProvider::render(20, 10);
    const int border = ShadowImageProvider::border(20, 10);
    EXPECT_EQ(patch.width(), 2 * border + 1);
    EXPECT_EQ(patch.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(patch.pixelColor(border, border).alpha(), 200);
}

} // namespace
