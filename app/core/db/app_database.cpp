/*
 * Carries database work as jobs from the owning thread to one worker and awaits the answers. The
 * executor's methods pack SQL and arguments into a closure; submit() starts the worker when first
 * needed, then posts the job or fails it on the spot. Statements sent through the database itself
 * carry transaction id 0, those of a transaction its own id. m_closed, m_startError and m_worker
 * hold the state without a lock, which is why one thread must make all the calls.
 */
#include "core/db/app_database.h"

#include "core/config/app_paths.h"
#include "core/db/executor_impl.h"
#include "core/state/app_scope.h"

namespace morvet {

using dbinternal::Job;

// m_answers gets no parent, or QObject's destructor would delete it together with the database.
AppDatabase::AppDatabase() : DatabaseExecutor(this, 0), m_defaultFile(true), m_answers(new QObject) {}

AppDatabase::AppDatabase(QString filePath)
    : DatabaseExecutor(this, 0), m_defaultFile(false), m_filePath(std::move(filePath)), m_answers(new QObject) {}

AppDatabase::~AppDatabase() {
    // Joins the worker after it has run what it was sent. Its answers are
    // queued on m_answers by then; they are delivered before it goes.
    m_worker.reset();
    m_answers->deleteLater();
}

std::exception_ptr closedDatabaseError() {
    return std::make_exception_ptr(AppError(QStringLiteral("The database is closed")));
}

int AppDatabase::openings() const { return m_worker ? m_worker->openings() : 0; }

QThread *AppDatabase::workerThread() const { return m_worker ? m_worker->thread() : nullptr; }

std::vector<const TableBase *> AppDatabase::allSchemaEntities() {
    return {&sources(),      &cachedChannels(), &cachedDetails(),  &favorites(),      &watchHistory(),
            &epgPrograms(),  &userRatings(),    &watchlists(),     &watchlistItems(), &tmdbOverrides()};
}

bool AppDatabase::startWorker() {
    // Both outcomes stick: a running worker is reused, and a start error is given again without
    // another try until reopenAfterClose() clears it.
    if (m_worker || m_startError)
        return !m_startError;
    // The configuration is read now, when the opening starts.
    if (m_defaultFile)
        m_filePath = AppPaths::databaseFile();
    const QString temporary = AppPaths::temporary();
    if (m_filePath.isEmpty()) {
        m_startError = std::make_exception_ptr(AppError(QStringLiteral("No data folder")));
        return false;
    }
    if (temporary.isEmpty()) {
        m_startError = std::make_exception_ptr(AppError(QStringLiteral("No temporary folder")));
        return false;
    }
    m_worker = std::make_unique<dbinternal::Worker>(m_filePath, temporary);
    return true;
}

void AppDatabase::submit(std::unique_ptr<Job> job) {
    // Only id 0 is refused here. A job with a transaction id still goes to the worker after
    // close(), so that an open transaction can send its commit or rollback.
    if (m_closed && job->transaction() == 0) {
        job->fail(closedDatabaseError());
        return;
    }
    if (!startWorker()) {
        job->fail(m_startError);
        return;
    }
    m_worker->post(std::move(job));
}

QCoro::Task<> AppDatabase::close() {
    if (m_closed)
        co_return;
    // Set before the wait below, so that statements sent meanwhile fail instead of queueing behind
    // the close.
    m_closed = true;
    if (!m_worker)
        co_return; // never opened: nothing to close, no file made
    auto reply = std::make_shared<Reply<void>>();
    // Posted past submit(), which would refuse this job: its id is 0 and m_closed is already set.
    m_worker->post(dbinternal::makeJob<void>(Job::Kind::Close, 0, m_answers, reply, [](dbinternal::WorkerContext &) {}));
    ReplyAwaiter<void> answer{reply};
    co_await answer;
}

QCoro::Task<> AppDatabase::open() {
    // An empty job is enough: sending it starts the worker, and a failed opening comes back as the
    // failure of this job.
    auto opening = call<void>(kStatementJob, [](dbinternal::WorkerContext &) {});
    co_await opening;
}

void AppDatabase::reopenAfterClose() {
    if (!m_closed)
        return;
    // While the old worker is set, startWorker() would take it for a running one and open nothing.
    m_worker.reset(); // its thread ended with the close
    m_startError = nullptr;
    m_closed = false;
}

QCoro::Task<> AppDatabase::beginTransaction(quint64 id) {
    auto reply = std::make_shared<Reply<void>>();
    // A plain BEGIN is deferred in SQLite: no file lock is taken until a statement reads or
    // writes.
    submit(dbinternal::makeJob<void>(Job::Kind::Begin, id, m_answers, reply, [](dbinternal::WorkerContext &context) {
        context.connection().execute(QStringLiteral("BEGIN"));
    }));
    ReplyAwaiter<void> answer{reply};
    co_await answer;
}

QCoro::Task<> AppDatabase::commitTransaction(quint64 id) {
    auto reply = std::make_shared<Reply<void>>();
    submit(dbinternal::makeJob<void>(Job::Kind::Commit, id, m_answers, reply, [](dbinternal::WorkerContext &context) {
        SqliteConnection &connection = context.connection();
        try {
            connection.execute(QStringLiteral("COMMIT"));
        } catch (...) {
            // A COMMIT that fails, as with a busy file, can leave the transaction open, and the
            // next BEGIN would then fail. A failure of this ROLLBACK is dropped so that the caller
            // gets the COMMIT's error.
            if (connection.inTransaction()) {
                try {
                    connection.execute(QStringLiteral("ROLLBACK"));
                } catch (...) {
                }
            }
            throw;
        }
    }));
    ReplyAwaiter<void> answer{reply};
    co_await answer;
}

QCoro::Task<> AppDatabase::rollbackTransaction(quint64 id) {
    auto reply = std::make_shared<Reply<void>>();
    submit(dbinternal::makeJob<void>(Job::Kind::Rollback, id, m_answers, reply, [](dbinternal::WorkerContext &context) {
        // SQLite may already have rolled back by itself, for instance on a full disk; a ROLLBACK
        // without an open transaction is an error.
        if (context.connection().inTransaction())
            context.connection().execute(QStringLiteral("ROLLBACK"));
    }));
    try {
        ReplyAwaiter<void> answer{reply};
    co_await answer;
    } catch (...) {
        // The block's own failure is the one passed on.
    }
}

QCoro::Task<> DatabaseExecutor::customStatement(QString sql, std::vector<SqlValue> args) {
    auto work = [sql = sql.toUtf8(), args = std::move(args)](dbinternal::WorkerContext &context) {
        auto statement = context.statement(sql);
        statement->bindAll(args);
        // Steps to the end and drops the rows, so that a statement that yields rows also runs to
        // completion.
        while (statement->step()) {
        }
    };
    auto task = call<void>(kStatementJob, std::move(work));
    co_await task;
}

QCoro::Task<> DatabaseExecutor::forEachRow(QString sql, std::vector<SqlValue> args,
                                           std::function<void(const SqliteStatement &)> row) {
    // The callback runs on the worker while the awaiting coroutine is suspended, so whatever it
    // refers to must live until the task ends and stay untouched by other threads until then.
    auto work = [sql = sql.toUtf8(), args = std::move(args), row = std::move(row)](dbinternal::WorkerContext &context) {
        auto statement = context.statement(sql);
        statement->bindAll(args);
        while (statement->step())
            row(*statement);
    };
    auto task = call<void>(kStatementJob, std::move(work));
    co_await task;
}

QCoro::Task<> DatabaseExecutor::runOnWorkerForTesting(std::function<void(SqliteConnection &)> work) {
    auto job = [work = std::move(work)](dbinternal::WorkerContext &context) { work(context.connection()); };
    auto task = call<void>(kStatementJob, std::move(job));
    co_await task;
}

AppDatabase &database() {
    return AppScope::current().service<AppDatabase>([] { return std::make_unique<AppDatabase>(); });
}

} // namespace morvet
