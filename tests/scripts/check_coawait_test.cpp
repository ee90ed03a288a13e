// scripts/check-coawait, the check that scripts/test runs before the tests:
// it fails on an await whose operand may hold a temporary with a destructor.
#include "support/source_check.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using morvet::test::markedLines;

namespace {

using Outcome = morvet::test::CheckOutcome;

// The list goes to the script as its arguments. With an empty list the script has to choose the
// files itself, which the last test relies on to cover the program's own sources.
Outcome check(const QStringList &paths) { return morvet::test::runScript("check-coawait", paths); }

QString sample(const char *name) { return QStringLiteral(MORVET_TEST_FIXTURES "/coawait/") + QLatin1String(name); }

} // namespace

TEST(CoAwaitCheck, FailsOnEveryTemporaryOfTheBrokenSampleAndNamesItsLine) {
    const QString path = sample("awaits_temporaries.cpp");
    const Outcome outcome = check({path});
    EXPECT_EQ(outcome.exitCode, 1);
    // The second group is the line number: a line "x.cpp:12: co_await on a temporary: f()" yields
    // 12. Lines of another form, such as the closing advice, do not match and are passed over.
    const QRegularExpression report(QStringLiteral("^(.+):(\\d+): co_await on a temporary: (.+)$"));
    QList<int> reported;
    for (const QString &line : outcome.lines) {
        const QRegularExpressionMatch match = report.match(line);
        if (match.hasMatch())
            reported.append(match.captured(2).toInt());
    }
    // The lists are compared in order, so a missed mark, an extra report, a line reported twice or
    // a changed order fails here, and the script's full output is printed.
    EXPECT_EQ(reported, markedLines(path)) << outcome.lines.join(QLatin1Char('\n')).toStdString();
    // last() needs a list that is not empty, so this check has to stop the test first.
    ASSERT_FALSE(outcome.lines.isEmpty());
    EXPECT_TRUE(outcome.lines.last().contains(QLatin1String("in its own statement")));
}

TEST(CoAwaitCheck, PassesTheSafeFormsAndWhatOnlyLooksLikeAnAwait) {
    const Outcome outcome = check({sample("awaits_named.cpp")});
    EXPECT_EQ(outcome.exitCode, 0);
    // A passing run has to be silent as well as return 0.
    EXPECT_TRUE(outcome.lines.isEmpty()) << outcome.lines.join(QLatin1Char('\n')).toStdString();
}

TEST(CoAwaitCheck, FailsOnEveryWaitForANotifiersSignalAndNamesItsLine) {
    const QString path = sample("signal_waits.cpp");
    const Outcome outcome = check({path});
    EXPECT_EQ(outcome.exitCode, 1);
    const QRegularExpression report(QStringLiteral("^(.+):(\\d+): qCoro on a notifier's signal: (.+)$"));
    QList<int> reported;
    for (const QString &line : outcome.lines) {
        const QRegularExpressionMatch match = report.match(line);
        if (match.hasMatch())
            reported.append(match.captured(2).toInt());
        // The signal sample must not trip the other rule too, so this looks at each line of
        // output, matched or not.
        EXPECT_FALSE(line.contains(QLatin1String("co_await on a temporary"))) << line.toStdString();
    }
    EXPECT_EQ(reported, markedLines(path)) << outcome.lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(outcome.lines.isEmpty());
    EXPECT_TRUE(outcome.lines.last().contains(QLatin1String("Completion")));
}

TEST(CoAwaitCheck, TheSourcesPass) {
    const Outcome outcome = check({});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.lines.join(QLatin1Char('\n')).toStdString();
}
