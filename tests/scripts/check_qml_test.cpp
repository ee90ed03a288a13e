// The QML checks that scripts/test runs: scripts/check-qml (colours from the
// theme, texts from the translations in QML and in the C++ of the screens,
// no data transforms in JavaScript, no view header written in place on a
// bound page) and
// the QML linter, which reports a delegate reading a role it did not declare.
#include "support/source_check.h"

#include <QLibraryInfo>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using morvet::test::markedLines;

namespace {

using Outcome = morvet::test::CheckOutcome;

Outcome checkQml(const QStringList &paths) { return morvet::test::runScript("check-qml", paths); }

Outcome lint(const QString &path) {
    const QString qmllint = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/qmllint");
    return morvet::test::runCheck(qmllint, {QStringLiteral("--bare"), QStringLiteral("-I"),
                                            QLibraryInfo::path(QLibraryInfo::QmlImportsPath), path});
}

QString sample(const char *name) { return QStringLiteral(MORVET_TEST_FIXTURES "/qml/") + QLatin1String(name); }

QString joined(const Outcome &outcome) { return outcome.lines.join(QLatin1Char('\n')); }

// The lines the check reports for one kind of fault.
QList<int> reportedLines(const Outcome &outcome, const QString &kind) {
    const QRegularExpression report(QStringLiteral("^(.+):(\\d+): ") + kind + QStringLiteral(": "));
    QList<int> reported;
    for (const QString &line : outcome.lines) {
        const QRegularExpressionMatch match = report.match(line);
        if (match.hasMatch())
            reported.append(match.captured(2).toInt());
    }
    return reported;
}

} // namespace

TEST(QmlCheck, FailsOnEveryBrokenRuleAndNamesItsLineAndKind) {
    const QString path = sample("breaks_rules.qml");
    const Outcome outcome = checkQml({path});
    EXPECT_EQ(outcome.exitCode, 1);
    const QRegularExpression report(QStringLiteral("^(.+):(\\d+): (colour|text|script): "));
    QList<int> reported;
    QStringList kinds;
    for (const QString &line : outcome.lines) {
        const QRegularExpressionMatch match = report.match(line);
        if (match.hasMatch()) {
            reported.append(match.captured(2).toInt());
            kinds.append(match.captured(3));
        }
    }
    EXPECT_EQ(reported, markedLines(path)) << joined(outcome).toStdString();
    EXPECT_EQ(kinds, (QStringList{"colour", "colour", "colour", "text", "text", "text", "text", "script", "script"}));
}

TEST(QmlCheck, FailsOnAViewHeaderWrittenInPlaceOnABoundPage) {
    const QString path = sample("bound_view_headers.qml");
    const Outcome outcome = checkQml({path});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(reportedLines(outcome, QStringLiteral("header")), markedLines(path)) << joined(outcome).toStdString();
}

// The C++ that makes screen texts keeps to the same rule: a literal that
// reads as words is reported, while keys, identifiers, addresses, patterns,
// log lines, errors thrown and texts marked verbatim pass.
TEST(QmlCheck, FailsOnAFixedTextInTheCppOfTheScreens) {
    const QString path = sample("shows_texts_view_model.cpp");
    const Outcome outcome = checkQml({path});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(reportedLines(outcome, QStringLiteral("cpp-text")), markedLines(path)) << joined(outcome).toStdString();
}

TEST(QmlCheck, PassesThemeColoursTranslatedOrVerbatimTextsAndCommentsAndTheSources) {
    const Outcome allowed = checkQml({sample("follows_rules.qml")});
    EXPECT_EQ(allowed.exitCode, 0) << joined(allowed).toStdString();
    const Outcome sources = checkQml({});
    EXPECT_EQ(sources.exitCode, 0) << joined(sources).toStdString();
}

TEST(QmlCheck, TheLinterFailsOnADelegateRoleThatIsNotARequiredProperty) {
    const Outcome broken = lint(sample("delegate_without_required_role.qml"));
    EXPECT_NE(broken.exitCode, 0);
    EXPECT_TRUE(joined(broken).contains(QLatin1String("Unqualified access"))) << joined(broken).toStdString();
    const Outcome fixed = lint(sample("delegate_with_required_role.qml"));
    EXPECT_EQ(fixed.exitCode, 0) << joined(fixed).toStdString();
}
