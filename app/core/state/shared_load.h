#pragma once

#include "core/state/turn_queue.h"

#include <QString>

#include <QCoroTask>

#include <memory>

namespace morvet {

// A load that many callers may need at once (a settings file read on first
// use): the first caller runs it, the callers that come while it runs wait for
// that same run instead of starting another.
//
//   if (loaded) co_return;
//   if (m_load.isRunning()) {
//       auto waiting = m_load.wait();
//       co_await waiting;
//       co_return;
//   }
//   SharedLoad::Run run = m_load.start();
//   ... load; run.fail(text) tells the waiting callers it failed
class SharedLoad {
    struct State {
        Completion done;
        QString error;
    };

public:
    // The run of one load. It ends when this object goes, whatever became of
    // its holder, and releases every caller waiting for it.
    class Run {
    public:
        Run(Run &&other) noexcept = default;
        Run &operator=(Run &&) = delete;
        ~Run();
        // The callers that waited for this run fail with this text (an
        // AppError); the holder decides on its own.
        void fail(const QString &error);

    private:
        friend class SharedLoad;
        Run(SharedLoad &owner, std::shared_ptr<State> state) : m_owner(&owner), m_state(std::move(state)) {}

        SharedLoad *m_owner;
        std::shared_ptr<State> m_state;
    };

    bool isRunning() const { return m_running != nullptr; }
    // Starts a run; for when none is running.
    [[nodiscard]] Run start();
    // Waits for the running load, if any; fails with its error text when it
    // failed.
    QCoro::Task<> wait() const;

private:
    std::shared_ptr<State> m_running;
};

} // namespace morvet
