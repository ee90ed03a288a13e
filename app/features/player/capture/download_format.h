#pragma once

// The downloading overlay's time left; its sizes, speed and times are
// written by LocaleFormat.

#include <QString>

#include <chrono>
#include <optional>

namespace morvet {

// (total - received) / speed, to the nearest second, when the speed is
// above 1 byte per second and the total is known; nothing otherwise.
std::optional<std::chrono::seconds> timeLeft(qint64 received, std::optional<qint64> total,
                                             std::optional<double> bytesPerSecond);

} // namespace morvet
