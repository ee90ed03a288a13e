#include "core/utils/local_time_zone.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace morvet;

namespace {

// The environment's TZ as it was, put back after each case.
class LocalTimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char *zone = std::getenv("TZ"))
            m_saved = zone;
    }
    void TearDown() override {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void setZone(const char *zone) {
        if (zone)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_saved;
};

// What the local time zone makes of a few instants: winter, summer, the
// epoch and past 2038.
QString localReadings() {
    QString out = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    for (const qint64 seconds : {qint64(0), qint64(1700000000), qint64(1720000000), qint64(2200000000)}) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
        out += QLatin1Char(' ') + local.toString(Qt::ISODate) + QLatin1Char('/') +
               QString::number(local.offsetFromUtc()) + QLatin1Char('/') + QString::number(local.toSecsSinceEpoch());
    }
    return out;
}

struct ZoneCase {
    const char *zone;    // TZ before; nullptr: unset
    const char *pinned;  // TZ after
};

TEST_F(LocalTimeZoneTest, NamesTheDefaultZoneFileOnlyWhenNoZoneIsSetAndReadsTheSameTimes) {
    const bool hasZoneFile = QFile::exists(QStringLiteral("/etc/localtime"));
    const ZoneCase cases[] = {
        {nullptr, hasZoneFile ? ":/etc/localtime" : nullptr},
        {"Europe/Istanbul", "Europe/Istanbul"},
        {"America/New_York", "America/New_York"},
        {"", ""}, // set and empty: UTC, left so
    };
    for (const ZoneCase &c : cases) {
        SCOPED_TRACE(c.zone ? c.zone : "(unset)");
        setZone(c.zone);
        const QString before = localReadings();
        pinLocalTimeZone();
        const char *after = std::getenv("TZ");
        if (c.pinned)
            EXPECT_STREQ(after, c.pinned);
        else
            EXPECT_EQ(after, nullptr);
        EXPECT_EQ(localReadings(), before);
    }
}

} // namespace
