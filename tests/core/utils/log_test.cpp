// Log lines: a trace line is written only while its logging category is on
// (in a debug build it is; in others only when asked for), every other line
// always.
#include "core/utils/log.h"

#include "support/log_capture.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

using namespace morvet;

TEST(Log, TraceLinesFollowTheirCategory) {
#ifdef QT_NO_DEBUG
    EXPECT_FALSE(log::tracing()); // a release build writes no trace unless asked
#else
    EXPECT_TRUE(log::tracing());
#endif
    test::LogCapture logs;
    QLoggingCategory::setFilterRules(QStringLiteral("morvet.trace.debug=false"));
    log::trace(QStringLiteral("step one"));
    log::app(QStringLiteral("a failure"));
    QLoggingCategory::setFilterRules(QStringLiteral("morvet.trace.debug=true"));
    log::trace(QStringLiteral("step two"));
    QLoggingCategory::setFilterRules(QString());

    EXPECT_EQ(logs.lines(), QStringList({"[Morvet] a failure", "[Morvet] step two"}));
}
