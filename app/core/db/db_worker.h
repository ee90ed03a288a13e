#pragma once

// Internal to core/db: the worker thread that owns the one connection, the
// jobs it runs and the replies that carry results back to the thread of the
// AppDatabase. Other code uses app_database.h.

#include "core/db/sqlite_connection.h"
#include "core/state/reply.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringEncoder>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace morvet::dbinternal {

class WorkerContext;

// One message to the worker.
class Job {
public:
    enum class Kind { Statement, Begin, Commit, Rollback, Close };

    Job(Kind kind, quint64 transaction) : m_kind(kind), m_transaction(transaction) {}
    virtual ~Job() = default;

    Kind kind() const { return m_kind; }
    // The transaction the job belongs to; 0 for none.
    quint64 transaction() const { return m_transaction; }

    // Does the work on the worker and posts the answer; throws on failure.
    virtual void run(WorkerContext &context) = 0;
    // Posts a failure as the answer.
    virtual void fail(std::exception_ptr error) = 0;

private:
    Kind m_kind;
    quint64 m_transaction;
};

// The answer of one job is a Reply (core/state/reply.h), filled on the worker
// and completed on the thread of the AppDatabase (the queued completion
// orders the two).

template <class T, class F>
class CallJob final : public Job {
public:
    CallJob(Kind kind, quint64 transaction, QObject *context, std::shared_ptr<Reply<T>> reply, F fn)
        : Job(kind, transaction), m_context(context), m_reply(std::move(reply)), m_fn(std::move(fn)) {}

    void run(WorkerContext &context) override {
        if constexpr (std::is_void_v<T>) {
            m_fn(context);
            m_reply->value.emplace();
        } else {
            m_reply->value.emplace(m_fn(context));
        }
        post();
    }

    void fail(std::exception_ptr error) override {
        m_reply->value.reset();
        m_reply->error = std::move(error);
        post();
    }

private:
    void post() {
        QMetaObject::invokeMethod(
            m_context, [reply = m_reply] { reply->complete(); }, Qt::QueuedConnection);
    }

    QObject *m_context;
    std::shared_ptr<Reply<T>> m_reply;
    F m_fn;
};

template <class T, class F>
std::unique_ptr<Job> makeJob(Job::Kind kind, quint64 transaction, QObject *context,
                             const std::shared_ptr<Reply<T>> &reply, F fn) {
    return std::make_unique<CallJob<T, F>>(kind, transaction, context, reply, std::move(fn));
}

// What a job sees on the worker: the connection, cached prepared statements
// and reusable buffers for text parameters.
class WorkerContext {
public:
    explicit WorkerContext(SqliteConnection &connection);
    ~WorkerContext();

    SqliteConnection &connection() { return m_connection; }

    // The prepared statement for the SQL text, prepared once and kept; the
    // lease resets it when it ends.
    class Lease {
    public:
        explicit Lease(SqliteStatement &statement) : m_statement(&statement) {}
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease() { m_statement->reset(); }
        SqliteStatement &operator*() const { return *m_statement; }
        SqliteStatement *operator->() const { return m_statement; }

    private:
        SqliteStatement *m_statement;
    };
    Lease statement(const QByteArray &sql) { return Lease(prepared(sql)); }
    // The same without the lease: the caller resets it.
    SqliteStatement &prepared(const QByteArray &sql);

    // Binds a text parameter without allocating: the UTF-8 bytes go to a
    // buffer kept for that parameter number.
    void bindText(SqliteStatement &statement, int index, QStringView text);
    // Binds a date-time as whole seconds. A run of equal values (a whole
    // catalogue written at one "now") is converted once: turning a local
    // time into seconds costs Qt a time-zone lookup.
    void bindDateTime(SqliteStatement &statement, int index, const QDateTime &value);

    // Between jobs: drops the statement cache when it has grown large.
    void trimCache();
    void clear();

private:
    struct ByteArrayHash {
        size_t operator()(const QByteArray &bytes) const { return qHash(bytes); }
    };

    SqliteConnection &m_connection;
    std::unordered_map<QByteArray, SqliteStatement, ByteArrayHash> m_statements;
    // One buffer per parameter number; the bytes stay put when the list
    // grows, since a bound parameter points into them.
    struct TextBuffer {
        std::unique_ptr<char[]> data;
        size_t capacity = 0;
    };
    std::vector<TextBuffer> m_textBuffers;
    struct LastDateTime {
        QDateTime value;
        qint64 seconds = 0;
    };
    std::vector<LastDateTime> m_lastDateTimes;
    QStringEncoder m_encoder;
};

// The thread that owns the connection. Jobs run one at a time in the order
// they arrive, except that while a transaction is open only that
// transaction's jobs run; the others wait. The file is opened (and brought
// to the current schema) once, before the first job; a failed opening fails
// every job of the run with that same error. A damaged file, or another
// program's database, fails the opening with DamagedDatabaseError before
// anything is written to it.
class Worker {
public:
    // How long a statement waits for a lock that another connection holds
    // before it fails with "database is locked".
    static constexpr int kBusyTimeoutMs = 5'000;

    Worker(QString filePath, QString temporaryDirectory);
    // Runs what is still queued (rolling back a transaction that can no
    // longer finish), closes the connection and joins the thread.
    ~Worker();

    void post(std::unique_ptr<Job> job);
    QThread *thread() const { return m_thread.get(); }
    int openings() const;

private:
    enum class Next { Run, RollbackOpen, Exit };

    void run();
    void open();
    Next take(std::unique_ptr<Job> &job);
    void setExclusive(quint64 transaction);
    void failLeftovers();

    const QString m_filePath;
    const QString m_temporaryDirectory;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<Job>> m_queue;
    quint64 m_exclusive = 0; // the open transaction
    bool m_shutdown = false;
    bool m_finished = false;
    int m_openings = 0;

    // Worker thread only.
    SqliteConnection m_connection;
    std::exception_ptr m_openError;

    std::unique_ptr<QThread> m_thread;
};

} // namespace morvet::dbinternal
