#pragma once

#include "core/state/turn_queue.h"

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

// A load that many callers may need at once (a settings file read on first
// use): the first caller runs it, the callers that come while it runs wait for
// that same run instead of starting another.
//
//   if (loaded) co_return;
//   auto joining = m_load.join();
//   std::optional<SharedLoad::Run> run = co_await joining;
//   if (!run) co_return; // another caller loaded (or failed)
//   ... load; run->fail(text) tells the waiting callers it failed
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
        Run(Run &&other) noexcept : m_owner(other.m_owner), m_state(std::move(other.m_state)) {}
        Run &operator=(Run &&other) noexcept;
        ~Run() { end(); }
        // The callers that waited for this run fail with this text (an
        // AppError); the holder decides on its own.
        void fail(const QString &error);

    private:
        friend class SharedLoad;
        Run(SharedLoad &owner, std::shared_ptr<State> state) : m_owner(&owner), m_state(std::move(state)) {}
        void end();

        SharedLoad *m_owner;
        std::shared_ptr<State> m_state;
    };

    bool isRunning() const { return m_running != nullptr; }

    // When a load is running, waits for it and gives nothing (or fails with
    // the text its run failed with); otherwise starts a run and gives it to
    // the caller, who loads.
    QCoro::Task<std::optional<Run>> join();

private:
    std::shared_ptr<State> m_running;
};

} // namespace morvet
