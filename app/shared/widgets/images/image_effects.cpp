/*
 * Blurs, rounds and crops images, writes and reads the style prefix that asks for such effects in
 * an image id, and draws box shadows as stretchable patches. The blur approximates a Gaussian with
 * three box passes in each direction, so its cost per pixel doesn't grow with the radius. Shadows
 * use the same blur, and reach, border and render must agree on their measures, because a
 * nine-patch is cut at exactly those pixels.
 */
#include "shared/widgets/images/image_effects.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace morvet {

namespace {

// Three box widths whose passes come close to a Gaussian of sigma.
std::vector<int> boxesFor(double sigma) {
    const int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // Widths must be odd so that each box has a centre pixel and the image doesn't shift. For
    // sigma 4 the ideal is 8.06, so lower is 7 and upper 9; m is 1.5, rounded to 2, and the boxes
    // are 7, 7 and 9.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) /
                     (-4.0 * lower - 4);
    const int withLower = static_cast<int>(std::lround(m));
    std::vector<int> sizes;
    for (int i = 0; i < passes; ++i)
        sizes.push_back(i < withLower ? lower : upper);
    return sizes;
}

// One box pass of half-width r along rows (or columns), from src to dst.
void boxPass(const QImage &src, QImage &dst, int r, bool horizontal) {
    const int w = src.width();
    const int h = src.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int span = 2 * r + 1;
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](const QImage &img, int i) -> const uchar * {
            // Past either end the edge pixel is repeated, so every window has span samples and
            // borders don't darken.
            i = std::clamp(i, 0, length - 1);
            const int x = horizontal ? i : line;
            const int y = horizontal ? line : i;
            return img.constScanLine(y) + 4 * x;
        };
        int sum[4] = {0, 0, 0, 0};
        for (int i = -r; i <= r; ++i) {
            const uchar *p = at(src, i);
            for (int c = 0; c < 4; ++c)
                sum[c] += p[c];
        }
        for (int i = 0; i < length; ++i) {
            const int x = horizontal ? i : line;
            const int y = horizontal ? line : i;
            uchar *out = dst.scanLine(y) + 4 * x;
            // Adding half of span rounds to the nearest value instead of down.
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uchar>((sum[c] + span / 2) / span);
            const uchar *add = at(src, i + r + 1);
            const uchar *drop = at(src, i - r);
            for (int c = 0; c < 4; ++c)
                sum[c] += add[c] - drop[c];
        }
    }
}

} // namespace

// Zero stays zero, without the 0.5 offset, so that no blur means none at all. A radius of 10 gives
// 6.2735.
double blurSigma(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

// Cover with radius 12 and blur 8 gives "~c,r12,b8/", to be put before the image's own id; parse
// reads it back.
QString ImageStyle::prefix() const {
    if (isPlain())
        return {};
    QStringList options;
    if (cover)
        options.append(QStringLiteral("c"));
    if (radius > 0)
        options.append(QStringLiteral("r") + QString::number(radius, 'g', 4));
    if (blur > 0)
        options.append(QStringLiteral("b") + QString::number(blur, 'g', 4));
    return QLatin1Char('~') + options.join(QLatin1Char(',')) + QLatin1Char('/');
}

// Writes rest on every path, so it must not be null. An id without "~" is returned whole with a
// plain style, and one without a closing "/" leaves rest empty. Unknown options are skipped, a
// number that can't be read counts as 0, and large values are capped.
ImageStyle ImageStyle::parse(const QString &id, QString *rest) {
    ImageStyle style;
    if (!id.startsWith(QLatin1Char('~'))) {
        *rest = id;
        return style;
    }
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        *rest = QString();
        return style;
    }
    for (const QString &option : id.mid(1, slash - 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (option == QStringLiteral("c"))
            style.cover = true;
        else if (option.startsWith(QLatin1Char('r')))
            style.radius = std::clamp(option.mid(1).toDouble(), 0.0, 1000.0);
        else if (option.startsWith(QLatin1Char('b')))
            style.blur = std::clamp(option.mid(1).toDouble(), 0.0, 200.0);
    }
    *rest = id.mid(slash + 1);
    return style;
}

QImage blurImage(const QImage &image, double sigma) {
    if (sigma <= 0 || image.isNull())
        return image;
    // Premultiplied, so that averaging doesn't let the colour of transparent pixels bleed into
    // visible ones.
    QImage a = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage b(a.size(), a.format());
    for (const int box : boxesFor(sigma)) {
        const int r = (box - 1) / 2;
        if (r <= 0)
            continue;
        // Rows go from a to b and columns back again, so a holds the result after every box.
        boxPass(a, b, r, true);
        boxPass(b, a, r, false);
    }
    return a;
}

QImage roundCorners(const QImage &image, double radius) {
    if (radius <= 0 || image.isNull())
        return image;
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(image));
    // Capped at half the shorter side: a 100 by 60 image with radius 50 is rounded by 30.
    const double r = std::min(radius, std::min(image.width(), image.height()) / 2.0);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(image.size())), r, r);
    painter.end();
    return out;
}

QImage coverCrop(const QImage &image, const QSize &size) {
    if (image.isNull() || size.isEmpty() || image.size() == size)
        return image;
    const double scale = std::max(double(size.width()) / image.width(), double(size.height()) / image.height());
    // Rounded up and never below the target, or the crop could reach outside the scaled image and
    // pick up empty pixels. For 400 by 200 into 100 by 100 the scale is 0.5, the scaled size 200
    // by 100, and the crop starts at x = 50.
    const QSize scaled(std::max(size.width(), static_cast<int>(std::ceil(image.width() * scale))),
                       std::max(size.height(), static_cast<int>(std::ceil(image.height() * scale))));
    const QImage big = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return big.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                    size.height());
}

int ShadowImageProvider::reach(double blur) { return static_cast<int>(std::ceil(3 * blurSigma(blur))); }

int ShadowImageProvider::border(double blur, double radius) {
    // The box's corner plus the blur on both sides of its edge: the middle
    // of the patch is solid.
    return 2 * reach(blur) + static_cast<int>(std::ceil(radius));
}

QImage ShadowImageProvider::render(double blur, double radius) {
    const double sigma = blurSigma(blur);
    const int pad = reach(blur);
    const int edge = border(blur, radius);
    // One pixel is left between the borders for stretching. Blur 10 and radius 8 give a reach of
    // 19, a border of 46 and a side of 93.
    const int side = 2 * edge + 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painting before the blur reads the image.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(pad, pad, side - 2 * pad, side - 2 * pad), radius, radius);
    }
    return blurImage(image, sigma);
}

// The id is "blur/radius"; a missing or unreadable part counts as 0. The caps bound the patch at
// 901 pixels a side. The requested size is ignored, since scaling would move the borders.
QImage ShadowImageProvider::requestImage(const QString &id, QSize *size, const QSize &) {
    const QStringList parts = id.split(QLatin1Char('/'));
    const double blur = std::clamp(parts.value(0).toDouble(), 0.0, 100.0);
    const double radius = std::clamp(parts.value(1).toDouble(), 0.0, 100.0);
    const QImage image = render(blur, radius);
    if (size)
        *size = image.size();
    return image;
}

} // namespace morvet
