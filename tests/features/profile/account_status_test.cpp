/*
 * Checks the functions that turn an account's status, trial flag and expiry date into a chip, a
 * day count, an expiry line and a relative time. Each is given the current time as an argument, so
 * the tables run against one fixed clock and their results do not depend on the day of the run.
 */
#include "features/profile/account_status.h"

#include "core/l10n/locale_notifier.h"

#include "support/library_fixture.h"

using namespace morvet;
using morvet::test::await;

namespace {

// Noon leaves room on both sides: ten hours earlier and ten hours later are both still 2025-03-07.
const QDateTime kNow = QDateTime(QDate(2025, 3, 7), QTime(12, 0)); // local time

// Without expiresAt the date is an invalid QDateTime, which stands for an account that does not
// expire.
XtreamAccountInfo account(const QString &status, bool trial, const QDateTime &expiresAt = {}) {
    XtreamAccountInfo info;
    info.username = "alice";
    info.status = status;
    info.isTrial = trial;
    info.expiresAt = expiresAt;
    return info;
}

// In English, so the texts read as the user sees them.
class AccountStatus : public morvet::test::LibraryTest {
protected:
    // The locale is awaited so that no case asks for a text before it has loaded.
    void SetUp() override {
        LibraryTest::SetUp();
        await(localeProvider().future());
    }
};

} // namespace

// Expired and banned go before the trial flag: a trial with a past date shows "Expired", not
// "Trial". Known statuses are compared without regard to case, and an unknown one is shown
// unchanged in grey.
TEST_F(AccountStatus, TheChipIsTheFirstRowThatHolds) {
    const QColor red(0xE5, 0x73, 0x73), amber(0xFF, 0xB7, 0x4D), grey(0xB3, 0xB3, 0xB3), green(0x66, 0xBB, 0x6A);
    const QDateTime future = kNow.addDays(30), past = kNow.addSecs(-60);
    struct Case {
        XtreamAccountInfo info;
        StatusChip chip;
    };
    const Case cases[] = {
        {account("ACTIVE", true, future), {"Trial", amber}},          // active in any case, trial flag set
        {account("Expired", false, future), {"Expired", red}},        // the status says expired, the date not
        {account("Active", true, past), {"Expired", red}},            // the date is past, whatever the status
        {account("Banned", true), {"Banned", red}},
        {account("disabled", false), {"Banned", red}},
        {account("Suspended", false, future), {"Suspended", grey}},   // as the panel sent it
        {account("active", false, future), {"Active", green}},
        {account(QString(), false), {"Active", green}},               // no status at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.info.status.toStdString());
        EXPECT_EQ(statusChip(c.info, kNow), c.chip);
    }
}

// Days are cut towards zero, so 47 hours give 1, and both ten hours ahead and ten hours ago give
// 0. The day count alone cannot tell whether an account has expired, so isExpired is checked
// separately.
TEST_F(AccountStatus, DaysLeftAndTheExpiryLineOnAFixedClock) {
    struct Case {
        QDateTime expiresAt;
        std::optional<qint64> days;
        bool expired;
        QString line;
    };
    const Case cases[] = {
        {kNow.addSecs(47 * 3600), 1, false, "2025-03-09 · days left: 1"}, // 1 day 23 hours
        {kNow.addSecs(10 * 3600), 0, false, "2025-03-07 · days left: 0"},
        {kNow.addSecs(-10 * 3600), 0, true, "2025-03-07 · expired"},
        {kNow.addDays(-3), -3, true, "2025-03-04 · expired"},
        {QDateTime(), std::nullopt, false, "No expiry date"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const XtreamAccountInfo info = account("Active", false, c.expiresAt);
        EXPECT_EQ(daysLeft(info, kNow), c.days);
        EXPECT_EQ(isExpired(info, kNow), c.expired);
        EXPECT_EQ(expiryText(info, kNow), c.line);
    }
}

// The cases sit close to the limits. Units are cut, not rounded: 50 seconds are 0 minutes, 3599
// are 59 minutes and 86399 are 23 hours. At eight days the text has become a date.
TEST_F(AccountStatus, RelativeTimes) {
    struct Case {
        qint64 agoSeconds;
        QString text;
    };
    const Case cases[] = {
        {-600, "just now"}, // in the future
        {44, "just now"},
        {50, "0 min ago"},
        {59 * 60 + 59, "59 min ago"},
        {3600, "1 h ago"},
        {24 * 3600 - 1, "23 h ago"},
        {36 * 3600, "yesterday"},
        {2 * 86400, "2 days ago"},
        {7 * 86400 - 1, "6 days ago"},
        {8 * 86400, "2025-02-27 12:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.agoSeconds);
        // The seconds are subtracted, so -600 is a time ten minutes after kNow.
        EXPECT_EQ(relativeTime(kNow.addSecs(-c.agoSeconds), kNow), c.text);
    }
}
