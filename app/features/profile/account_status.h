#pragma once

#include "features/sources/xtream_api.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

namespace morvet {

// What the profile screen derives from a panel account, always against the
// current time given.

// True when the account has an expiry and it lies before now.
bool isExpired(const XtreamAccountInfo &info, const QDateTime &now);
// Whole days from now to the expiry, cut toward zero (10 hours either side
// gives 0); none without an expiry.
std::optional<qint64> daysLeft(const XtreamAccountInfo &info, const QDateTime &now);

// The status chip: its text (translated, or the panel's own status) and its
// colour.
struct StatusChip {
    QString text;
    QColor color;
    bool operator==(const StatusChip &) const = default;
};
StatusChip statusChip(const XtreamAccountInfo &info, const QDateTime &now);

// "2026-01-01 · 12 days left", "profile.noExpiry" without an expiry.
QString expiryText(const XtreamAccountInfo &info, const QDateTime &now);

// How long ago t was: "just now" under 45 seconds (and in the future),
// minutes under an hour, hours under a day, "yesterday" for one whole day,
// days under a week, then the local date and time.
QString relativeTime(const QDateTime &t, const QDateTime &now);

} // namespace morvet
