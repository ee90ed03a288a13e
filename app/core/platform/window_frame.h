#pragma once

#include <QRectF>
#include <QSizeF>

namespace morvet {

inline constexpr QSizeF kWindowMinimumSize{1024, 720};
inline constexpr QSizeF kWindowMaximumInitialSize{1920, 1080};

// The first frame of the main window: at most 1920 x 1080, never larger than
// the screen's available area, centred in it. No screen: 1920 x 1080 at the
// origin.
QRectF initialWindowFrame(const QRectF &availableArea);

} // namespace morvet
