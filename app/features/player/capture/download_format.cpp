/*
 * Estimates a download's remaining time from byte counts and a speed.
 */
#include "features/player/capture/download_format.h"

#include <cmath>

namespace morvet {

std::optional<std::chrono::seconds> timeLeft(qint64 received, std::optional<qint64> total,
                                             std::optional<double> bytesPerSecond) {
    if (!total || !bytesPerSecond || *bytesPerSecond <= 1)
        return std::nullopt;
    // More received than announced counts as 0 left; 1500 bytes at 1000 give 2 s.
    const double left = std::max<double>(double(*total - received), 0) / *bytesPerSecond;
    return std::chrono::seconds(std::llround(left));
}

} // namespace morvet
