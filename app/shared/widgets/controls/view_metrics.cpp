/*
 * Works out sizes, opacities and drag positions for shared views from plain numbers, keeping no
 * state between calls. Results are clamped or guarded, so a tiny window or a zero height still
 * gives a usable value.
 */
#include "shared/widgets/controls/view_metrics.h"

#include "shared/widgets/images/image_effects.h"

#include <algorithm>
#include <cmath>

namespace morvet {

namespace {

// One coordinate of a cubic Bézier from (0, 0) to (1, 1) with the control
// values a and b, at the parameter m.
double bezier(double a, double b, double m) {
    return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
}

} // namespace

double easeIn(double t) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // Find the parameter whose x is t, then read its y.
    double low = 0;
    double high = 1;
    double m = 0.5;
    // x grows steadily with m, so halving the interval closes in on the one parameter where x is
    // t; 60 halvings exhaust a double's precision. For t = 0.5 this finds m near 0.374 and returns
    // about 0.315.
    for (int i = 0; i < 60; ++i) {
        m = (low + high) / 2;
        if (bezier(0.42, 1.0, m) < t)
            low = m;
        else
            high = m;
    }
    return bezier(0.0, 1.0, m);
}

double fadingHeaderOpacity(double h, double expanded, double collapsed) {
    const double range = expanded - collapsed;
    // No room to fade: avoids dividing by zero and switches at expanded instead.
    if (range <= 0)
        return h >= expanded ? 1 : 0;
    return easeIn(std::clamp((h - collapsed) / range, 0.0, 1.0));
}

QSizeF trailerDialogSize(double windowWidth) {
    const double width = std::clamp(windowWidth * 0.85, 600.0, 1280.0);
    return {width, width * 9 / 16};
}

QSizeF fittedTrailerDialog(double windowWidth, double windowHeight) {
    QSizeF size = trailerDialogSize(windowWidth);
    const double maxWidth = std::max(0.0, windowWidth - 48);
    const double maxHeight = std::max(0.0, windowHeight - 48);
    // The dialog is at least 600 wide, so a narrow window needs shrinking: 500 by 800 allows 452,
    // giving 452 by 254.25. The 1.0 prevents enlarging.
    const double scale = std::min({1.0, maxWidth / size.width(), maxHeight / size.height()});
    return size * scale;
}

namespace {
double draggedShare(double start, double dy, double windowHeight) {
    return windowHeight > 0 ? start - dy / windowHeight : start;
}
} // namespace

double sheetFraction(double start, double dy, double windowHeight) {
    return std::clamp(draggedShare(start, dy, windowHeight), kSheetMin, kSheetMax);
}

bool sheetDismissed(double start, double dy, double windowHeight) {
    // Uses the unclamped share, since sheetFraction never goes below kSheetMin. From 0.7, dragging
    // 360 down in an 800 high window gives 0.25, under the limit of 0.3.
    return draggedShare(start, dy, windowHeight) < kSheetMin - 0.1;
}

int viewerDecodeWidth(double windowWidth, double devicePixelRatio) {
    const double pixels = std::trunc(windowWidth * devicePixelRatio);
    return static_cast<int>(std::clamp(pixels, 1.0, 2560.0));
}

int ViewMetrics::shadowReach(double blur) { return ShadowImageProvider::reach(blur); }

int ViewMetrics::shadowBorder(double blur, double radius) { return ShadowImageProvider::border(blur, radius); }

} // namespace morvet
