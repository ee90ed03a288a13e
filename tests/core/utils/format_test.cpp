#include "core/utils/format.h"

#include "support/time_zone.h"

#include <QByteArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

using namespace morvet;
using namespace std::chrono;

namespace {

struct DurationCase {
    milliseconds duration;
    const char *text;
};

TEST(FormatDurationTest, MinutesAndSecondsBelowAnHourThenHours) {
    const DurationCase cases[] = {
        {0ms, "00:00"},
        {999ms, "00:00"}, // truncated, not rounded
        {65s, "01:05"},
        {seconds(59 * 60 + 59) + 999ms, "59:59"},
        {1h, "01:00:00"},
        {3h + 2min + 1s, "03:02:01"},
        {hours(125), "125:00:00"},
        {-5s, "00:00"},
    };
    for (const DurationCase &c : cases) {
        SCOPED_TRACE(c.duration.count());
        EXPECT_EQ(formatDuration(c.duration), QString::fromLatin1(c.text));
    }
}

// Runs the cases in a fixed zone, three hours ahead of UTC without daylight
// saving, whatever the machine's own zone is.
class FormatLocalDateTimeTest : public ::testing::Test {
private:
    const test::InZone m_zone{"XYZ-3"};
};

struct DateTimeCase {
    QDateTime instant;
    const char *text;
};

TEST_F(FormatLocalDateTimeTest, LocalYearMonthDayHourMinute) {
    const DateTimeCase cases[] = {
        {QDateTime(QDate(2025, 3, 7), QTime(9, 5), Qt::LocalTime), "2025-03-07 09:05"},
        {QDateTime(QDate(2025, 3, 7), QTime(6, 5, 59), Qt::UTC), "2025-03-07 09:05"},
        {QDateTime(QDate(2025, 12, 31), QTime(22, 30), Qt::UTC), "2026-01-01 01:30"},
        {QDateTime(QDate(2024, 6, 1), QTime(23, 0), QTimeZone(3600 * 5)), "2024-06-01 21:00"},
        {QDateTime(QDate(987, 1, 2), QTime(3, 4), Qt::LocalTime), "0987-01-02 03:04"},
        {QDateTime(), ""},
    };
    for (const DateTimeCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatLocalDateTime(c.instant), QString::fromLatin1(c.text));
    }
}

} // namespace
