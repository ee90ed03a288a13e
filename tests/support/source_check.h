#pragma once

// Running the project's source checks (scripts/check-*) and the tools they
// stand on from a test, and reading which lines a sample marks "// flagged".

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace morvet::test {

struct CheckOutcome {
    int exitCode = -1; // -1: it crashed or did not end
    QStringList lines; // standard output and error, merged
};

inline CheckOutcome runCheck(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120'000)) << "the check did not end";
    CheckOutcome outcome;
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.lines = QString::fromUtf8(process.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return outcome;
}

// A script of scripts/ run by python3.
inline CheckOutcome runScript(const char *script, const QStringList &arguments) {
    return runCheck(QStringLiteral("python3"),
                    QStringList{QStringLiteral(MORVET_SOURCE_DIR "/scripts/") + QLatin1String(script)} + arguments);
}

// The lines (from 1) of a sample that carry "// flagged".
inline QList<int> markedLines(const QString &path) {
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

} // namespace morvet::test
