#include "core/shutdown/shutdown_coordinator.h"

#include <algorithm>

namespace morvet {

ShutdownCoordinator &ShutdownCoordinator::instance() {
    static ShutdownCoordinator coordinator;
    return coordinator;
}

void ShutdownCoordinator::registerTask(ShutdownTask task) { m_tasks.push_back(std::move(task)); }

void ShutdownCoordinator::unregisterTask(const ShutdownTask &task) {
    const auto it = std::find(m_tasks.begin(), m_tasks.end(), task);
    if (it != m_tasks.end())
        m_tasks.erase(it);
}

QCoro::Task<> ShutdownCoordinator::runAll() {
    // Round after round: the tasks registered so far run, then those
    // registered while they ran (a player opened during a long exit), until
    // a round finds none.
    while (!m_tasks.empty()) {
        std::vector<ShutdownTask> tasks;
        tasks.swap(m_tasks);
        for (const ShutdownTask &task : tasks) {
            if (!task || !*task)
                continue;
            try {
                co_await (*task)();
            } catch (...) {
                // An exit task that fails must not keep the others from running.
            }
        }
    }
}

} // namespace morvet
