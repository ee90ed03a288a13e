/*
 * Turns a zoom mode into a picture scale and provides the notifiers that hold the chosen mode and
 * the latest black bar measurement. Fixed modes take their scale from the table; Fill computes one
 * from the measured bars and the window, and falls back to its table value when the measurement
 * cannot be used.
 */
#include "features/player/video_zoom_mode.h"

#include "core/state/app_scope.h"

#include <algorithm>

namespace morvet {

const QList<VideoZoomModeInfo> &videoZoomModes() {
    static const QList<VideoZoomModeInfo> modes{
        {VideoZoomMode::Auto, QStringLiteral("Otomatik"), QStringLiteral("Kaynağın kendi en/boy oranı"), 1.0},
        {VideoZoomMode::Cinema21x9, QStringLiteral("Sinema"), QStringLiteral("Üst/alt siyah bantları kırp (1.35x)"),
         1.35},
        {VideoZoomMode::Classic4x3, QStringLiteral("4:3 (Klasik TV)"),
         QStringLiteral("Yan siyah bantları kırp (1.333x)"), 1.3333333333},
        {VideoZoomMode::Fill, QStringLiteral("Ekranı Doldur"), QStringLiteral("Siyah bantları otomatik tespit edip kırp"),
         1.2},
    };
    return modes;
}

// The enum's number is the row index, so the table must list the modes in enum order.
const VideoZoomModeInfo &videoZoomModeInfo(VideoZoomMode mode) { return videoZoomModes().at(static_cast<int>(mode)); }

VideoZoomMode nextZoomMode(VideoZoomMode mode) {
    // The remainder wraps the last mode to the first: with four rows, 3 becomes (3 + 1) % 4 = 0.
    const int next = (static_cast<int>(mode) + 1) % static_cast<int>(videoZoomModes().size());
    return static_cast<VideoZoomMode>(next);
}

double zoomScaleFor(VideoZoomMode mode, const std::optional<BlackBarResult> &fill, QSizeF window) {
    const double fillScale = videoZoomModeInfo(VideoZoomMode::Fill).scale;
    if (mode != VideoZoomMode::Fill)
        return videoZoomModeInfo(mode).scale;
    // Without a measurement the picture stays unzoomed; the fallback of 1.2 is for a measurement
    // that exists but gives no usable bars.
    if (!fill)
        return 1.0;
    const double W = window.width();
    const double H = window.height();
    if (W <= 0 || H <= 0 || fill->frameWidth <= 0 || fill->frameHeight <= 0)
        return fillScale;

    const auto pairCounts = [](double a, double b) {
        // Both bars must reach 2% of the frame and be of similar size: 0.12 with 0.05 counts (0.12
        // <= 0.15), 0.12 with 0.03 does not (0.12 > 0.09).
        return a >= 0.02 && b >= 0.02 && std::max(a, b) <= 3.0 * std::min(a, b);
    };
    if (!pairCounts(fill->top, fill->bottom) && !pairCounts(fill->left, fill->right))
        return fillScale;

    // fit is the scale at which the whole frame fits the window. For a 1920x1080 frame and window
    // with 0.125 cut at top and bottom, fit is 1, the content is 1920x810, and the larger ratio,
    // 1080 / 810 = 1.333, makes the content cover the window.
    const double fit = std::min(W / fill->frameWidth, H / fill->frameHeight);
    const double contentWidth = fill->frameWidth * fit * (1.0 - fill->left - fill->right);
    const double contentHeight = fill->frameHeight * fit * (1.0 - fill->top - fill->bottom);
    if (contentWidth <= 0 || contentHeight <= 0)
        return fillScale;
    return std::clamp(std::max(W / contentWidth, H / contentHeight), 1.0, 2.5);
}

void VideoZoomNotifier::set(VideoZoomMode mode) {
    if (mode == value())
        return;
    setData(mode);
}

VideoZoomMode VideoZoomNotifier::cycle() {
    set(nextZoomMode(value()));
    return value();
}

void DynamicFillResultNotifier::set(std::optional<BlackBarResult> result) {
    if (result == value())
        return;
    setData(std::move(result));
}

VideoZoomNotifier &videoZoomProvider() {
    return AppScope::current().service<VideoZoomNotifier>([] { return std::make_unique<VideoZoomNotifier>(); });
}

DynamicFillResultNotifier &dynamicFillResultProvider() {
    return AppScope::current().service<DynamicFillResultNotifier>(
        [] { return std::make_unique<DynamicFillResultNotifier>(); });
}

} // namespace morvet
