/*
 * Turns times, shares and history entries into what the library's tiles show, with no state of its
 * own beyond the current locale.
 */
#include "features/library/library_texts.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"

#include <cmath>

namespace morvet {

QString relativeTimeText(const QDateTime &now, const QDateTime &then) {
    // A time in the future gives a negative count and so falls under the first case below.
    const qint64 seconds = then.secsTo(now); // truncated toward zero
    const qint64 minutes = seconds / 60;
    const qint64 hours = seconds / 3600;
    const qint64 days = seconds / 86400;
    const LocaleFormat format = LocaleFormat::current();
    const auto n = [&](qint64 v) { return TrParams{{QStringLiteral("n"), format.integer(v)}}; };
    if (minutes < 1)
        return tr(QStringLiteral("profile.justNow"));
    if (minutes < 60)
        return trCount(QStringLiteral("profile.minutesAgo"), minutes, n(minutes));
    if (hours < 24)
        return trCount(QStringLiteral("profile.hoursAgo"), hours, n(hours));
    // 47 hours are 169200 seconds, which truncate to 1 day and give "yesterday"; 48 hours give 2
    // days.
    if (days == 1)
        return tr(QStringLiteral("profile.yesterday"));
    if (days < 7)
        return trCount(QStringLiteral("profile.daysAgo"), days, n(days));
    return format.isoDate(then.toLocalTime().date());
}

// A share just below 1 can read as 100: 0.996 gives 99.6, rounded to 100.
int wholePercent(double share) { return int(std::lround(share * 100.0)); }

HistoryBadge historyBadgeOf(const HistoryEntry &entry) {
    const bool skimmed = entry.isSkimmed();
    // Being skimmed outweighs the progress: an entry at 0.97 that was jumped through gets Skimmed.
    if (entry.progress() >= 0.95 && !skimmed)
        return HistoryBadge::Completed;
    return skimmed ? HistoryBadge::Skimmed : HistoryBadge::None;
}

} // namespace morvet
