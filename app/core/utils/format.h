#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>

namespace morvet {

// "mm:ss" below one hour, "hh:mm:ss" from one hour on; parts truncated, each
// at least two digits (125 hours gives "125:00:00"). Negative counts as zero.
QString formatDuration(std::chrono::milliseconds duration);

// "yyyy-MM-dd HH:mm" in local time (year at least four digits, 24-hour
// clock). An invalid date-time gives an empty text.
QString formatLocalDateTime(const QDateTime &instant);

} // namespace morvet
