/*
 * Turns a download's figures into the overlay's short texts and estimates the time left; each
 * function depends on its arguments alone.
 */
#include "features/player/download_format.h"

#include <cmath>

namespace morvet {

QString formatBytes(double bytes) {
    if (bytes < 1024)
        return QString::number(bytes, 'f', 0) + QStringLiteral(" B"); // verbatim
    const double k = bytes / 1024;
    if (k < 1024)
        return QString::number(k, 'f', 1) + QStringLiteral(" KB"); // verbatim
    const double m = k / 1024;
    if (m < 1024)
        return QString::number(m, 'f', 1) + QStringLiteral(" MB"); // verbatim
    return QString::number(m / 1024, 'f', 2) + QStringLiteral(" GB"); // verbatim
}

QString formatSpeed(double bytesPerSecond) { return formatBytes(bytesPerSecond) + QStringLiteral("/s"); } // verbatim

// Negative durations count as 0 and give "0 sn". From an hour on the seconds are dropped: 3725 s
// has h = 1 and m = 62, so 62 - 60 = 2 gives "1 sa 2 dk".
QString formatEta(std::chrono::seconds duration) {
    const qint64 s = std::max<qint64>(duration.count(), 0);
    const qint64 m = s / 60;
    const qint64 h = s / 3600;
    if (h > 0)
        return QString::number(h) + QStringLiteral(" sa ") + QString::number(m - 60 * h) + QStringLiteral(" dk"); // verbatim
    if (m < 1)
        return QString::number(s) + QStringLiteral(" sn"); // verbatim
    return QString::number(m) + QStringLiteral(" dk ") + QString::number(s - 60 * m) + QStringLiteral(" sn"); // verbatim
}

std::optional<std::chrono::seconds> timeLeft(qint64 received, std::optional<qint64> total,
                                             std::optional<double> bytesPerSecond) {
    if (!total || !bytesPerSecond || *bytesPerSecond <= 1)
        return std::nullopt;
    // Clamping keeps a received count beyond the total at 0 s. With 600 bytes left at 240 bytes/s
    // the result is 2.5, which llround takes to 3 s.
    const double left = std::max<double>(double(*total - received), 0) / *bytesPerSecond;
    return std::chrono::seconds(std::llround(left));
}

} // namespace morvet
