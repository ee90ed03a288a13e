#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace morvet {

// One asynchronous job to run at application exit. Identity is the pointer:
// unregistering removes this very task.
using ShutdownTask = std::shared_ptr<std::function<QCoro::Task<>()>>;

inline ShutdownTask makeShutdownTask(std::function<QCoro::Task<>()> job) {
    return std::make_shared<std::function<QCoro::Task<>()>>(std::move(job));
}

// The tasks that must run when the application exits (a player session
// registers one to stop and dispose its players).
class ShutdownCoordinator {
public:
    static ShutdownCoordinator &instance();

    // Appends task (the same task may be appended twice).
    void registerTask(ShutdownTask task);
    // Removes the first entry that is this task; nothing when there is none.
    void unregisterTask(const ShutdownTask &task);

    // Takes the list, then runs each task in registration order, one after
    // the other; a failing task is skipped over. Tasks registered meanwhile
    // run in a next round, until no task is left. No time limit.
    QCoro::Task<> runAll();

    qsizetype size() const { return static_cast<qsizetype>(m_tasks.size()); }

private:
    std::vector<ShutdownTask> m_tasks;
};

} // namespace morvet
