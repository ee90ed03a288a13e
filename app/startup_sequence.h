#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <vector>

namespace morvet {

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
    // false when an unguarded step failed.
    QCoro::Task<bool> run();

    const QStringList &ran() const { return m_ran; }       // started, in order
    const QStringList &failed() const { return m_failed; } // failed, in order
    QString fatalError() const { return m_fatalError; }

private:
    std::vector<StartupStep> m_steps;
    QStringList m_ran;
    QStringList m_failed;
    QString m_fatalError;
};

} // namespace morvet
