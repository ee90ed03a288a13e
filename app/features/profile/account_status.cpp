/*
 * Derives the status chip, the expiry line and relative times for a panel account from its data
 * and a given current time. The chip and the expiry line share isExpired, so they agree on whether
 * the date has passed. Wording comes from the translation tables.
 */
#include "features/profile/account_status.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/utils/format.h"

namespace morvet {

namespace {

const QColor kRed(0xE5, 0x73, 0x73);
const QColor kAmber(0xFF, 0xB7, 0x4D);
const QColor kGrey(0xB3, 0xB3, 0xB3);
const QColor kGreen(0x66, 0xBB, 0x6A);

constexpr qint64 kDayMs = 86'400'000;

TrParams count(qint64 n) { return {{QStringLiteral("n"), LocaleFormat::current().integer(n)}}; }

} // namespace

bool isExpired(const XtreamAccountInfo &info, const QDateTime &now) {
    // The comparison is strict, so an account is not yet expired at the exact instant of its
    // expiry.
    return info.expiresAt.isValid() && info.expiresAt < now;
}

std::optional<qint64> daysLeft(const XtreamAccountInfo &info, const QDateTime &now) {
    if (!info.expiresAt.isValid())
        return std::nullopt;
    // 36 hours give 129,600,000 / 86,400,000 = 1. Since 0 can lie on either side of the expiry,
    // callers need isExpired to tell which.
    return (info.expiresAt.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / kDayMs;
}

StatusChip statusChip(const XtreamAccountInfo &info, const QDateTime &now) {
    const QString status = info.status.toLower();
    // The order of these tests sets the priority: a past date wins over a panel that still reports
    // "active", and over the trial flag.
    if (isExpired(info, now) || status == u"expired")
        return {tr(QStringLiteral("profile.expired")), kRed};
    if (status == u"banned" || status == u"disabled")
        return {tr(QStringLiteral("profile.banned")), kRed};
    if (info.isTrial)
        return {tr(QStringLiteral("profile.trial")), kAmber};
    // An unfamiliar status is shown in the panel's own spelling, hence info.status and not the
    // lowercased copy. An empty status falls through to active.
    if (!status.isEmpty() && status != u"active")
        return {info.status, kGrey};
    return {tr(QStringLiteral("profile.active")), kGreen};
}

QString expiryText(const XtreamAccountInfo &info, const QDateTime &now) {
    if (!info.expiresAt.isValid())
        return tr(QStringLiteral("profile.noExpiry"));
    const LocaleFormat format = LocaleFormat::current();
    const QString day = format.isoDate(info.expiresAt.toLocalTime().date());
    // The expiry is valid here, so daysLeft has a value and value_or just unwraps it. An expiry 10
    // hours ahead shows 0 days.
    const QString left = isExpired(info, now)
                             ? tr(QStringLiteral("profile.expiredAlready"))
                             : tr(QStringLiteral("profile.daysLeft"),
                                  {{QStringLiteral("days"), format.integer(daysLeft(info, now).value_or(0))}});
    return day + QStringLiteral(" · ") + left;
}

QString relativeTime(const QDateTime &t, const QDateTime &now) {
    const qint64 elapsedMs = now.toMSecsSinceEpoch() - t.toMSecsSinceEpoch();
    // A time in the future gives a negative difference and also ends here.
    if (elapsedMs < 45'000)
        return tr(QStringLiteral("profile.justNow"));
    const qint64 minutes = elapsedMs / 60'000;
    if (minutes < 60)
        return trCount(QStringLiteral("profile.minutesAgo"), minutes, count(minutes));
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return trCount(QStringLiteral("profile.hoursAgo"), hours, count(hours));
    // Days are spans of 24 hours, not calendar dates: 23 hours ago stays in hours even across
    // midnight, and 47 hours ago is still "yesterday".
    const qint64 days = elapsedMs / kDayMs;
    if (days == 1)
        return tr(QStringLiteral("profile.yesterday"));
    if (days < 7)
        return trCount(QStringLiteral("profile.daysAgo"), days, count(days));
    return formatLocalDateTime(t);
}

} // namespace morvet
