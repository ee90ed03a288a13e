/*
 * Serialises database work on one thread. Callers append jobs to a queue under m_mutex, the thread
 * picks the next one it may run, and each job posts its own answer, so no result passes back
 * through the worker. The connection, the opening error and the caches of statements and buffers
 * are touched by that thread alone and need no lock. The queue, the exclusive transaction and the
 * shutdown flags are shared and are read or written with the mutex held.
 */
#include "core/db/db_worker.h"

#include "core/config/private_files.h"
#include "core/db/database_identity.h"
#include "core/db/migration.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace morvet::dbinternal {

namespace {
constexpr size_t kStatementCacheLimit = 256;

AppError closedError() { return AppError(QStringLiteral("The database is closed")); }
} // namespace

// ---- WorkerContext

WorkerContext::WorkerContext(SqliteConnection &connection)
    : m_connection(connection), m_encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless) {}

WorkerContext::~WorkerContext() = default;

// The returned reference survives later insertions, since an unordered_map does not move its
// elements when it grows. It ends when the cache is cleared, which is why trimming waits until a
// job is over.
SqliteStatement &WorkerContext::prepared(const QByteArray &sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(sql, SqliteStatement(m_connection.handle(), sql, true)).first;
    return it->second;
}

// Buffers belong to a parameter number, not to a statement: binding parameter 2 of another
// statement reuses the same bytes. A statement still reading its text must be finished before that
// number is bound again.
void WorkerContext::bindText(SqliteStatement &statement, int index, QStringView text) {
    if (size_t(index) >= m_textBuffers.size())
        m_textBuffers.resize(size_t(index) + 1);
    TextBuffer &buffer = m_textBuffers[size_t(index)];
    // The extra byte makes the first call allocate even for empty text. SQLite takes a null text
    // pointer as NULL, so an empty string needs a real address to stay a string.
    const size_t needed = size_t(m_encoder.requiredSpace(text.size())) + 1;
    if (buffer.capacity < needed) {
        // Doubling keeps reallocations rare: with 64 bytes held and 100 needed, the new capacity
        // is 128. The old bytes are not copied, since the whole text is written afresh.
        buffer.capacity = std::max<size_t>({needed, buffer.capacity * 2, 64});
        buffer.data = std::make_unique_for_overwrite<char[]>(buffer.capacity);
    }
    char *begin = buffer.data.get();
    char *end = m_encoder.appendToBuffer(begin, text);
    statement.bindStaticText(index, begin, int(end - begin));
}

void WorkerContext::bindDateTime(SqliteStatement &statement, int index, const QDateTime &value) {
    if (!value.isValid()) {
        statement.bindNull(index);
        return;
    }
    if (size_t(index) >= m_lastDateTimes.size())
        m_lastDateTimes.resize(size_t(index) + 1);
    // The last value is remembered per parameter number, so two date columns in one row do not
    // displace each other.
    LastDateTime &last = m_lastDateTimes[size_t(index)];
    // Equal instants give equal seconds; comparing two date-times of the same
    // kind and offset is cheap.
    if (!last.value.isValid() || !(last.value == value)) {
        last.value = value;
        last.seconds = value.toSecsSinceEpoch();
    }
    statement.bindInt64(index, last.seconds);
}

void WorkerContext::trimCache() {
    // The whole cache goes at once, at the 257th statement; there is no record of which ones were
    // used last.
    if (m_statements.size() > kStatementCacheLimit)
        m_statements.clear();
}

void WorkerContext::clear() {
    // Statements go first, because their bound text may still point into the buffers released
    // next.
    m_statements.clear();
    m_textBuffers.clear();
    m_lastDateTimes.clear();
}

// ---- Worker

Worker::Worker(QString filePath, QString temporaryDirectory)
    : m_filePath(std::move(filePath)), m_temporaryDirectory(std::move(temporaryDirectory)) {
    // The thread starts in the constructor's body, when the mutex, queue and connection it uses
    // already exist.
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("Database"));
    m_thread->start();
}

Worker::~Worker() {
    {
        // The flag is set under the mutex so that it cannot change between the worker's test of it
        // and its wait, which would lose the wake-up.
        const std::lock_guard lock(m_mutex);
        m_shutdown = true;
    }
    m_wake.notify_all();
    m_thread->wait();
}

int Worker::openings() const {
    const std::lock_guard lock(m_mutex);
    return m_openings;
}

void Worker::post(std::unique_ptr<Job> job) {
    {
        std::unique_lock lock(m_mutex);
        if (!m_finished) {
            m_queue.push_back(std::move(job));
            lock.unlock();
            m_wake.notify_one();
            return;
        }
    }
    // The worker has stopped taking jobs, so the answer is given here, on the caller's thread and
    // with the mutex released.
    job->fail(std::make_exception_ptr(closedError()));
}

Worker::Next Worker::take(std::unique_ptr<Job> &job) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_exclusive != 0) {
            // The oldest job of the open transaction is taken, past others that came earlier. With
            // transaction 7 open and jobs of 0, 7, 7 queued, both jobs of 7 run first and the job
            // of 0 waits for the commit or rollback.
            auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                   [&](const std::unique_ptr<Job> &j) { return j->transaction() == m_exclusive; });
            if (it != m_queue.end()) {
                job = std::move(*it);
                m_queue.erase(it);
                return Next::Run;
            }
            // Shutting down: the block of the open transaction can no longer
            // send anything, so it is rolled back and the rest goes on.
            if (m_shutdown) {
                // Set directly, since the mutex is already held here and setExclusive() would lock
                // it a second time.
                m_exclusive = 0;
                return Next::RollbackOpen;
            }
        } else if (!m_queue.empty()) {
            job = std::move(m_queue.front());
            m_queue.pop_front();
            return Next::Run;
        } else if (m_shutdown) {
            return Next::Exit;
        }
        m_wake.wait(lock);
    }
}

void Worker::setExclusive(quint64 transaction) {
    const std::lock_guard lock(m_mutex);
    m_exclusive = transaction;
}

void Worker::open() {
    {
        const std::lock_guard lock(m_mutex);
        ++m_openings;
    }
    try {
        const QFileInfo file(m_filePath);
        const QString folder = file.absolutePath();
        if (!PrivateFiles::makeFolders(folder))
            throw AppError(QStringLiteral("Cannot create the folder %1").arg(folder));
        // The file is the user's alone. SQLite gives its journal files the
        // file's permissions, so they follow; ones left by an earlier run
        // are restricted too. A failure here leaves the opening to report.
        PrivateFiles::prepareFile(file.absoluteFilePath());
        for (const QString &companion : PrivateFiles::databaseCompanions(file.absoluteFilePath()))
            PrivateFiles::restrict(companion);
        setSqliteTemporaryDirectory(m_temporaryDirectory);
        m_connection = SqliteConnection(file.absoluteFilePath());
        // A short lock held by another reader of the file is waited out.
        m_connection.setBusyTimeout(kBusyTimeoutMs);
        // A damaged file, or another program's, is left exactly as it is:
        // nothing is created in it or upgraded.
        if (const std::optional<DatabaseError> problem = schema::libraryFileProblem(m_connection))
            throw DamagedDatabaseError(file.absoluteFilePath(), *problem);
        schema::migrate(m_connection);
    } catch (...) {
        // The error is kept instead of thrown, so the thread lives on and can answer each job with
        // it.
        m_openError = std::current_exception();
        m_connection.close();
    }
}

void Worker::failLeftovers() {
    std::deque<std::unique_ptr<Job>> rest;
    {
        const std::lock_guard lock(m_mutex);
        // The flag and the swap share one lock: a job posted at this moment is either in the
        // swapped queue or refused by post(), and so is answered in both cases.
        m_finished = true;
        rest.swap(m_queue);
    }
    const auto error = std::make_exception_ptr(closedError());
    for (auto &job : rest)
        job->fail(error);
}

void Worker::run() {
    open();
    WorkerContext context(m_connection);
    for (;;) {
        std::unique_ptr<Job> job;
        const Next next = take(job);
        if (next == Next::Exit)
            break;
        if (next == Next::RollbackOpen) {
            // SQLite may have rolled the transaction back by itself after an error, and a ROLLBACK
            // without one would fail.
            if (m_connection.inTransaction()) {
                try {
                    m_connection.execute(QStringLiteral("ROLLBACK"));
                } catch (...) {
                }
            }
            continue;
        }
        // Handled before the opening error is looked at, so closing can succeed even when opening
        // failed. The connection is closed before the job runs and answers.
        if (job->kind() == Job::Kind::Close) {
            context.clear();
            m_connection.close();
            try {
                job->run(context);
            } catch (...) {
                job->fail(std::current_exception());
            }
            break;
        }
        if (m_openError) {
            job->fail(m_openError);
            continue;
        }
        try {
            job->run(context);
            // Reached only when the begin succeeded. Its answer is already posted by then, but no
            // job can slip in between, because this same thread takes the next one.
            if (job->kind() == Job::Kind::Begin)
                setExclusive(job->transaction());
        } catch (...) {
            job->fail(std::current_exception());
        }
        // Done after a failure too; otherwise take() would go on holding back the jobs outside
        // this transaction.
        if (job->kind() == Job::Kind::Commit || job->kind() == Job::Kind::Rollback)
            setExclusive(0);
        context.trimCache();
    }
    context.clear();
    m_connection.close();
    failLeftovers();
}

} // namespace morvet::dbinternal
