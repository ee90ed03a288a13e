#include "core/utils/format.h"

#include <algorithm>

namespace morvet {

namespace {
QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
} // namespace

QString formatDuration(std::chrono::milliseconds duration) {
    const qint64 totalSeconds = std::max<qint64>(0, duration.count() / 1000);
    const qint64 totalMinutes = totalSeconds / 60;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = totalMinutes - 60 * hours;
    const qint64 seconds = totalSeconds - 60 * totalMinutes;
    if (hours == 0)
        return twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

QString formatLocalDateTime(const QDateTime &instant) {
    if (!instant.isValid())
        return {};
    const QDateTime local = instant.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(date.month()), twoDigits(date.day()), twoDigits(time.hour()), twoDigits(time.minute()));
}

} // namespace morvet
