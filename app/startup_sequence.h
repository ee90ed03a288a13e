#pragma once

#include "core/utils/app_error.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace morvet {

// Thrown by a step that ends the start on purpose (the user chose to quit,
// the data folder is another running copy's): nothing is reported as a
// failure and the program ends with exitCode.
class StartupStopped : public AppError {
public:
    StartupStopped(const QString &why, int exitCode) : AppError(why), m_exitCode(exitCode) {}
    int exitCode() const { return m_exitCode; }

private:
    int m_exitCode;
};

// One step of the start-up sequence.
struct StartupStep {
    QString name;
    // Guarded steps catch their own failure: it is logged as
    // "[<appName>] <failureLabel> failed: <error>" and start-up goes on.
    // An unguarded failure goes to the uncaught-error handler and ends
    // start-up there.
    bool guarded = false;
    QString failureLabel;
    std::function<QCoro::Task<>()> run;
};

// Runs named steps strictly in order, each awaited before the next.
class StartupSequence {
public:
    void add(StartupStep step) { m_steps.push_back(std::move(step)); }
    const std::vector<StartupStep> &steps() const { return m_steps; }

    // True when start-up got through every step (guarded failures included);
    // false when an unguarded step failed or a step stopped it.
    QCoro::Task<bool> run();

    const QStringList &ran() const { return m_ran; }       // started, in order
    const QStringList &failed() const { return m_failed; } // failed, in order
    QString fatalError() const { return m_fatalError; }
    // The exit status a step stopped the start with (StartupStopped).
    std::optional<int> stoppedWith() const { return m_stoppedWith; }

private:
    std::vector<StartupStep> m_steps;
    QStringList m_ran;
    QStringList m_failed;
    QString m_fatalError;
    std::optional<int> m_stoppedWith;
};

} // namespace morvet
