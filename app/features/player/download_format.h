#pragma once

// The downloading overlay's figures: sizes, speed and time left. The unit
// texts are fixed (Turkish for the time), not translated.

#include <QString>

#include <chrono>
#include <optional>

namespace morvet {

// Below 1024: "<n> B"; then KB and MB with one decimal; from 1024 MB on GB
// with two decimals ("1.5 KB", "3.00 GB").
QString formatBytes(double bytes);

// formatBytes + "/s".
QString formatSpeed(double bytesPerSecond);

// "1 sa 2 dk" from an hour on, "2 dk 5 sn" from a minute on, else "40 sn".
QString formatEta(std::chrono::seconds duration);

// (total - received) / speed, to the nearest second, when the speed is
// above 1 byte per second and the total is known; nothing otherwise.
std::optional<std::chrono::seconds> timeLeft(qint64 received, std::optional<qint64> total,
                                             std::optional<double> bytesPerSecond);

} // namespace morvet
