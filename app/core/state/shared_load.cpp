#include "core/state/shared_load.h"

#include "core/utils/app_error.h"

#include <QFuture>

#include <QCoroFuture>

namespace morvet {

SharedLoad::Run::~Run() {
    if (!m_state)
        return;
    if (m_owner->m_running == m_state)
        m_owner->m_running.reset();
    m_state->done.finish();
}

void SharedLoad::Run::fail(const QString &error) { m_state->error = error; }

SharedLoad::Run SharedLoad::start() {
    m_running = std::make_shared<State>();
    return Run(*this, m_running);
}

QCoro::Task<> SharedLoad::wait() const {
    const std::shared_ptr<State> pending = m_running;
    if (!pending)
        co_return;
    const QFuture<void> ended = pending->done.future();
    co_await ended;
    if (!pending->error.isEmpty())
        throw AppError(pending->error);
}

} // namespace morvet
