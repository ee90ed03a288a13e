// The QML checks that scripts/test runs: scripts/check-qml (colours from the
// theme, texts from the translations, no data transforms in JavaScript) and
// the QML linter, which reports a delegate reading a role it did not declare.
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QStringList lines;
};

Outcome run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120'000)) << "the check did not end";
    Outcome outcome;
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.lines = QString::fromUtf8(process.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return outcome;
}

Outcome checkQml(const QStringList &paths) {
    return run(QStringLiteral("python3"), QStringList{QStringLiteral(MORVET_SOURCE_DIR "/scripts/check-qml")} + paths);
}

Outcome lint(const QString &path) {
    const QString qmllint = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/qmllint");
    return run(qmllint, {QStringLiteral("--bare"), QStringLiteral("-I"),
                         QLibraryInfo::path(QLibraryInfo::QmlImportsPath), path});
}

QString sample(const char *name) { return QStringLiteral(MORVET_TEST_FIXTURES "/qml/") + QLatin1String(name); }

QString joined(const Outcome &outcome) { return outcome.lines.join(QLatin1Char('\n')); }

QList<int> markedLines(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<int> marked;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(QLatin1String("// flagged")))
            marked.append(int(i) + 1);
    }
    return marked;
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
    EXPECT_EQ(kinds, (QStringList{"colour", "colour", "colour", "text", "text", "script", "script"}));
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
