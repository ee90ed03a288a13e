/*
 * Turns a piece of work into a job for the database thread and suspends the calling coroutine
 * until the reply comes back.
 */
#pragma once

// Internal to core/db: how a statement travels to the worker and back.

#include "core/db/app_database.h"
#include "core/db/db_worker.h"

namespace morvet {

template <class T, class F>
QCoro::Task<T> DatabaseExecutor::call(int kind, F work) {
    if (m_ended)
        throw AppError(QStringLiteral("The transaction has already ended"));
    // Tested before m_database is used, and only for an executor bound to a transaction; one with
    // transaction 0 goes straight on to submit the job.
    if (m_transaction != 0 && m_life.expired())
        std::rethrow_exception(closedDatabaseError());
    auto reply = std::make_shared<Reply<T>>();
    m_database->submit(dbinternal::makeJob<T>(dbinternal::Job::Kind(kind), m_transaction, m_database->answers(),
                                              reply, std::move(work)));
    ReplyAwaiter<T> answer{reply};
    if constexpr (std::is_void_v<T>)
        co_await answer;
    else
        co_return co_await answer;
}

inline constexpr int kStatementJob = int(dbinternal::Job::Kind::Statement);

} // namespace morvet
