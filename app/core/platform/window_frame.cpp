/*
 * Picks the first window frame by capping each side separately and centring the result: an
 * available area of 2560 x 1440 at the origin gives 1920 x 1080 at (320, 180).
 */
#include "core/platform/window_frame.h"

#include <algorithm>

namespace morvet {

QRectF initialWindowFrame(const QRectF &availableArea) {
    if (availableArea.isEmpty())
        return QRectF(QPointF(0, 0), kWindowMaximumInitialSize);
    const qreal width = std::min(availableArea.width(), kWindowMaximumInitialSize.width());
    const qreal height = std::min(availableArea.height(), kWindowMaximumInitialSize.height());
    const QPointF centre = availableArea.center();
    return QRectF(centre.x() - width * 0.5, centre.y() - height * 0.5, width, height);
}

} // namespace morvet
