/*
 * Turns a zoom mode into the factor the picture is scaled by, and holds the current mode and the
 * measured bars as services of the application scope. Fill works its factor out from the bars and
 * the window, while the other modes take a fixed one from the table. The notifiers pass on a value
 * only when it differs from the one they hold.
 */
#include "features/player/picture/video_zoom_mode.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"

#include <algorithm>

namespace morvet {

const QList<VideoZoomModeInfo> &videoZoomModes() {
    // The order must match the enum: videoZoomModeInfo uses the enum value as index, and
    // nextZoomMode wraps at the list's size.
    static const QList<VideoZoomModeInfo> modes{
        {VideoZoomMode::Auto, trKey("player.zoomMode.auto"), trKey("player.zoomMode.autoDesc"), 1.0, 0},
        {VideoZoomMode::Cinema21x9, trKey("player.zoomMode.cinema"), trKey("player.zoomMode.cinemaDesc"), 1.35, 2},
        {VideoZoomMode::Classic4x3, trKey("player.zoomMode.classic"), trKey("player.zoomMode.classicDesc"),
         1.3333333333, 3},
        {VideoZoomMode::Fill, trKey("player.zoomMode.fill"), trKey("player.zoomMode.fillDesc"), 1.2, 0},
    };
    return modes;
}

const VideoZoomModeInfo &videoZoomModeInfo(VideoZoomMode mode) { return videoZoomModes().at(static_cast<int>(mode)); }

QString videoZoomModeLabel(VideoZoomMode mode) { return tr(QString::fromLatin1(videoZoomModeInfo(mode).labelKey)); }

QString videoZoomModeDescription(VideoZoomMode mode) {
    const VideoZoomModeInfo &info = videoZoomModeInfo(mode);
    return tr(QString::fromLatin1(info.descriptionKey),
              {{QStringLiteral("scale"), LocaleFormat::current().decimal(info.scale, info.scaleDecimals)}});
}

VideoZoomMode nextZoomMode(VideoZoomMode mode) {
    const int next = (static_cast<int>(mode) + 1) % static_cast<int>(videoZoomModes().size());
    return static_cast<VideoZoomMode>(next);
}

double zoomScaleFor(VideoZoomMode mode, const std::optional<BlackBarResult> &fill, QSizeF window) {
    const double fillScale = videoZoomModeInfo(VideoZoomMode::Fill).scale;
    if (mode != VideoZoomMode::Fill)
        return videoZoomModeInfo(mode).scale;
    if (!fill)
        return 1.0;
    const double W = window.width();
    const double H = window.height();
    // An empty result has no frame size and so gets Fill's own scale, unlike the missing result
    // above, which leaves the picture unscaled.
    if (W <= 0 || H <= 0 || fill->frameWidth <= 0 || fill->frameHeight <= 0)
        return fillScale;

    // Real bars come in roughly equal pairs. 0.12 with 0.05 counts, since 0.12 is within 0.15;
    // 0.12 with 0.03 does not, since the limit is then 0.09.
    const auto pairCounts = [](double a, double b) {
        return a >= 0.02 && b >= 0.02 && std::max(a, b) <= 3.0 * std::min(a, b);
    };
    if (!pairCounts(fill->top, fill->bottom) && !pairCounts(fill->left, fill->right))
        return fillScale;

    // The scale at which the whole frame, bars included, fits the window; the returned factor
    // comes on top of it.
    const double fit = std::min(W / fill->frameWidth, H / fill->frameHeight);
    const double contentWidth = fill->frameWidth * fit * (1.0 - fill->left - fill->right);
    const double contentHeight = fill->frameHeight * fit * (1.0 - fill->top - fill->bottom);
    if (contentWidth <= 0 || contentHeight <= 0)
        return fillScale;
    // The larger ratio fills both directions and crops the other one. A 1920x1080 frame with bars
    // of 0.12 at top and bottom, in a window of that size, has content of 1920x820.8; the ratios
    // are 1.0 and about 1.316, so 1.316 is used.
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
    // Compares every field, the sample count included, so equal bars from a different number of
    // samples still count as a change.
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
