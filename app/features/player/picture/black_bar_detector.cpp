/*
 * Finds black bars by taking screenshots of the playing video and counting black lines inward from
 * each edge. detect gathers the shots, scanFrame turns each into four shares of the frame, and
 * modeOf settles every side on its most frequent whole percentage, so a few dark scenes do not
 * decide the outcome. A shot that fails with an AppError costs only that sample, while a disposed
 * player ends the sampling early.
 */
#include "features/player/picture/black_bar_detector.h"

#include "core/state/scheduler.h"
#include "core/utils/app_error.h"
#include "core/utils/log.h"
#include "features/player/engine/i_player.h"

#include <QPointer>

#include <cmath>
#include <map>
#include <vector>

namespace morvet {

namespace {

void logDetector(const QString &text) { log::tagged(QStringLiteral("BlackBarDetector"), text); }

QString percent(double fraction) { return QString::number(fraction * 100.0, 'f', 1) + QLatin1Char('%'); }

// One measured frame.
struct FrameEdges {
    double top = 0.0;
    double bottom = 0.0;
    double left = 0.0;
    double right = 0.0;
    int width = 0;
    int height = 0;
};

// Reads the bytes as red, green, blue, so the image must be RGBA8888. The weights add up to 1000
// and the division rounds down: grey 24 gives 24 and is dark, grey 25 is not, and pure blue 255
// gives 29 and is not.
bool isDark(const uchar *pixel) {
    const int luma = (299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2]) / 1000;
    return luma <= BlackBarDetector::kLumaThreshold;
}

// Every second pixel of row y.
bool isRowBlack(const QImage &image, int y) {
    const uchar *row = image.constScanLine(y);
    int looked = 0;
    int dark = 0;
    for (int x = 0; x < image.width(); x += 2) {
        ++looked;
        dark += isDark(row + 4 * x) ? 1 : 0;
    }
    // In a row 1920 pixels wide 960 are looked at and 932 must be dark, so up to 28 bright ones,
    // such as noise or a small logo, do not end the bar. The first test keeps an image without
    // width from dividing by zero.
    return looked > 0 && static_cast<double>(dark) / looked >= BlackBarDetector::kBlackRatio;
}

// Every second row of column x.
bool isColBlack(const QImage &image, int x) {
    int looked = 0;
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2) {
        ++looked;
        // The row is fetched anew for each y because scan lines may be padded and their distance
        // is not simply 4 times the width.
        dark += isDark(image.constScanLine(y) + 4 * x) ? 1 : 0;
    }
    return looked > 0 && static_cast<double>(dark) / looked >= BlackBarDetector::kBlackRatio;
}

std::optional<FrameEdges> scanFrame(const QImage &frame) {
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0)
        return std::nullopt;
    // Gives isDark its fixed byte order and the scans their four bytes per pixel, whatever format
    // the screenshot came in.
    const QImage image = frame.convertToFormat(QImage::Format_RGBA8888);
    const int w = image.width();
    const int h = image.height();
    // Caps each scan, at 378 rows for a height of 1080. A wholly black frame therefore measures
    // 0.35 on every side instead of 1.0.
    const int rowLimit = static_cast<int>(std::round(h * BlackBarDetector::kMaxScanFraction));
    const int colLimit = static_cast<int>(std::round(w * BlackBarDetector::kMaxScanFraction));

    // Each scan stops at the first line that is not black, so dark areas further inside never
    // count; 130 black rows of 1080 give a top of 0.1204.
    int top = 0;
    while (top < rowLimit && isRowBlack(image, top))
        ++top;
    int bottom = 0;
    while (bottom < rowLimit && isRowBlack(image, h - 1 - bottom))
        ++bottom;
    int left = 0;
    while (left < colLimit && isColBlack(image, left))
        ++left;
    int right = 0;
    while (right < colLimit && isColBlack(image, w - 1 - right))
        ++right;

    return FrameEdges{static_cast<double>(top) / h, static_cast<double>(bottom) / h,
                      static_cast<double>(left) / w, static_cast<double>(right) / w, w, h};
}

// The most frequent whole percentage; the smallest wins a tie; 0 for none.
double modeOf(const std::vector<double> &values) {
    if (values.empty())
        return 0.0;
    // Rounding to whole percentages lets slightly different measurements vote together: 0.1204,
    // 0.1196 and 0.35 fall into buckets 12, 12 and 35 and give 0.12.
    std::map<long, int> counts;
    for (double v : values)
        ++counts[std::lround(v * 100.0)];
    long best = counts.begin()->first;
    int bestCount = 0;
    for (const auto &[bucket, count] : counts) { // ascending buckets: the first of equal counts stays
        if (count > bestCount) {
            best = bucket;
            bestCount = count;
        }
    }
    return static_cast<double>(best) / 100.0;
}

} // namespace

double BlackBarResult::contentAspectRatio() const {
    // An empty result has a frame height of 0, so it takes the early return instead of dividing by
    // zero.
    const double divisor = frameHeight * (1.0 - top - bottom);
    if (divisor <= 0)
        return 0.0;
    return frameWidth * (1.0 - left - right) / divisor;
}

QString BlackBarResult::toString() const {
    return QStringLiteral("BlackBar(top=") + percent(top) + QStringLiteral(", bottom=") + percent(bottom) +
           QStringLiteral(", left=") + percent(left) + QStringLiteral(", right=") + percent(right) +
           QStringLiteral(", frame=") + QString::number(frameWidth) + QLatin1Char('x') + QString::number(frameHeight) +
           QStringLiteral(", contentAR=") + QString::number(contentAspectRatio(), 'f', 3) +
           QStringLiteral(", samples=") + QString::number(samples) + QLatin1Char(')');
}

QCoro::Task<std::optional<BlackBarResult>> BlackBarDetector::detect(IPlayer &player, Scheduler &scheduler) {
    // The player can be destroyed during a pause or a screenshot, so it is checked through this
    // pointer before every shot.
    QPointer<IPlayer> guard(&player);
    std::vector<FrameEdges> kept;
    kept.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        // The pause lies between samples only: ten samples have nine pauses, 5.4 seconds besides
        // the time of the shots.
        if (i > 0) {
            QCoro::Task<> pause = scheduler.sleep(kSampleIntervalMs);
            co_await pause;
        }
        try {
            // Thrown into the handler below, so a player found gone here and a screenshot that
            // reports the disposal itself end the loop the same way.
            if (!guard)
                throw AppError(QStringLiteral("player has been disposed"));
            QCoro::Task<std::optional<QImage>> shooting = guard->screenshot();
            const std::optional<QImage> frame = co_await shooting;
            // A missing or unmeasurable frame is skipped without a retry, so fewer than kSamples
            // may be kept.
            if (frame) {
                if (std::optional<FrameEdges> edges = scanFrame(*frame))
                    kept.push_back(*edges);
            }
        } catch (const AppError &e) {
            // The disposal is recognised by its message text alone; the wording thrown above must
            // keep matching it.
            if (e.message().contains(QLatin1String("has been disposed"))) {
                logDetector(QStringLiteral("player disposed mid-detection, returning partial result (%1/%2 samples)")
                                .arg(kept.size())
                                .arg(kSamples));
                break;
            }
            logDetector(QStringLiteral("screenshot/scan failed (sample %1): %2").arg(i).arg(e.message()));
        }
    }
    if (kept.empty())
        co_return std::nullopt;

    std::vector<double> top, bottom, left, right;
    for (const FrameEdges &e : kept) {
        top.push_back(e.top);
        bottom.push_back(e.bottom);
        left.push_back(e.left);
        right.push_back(e.right);
    }
    // Each side is voted on separately, so the four values together need not match any single
    // frame. The frame size is that of the first kept frame.
    co_return BlackBarResult{modeOf(top), modeOf(bottom), modeOf(left), modeOf(right),
                             kept.front().width, kept.front().height, static_cast<int>(kept.size())};
}

} // namespace morvet
