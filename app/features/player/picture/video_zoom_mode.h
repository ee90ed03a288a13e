#pragma once

#include "core/state/provider.h"
#include "features/player/picture/black_bar_detector.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

namespace morvet {

// How the picture is scaled up to crop black bars. Not stored.
enum class VideoZoomMode { Auto, Cinema21x9, Classic4x3, Fill };

struct VideoZoomModeInfo {
    VideoZoomMode value;
    const char *labelKey;       // the settings panel's label and second line
    const char *descriptionKey; // with the mode's scale as {scale}
    double scale;
    int scaleDecimals;          // as the description writes the scale
};

// Every mode in declaration order.
const QList<VideoZoomModeInfo> &videoZoomModes();
const VideoZoomModeInfo &videoZoomModeInfo(VideoZoomMode mode);

// The texts of a mode, in the user's language: the label (also the Z key's
// notice) and the settings panel's second line.
QString videoZoomModeLabel(VideoZoomMode mode);
QString videoZoomModeDescription(VideoZoomMode mode);
// The following mode; after Fill comes Auto.
VideoZoomMode nextZoomMode(VideoZoomMode mode);

// The factor the screen scales the picture by in a window of the given size.
// Fill uses the measured bars (nothing measured: 1.0); a pair of bars counts
// when both are at least 2 % and the larger is at most three times the
// smaller; the factor fills the window with the content, kept within 1.0 and
// 2.5. Whatever cannot be measured gives Fill's own scale, 1.2.
double zoomScaleFor(VideoZoomMode mode, const std::optional<BlackBarResult> &fill, QSizeF window);

// The zoom mode, shared by every player screen for the whole run.
class VideoZoomNotifier : public AsyncProvider<VideoZoomMode> {
public:
    explicit VideoZoomNotifier(QObject *parent = nullptr) : AsyncProvider(Held{VideoZoomMode::Auto}, parent) {}
    VideoZoomMode value() const { return *peek().valueOrNull(); }
    void set(VideoZoomMode mode);
    // Moves to the next mode and gives it (the Z key).
    VideoZoomMode cycle();
    void invalidate() override {}
};

// The bars the fill mode uses now, or none; shared for the whole run.
class DynamicFillResultNotifier : public AsyncProvider<std::optional<BlackBarResult>> {
public:
    explicit DynamicFillResultNotifier(QObject *parent = nullptr) : AsyncProvider(Held{std::nullopt}, parent) {}
    const std::optional<BlackBarResult> &value() const { return *peek().valueOrNull(); }
    void set(std::optional<BlackBarResult> result);
    void clear() { set(std::nullopt); }
    void invalidate() override {}
};

VideoZoomNotifier &videoZoomProvider();
DynamicFillResultNotifier &dynamicFillResultProvider();

} // namespace morvet
