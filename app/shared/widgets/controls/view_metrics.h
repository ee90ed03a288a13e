#pragma once

// Sizes and curves of the shared views that depend on the window or on a
// scroll position, as pure functions; QML reaches them through ViewMetrics.

#include <QObject>
#include <QQmlEngine>
#include <QSizeF>

namespace morvet {

// The standard ease-in curve: the cubic Bézier (0.42, 0) (1, 1), for t in
// 0..1 (outside it is clamped).
double easeIn(double t);

// The opacity of a collapsing header's content at the bar's height h: the
// ease-in value of how far the bar is open, from 0 at collapsed (and
// below) to 1 at expanded.
double fadingHeaderOpacity(double h, double expanded = 520, double collapsed = 56);

// The trailer dialog for a window width: 85 % of it, within 600 to 1280,
// at 16:9.
QSizeF trailerDialogSize(double windowWidth);
// That size fitted into the window, 24 pixels from each edge, keeping 16:9.
QSizeF fittedTrailerDialog(double windowWidth, double windowHeight);

// A bottom sheet dragged by dy from the height share start: the new share
// of the window height, from 40 % to 95 % (it opens at 70 %); and whether
// the drag took it so far below the lowest that it closes.
inline constexpr double kSheetMin = 0.4;
inline constexpr double kSheetMax = 0.95;
inline constexpr double kSheetStart = 0.7;
double sheetFraction(double start, double dy, double windowHeight);
bool sheetDismissed(double start, double dy, double windowHeight);

// The width an image viewer page decodes its image at: the window width in
// device pixels, whole, within 1 to 2560.
int viewerDecodeWidth(double windowWidth, double devicePixelRatio);

class ViewMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static double fadingOpacity(double height, double expanded, double collapsed) {
        return fadingHeaderOpacity(height, expanded, collapsed);
    }
    Q_INVOKABLE static QSizeF trailerDialog(double windowWidth, double windowHeight) {
        return fittedTrailerDialog(windowWidth, windowHeight);
    }
    Q_INVOKABLE static int decodeWidth(double windowWidth, double devicePixelRatio) {
        return viewerDecodeWidth(windowWidth, devicePixelRatio);
    }
    Q_INVOKABLE static double sheetFraction(double start, double dy, double windowHeight) {
        return morvet::sheetFraction(start, dy, windowHeight);
    }
    Q_INVOKABLE static bool sheetDismissed(double start, double dy, double windowHeight) {
        return morvet::sheetDismissed(start, dy, windowHeight);
    }
    // The nine-patch of "image://shadow/<blur>/<radius>": how far the shadow
    // reaches past its box, and the border of the patch.
    Q_INVOKABLE static int shadowReach(double blur);
    Q_INVOKABLE static int shadowBorder(double blur, double radius);
};

} // namespace morvet
