/*
 * Lets concurrent callers share one load: join() gives the first a Run, and the others await its
 * completion, then return empty or throw its error text.
 */
#include "core/state/shared_load.h"

#include "core/utils/app_error.h"

#include <QFuture>

#include <QCoroFuture>

namespace morvet {

SharedLoad::Run &SharedLoad::Run::operator=(Run &&other) noexcept {
    if (this != &other) {
        end();
        m_owner = other.m_owner;
        m_state = std::move(other.m_state);
    }
    return *this;
}

void SharedLoad::Run::end() {
    if (!m_state)
        return;
    // Cleared before the waiters are released, so a later join() starts a new run.
    if (m_owner->m_running == m_state)
        m_owner->m_running.reset();
    m_state->done.finish();
    m_state.reset();
}

void SharedLoad::Run::fail(const QString &error) { m_state->error = error; }

QCoro::Task<std::optional<SharedLoad::Run>> SharedLoad::join() {
    if (!m_running) {
        m_running = std::make_shared<State>();
        co_return Run(*this, m_running);
    }
    // This copy keeps the error text readable after the run has ended.
    const std::shared_ptr<State> pending = m_running;
    const QFuture<void> ended = pending->done.future();
    co_await ended;
    if (!pending->error.isEmpty())
        throw AppError(pending->error);
    co_return std::nullopt;
}

} // namespace morvet
