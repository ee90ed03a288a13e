// scripts/check-coawait, the check that scripts/test runs before the tests:
// it fails on an await whose operand may hold a temporary with a destructor.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QStringList lines;
};

Outcome check(const QStringList &paths) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("python3"),
                  QStringList{QStringLiteral(MORVET_SOURCE_DIR "/scripts/check-coawait")} + paths);
    EXPECT_TRUE(process.waitForFinished(120'000)) << "the check did not end";
    Outcome outcome;
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.lines = QString::fromUtf8(process.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return outcome;
}

QString sample(const char *name) { return QStringLiteral(MORVET_TEST_FIXTURES "/coawait/") + QLatin1String(name); }

// The lines of the sample marked "// flagged".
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

TEST(CoAwaitCheck, FailsOnEveryTemporaryOfTheBrokenSampleAndNamesItsLine) {
    const QString path = sample("awaits_temporaries.cpp");
    const Outcome outcome = check({path});
    EXPECT_EQ(outcome.exitCode, 1);
    const QRegularExpression report(QStringLiteral("^(.+):(\\d+): co_await on a temporary: (.+)$"));
    QList<int> reported;
    for (const QString &line : outcome.lines) {
        const QRegularExpressionMatch match = report.match(line);
        if (match.hasMatch())
            reported.append(match.captured(2).toInt());
    }
    EXPECT_EQ(reported, markedLines(path)) << outcome.lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(outcome.lines.isEmpty());
    EXPECT_TRUE(outcome.lines.last().contains(QLatin1String("in its own statement")));
}

TEST(CoAwaitCheck, PassesTheSafeFormsAndWhatOnlyLooksLikeAnAwait) {
    const Outcome outcome = check({sample("awaits_named.cpp")});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.lines.isEmpty()) << outcome.lines.join(QLatin1Char('\n')).toStdString();
}

TEST(CoAwaitCheck, TheSourcesPass) {
    const Outcome outcome = check({});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.lines.join(QLatin1Char('\n')).toStdString();
}
