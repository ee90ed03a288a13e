#pragma once

#include <QImage>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace morvet {

class IPlayer;
class Scheduler;

// The black bars measured on the four sides of the playing video, as shares
// of the frame's height (top, bottom) and width (left, right).
struct BlackBarResult {
    double top = 0.0;
    double bottom = 0.0;
    double left = 0.0;
    double right = 0.0;
    int frameWidth = 0;
    int frameHeight = 0;
    int samples = 0;

    static BlackBarResult empty() { return {}; }
    // Width over height of what lies between the bars; 0 when not measurable.
    double contentAspectRatio() const;
    // "BlackBar(top=12.0%, bottom=12.0%, left=0.0%, right=0.0%, frame=1920x1080, contentAR=2.339, samples=3)"
    QString toString() const;

    bool operator==(const BlackBarResult &) const = default;
};

// Samples frames of the playing video and measures their black bars. The
// configuration is fixed: a pixel is dark when its luma is at most 24, a line
// is black when at least 97 % of its sampled pixels are dark, and no bar is
// measured thicker than 35 % of the frame.
class BlackBarDetector {
public:
    static constexpr int kLumaThreshold = 24;
    static constexpr double kBlackRatio = 0.97;
    static constexpr double kMaxScanFraction = 0.35;
    static constexpr int kSamples = 10;
    static constexpr qint64 kSampleIntervalMs = 600;

    // Up to 10 frames, 600 ms apart; each side is the most frequent value
    // (in whole percent) over the measured frames. Nothing when no frame could
    // be measured. A player disposed midway ends it with what was measured.
    static QCoro::Task<std::optional<BlackBarResult>> detect(IPlayer &player, Scheduler &scheduler);
};

} // namespace morvet
