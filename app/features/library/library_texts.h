#pragma once

#include "features/library/history_entry.h"

#include <QDateTime>
#include <QString>

namespace morvet {

// When something happened, as the library screens say it: "just now" below a
// minute (a time in the future too), then minutes, hours, "yesterday" for
// exactly one whole day, days below a week, and from then on the local date
// as year-month-day ("2024-03-05"). Whole units are truncated.
QString relativeTimeText(const QDateTime &now, const QDateTime &then);

// A share from 0 to 1 as a whole percentage, halves away from zero
// (0.125 gives 13).
int wholePercent(double share);

// The mark of a history tile: watched to the end (95 % or more, not jumped
// through), jumped through, or none.
enum class HistoryBadge { None, Completed, Skimmed };
HistoryBadge historyBadgeOf(const HistoryEntry &entry);

} // namespace morvet
