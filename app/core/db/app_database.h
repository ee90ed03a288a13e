#pragma once

// The local database: one SQLite file, one connection, owned by one
// background worker thread. Every statement is a message to the worker and
// an awaitable answer; the calling (UI) thread never waits on SQLite.
//
// Tables, rows and companions are declared in tables.h (one descriptor per
// table). Rows are plain values (a change makes a new row); companions are
// the input of every write, each field absent, present or present-and-null
// (Value<T>, value.h). Filters and orderings are built from row fields
// (query.h), so the table follows from the field and every value is bound.
//
//   AppDatabase &db = database();
//
// In a coroutine, start each statement as a statement of its own and
// co_await the named task (see the note below):
//
//   // Reading
//   auto liveQuery = db.select(
//       eq(&CachedChannel::sourceId, sourceId) && eq(&CachedChannel::kind, QStringLiteral("live")),
//       {asc(&CachedChannel::position)});
//   std::vector<CachedChannel> live = co_await liveQuery;
//
//   auto sourcesQuery = db.select<Source>();                  // every row
//   auto entryQuery = db.selectOne(                           // by primary key; none when missing
//       eq(&WatchHistoryData::contentId, contentId) && eq(&WatchHistoryData::sourceId, sourceId));
//   auto updatedQuery = db.maxOf(&CachedChannel::cachedAt,    // std::optional<QDateTime>
//                                eq(&CachedChannel::sourceId, sourceId));
//
//   // Writing (absent fields are left out of the statement)
//   auto save = db.insertOrUpdate(FavoritesCompanion{.contentId = id, .sourceId = sourceId, .addedAt = now});
//   co_await save;
//   auto rename = db.update(WatchlistsCompanion{.name = name, .updatedAt = now}, eq(&WatchlistRow::id, listId));
//   int changed = co_await rename;
//   auto removal = db.deleteWhere(eq(&Favorite::sourceId, sourceId));
//   auto cleanUp = db.customStatement(QStringLiteral("DELETE FROM cached_details WHERE source_id = ?"), {sourceId});
//
//   // A transaction: its statements go through `tx`, and nothing else runs
//   // on the database until it commits (block returns) or rolls back (block
//   // throws; the error is passed on).
//   auto replace = [&](Transaction &tx) -> QCoro::Task<> {
//       auto removeOld = tx.deleteWhere(eq(&CachedChannel::sourceId, sourceId));
//       co_await removeOld;
//       auto insertNew = tx.insertAllOrReplace(std::move(companions)); // one message, one unit
//       co_await insertNew;
//   };
//   auto replacing = db.transaction(replace);
//   co_await replacing;
//
// Inside a transaction block use only `tx`: a statement sent through `db`
// would wait for the transaction, which waits for the block.
//
// Note on GCC 12: when an awaited statement fails, temporaries written inside
// the co_await expression (a companion, a filter, a QString argument, a
// capturing lambda) are destroyed twice and corrupt memory. Build the task
// in its own statement, as above, and co_await the named task. Outside
// coroutines (tests calling await(...)) this does not arise.
//
// Every write validates its companion first (inserts, insert-or-update and
// batch rows as inserts, updates not) and fails with InvalidDataError before
// anything reaches SQLite. SQLite failures arrive as DatabaseError with the
// extended result code and message. Date-times are stored as whole seconds
// and read back as local time; booleans as 1 / 0. (A UTC date-time turns
// into seconds for free; a local one costs Qt a time-zone lookup per
// distinct value, which shows in batches of 100,000 rows.)
//
// The file is opened on the first statement, not before: the worker is
// started, the folder created, the file opened and brought to schema
// version `schemaVersion` (migration.h); statements sent meanwhile wait. A
// failed opening fails that statement and every later one of the run with the
// same error. Use an AppDatabase only from the thread that created it.

#include "core/db/migration.h"
#include "core/db/query.h"
#include "core/db/table.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

class QThread;

namespace morvet {

class SqliteStatement;

namespace dbinternal {
class Job;
class Worker;
} // namespace dbinternal

class AppDatabase;

// The statements, offered by the database and by an open transaction.
class DatabaseExecutor {
public:
    // Every row of the table that matches the filter, in the given order.
    template <TableRow Row>
    QCoro::Task<std::vector<Row>> select(Filter<Row> where = {}, OrderBy<Row> orderBy = {});

    // The one row that matches (a filter on the primary key); none when no
    // row matches; an error when several do.
    template <TableRow Row>
    QCoro::Task<std::optional<Row>> selectOne(Filter<Row> where);

    // How many rows match.
    template <TableRow Row>
    QCoro::Task<qint64> count(Filter<Row> where = {});

    // The maximum of a column over the rows that match; none when no row
    // matches (or all hold NULL).
    template <TableRow Row, class T>
        requires(!dbdetail::IsOptional<T>::value)
    QCoro::Task<std::optional<T>> maxOf(T Row::*column, Filter<Row> where = {}) {
        auto task = maxValue<Row>(columnOf(column), std::move(where));
        const SqlValue value = co_await task;
        if (isNull(value))
            co_return std::nullopt;
        co_return fromSqlValue<T>(value);
    }
    template <TableRow Row, class T>
    QCoro::Task<std::optional<T>> maxOf(std::optional<T> Row::*column, Filter<Row> where = {}) {
        auto task = maxValue<Row>(columnOf(column), std::move(where));
        const SqlValue value = co_await task;
        if (isNull(value))
            co_return std::nullopt;
        co_return fromSqlValue<T>(value);
    }

    // Inserts one row; fails on a primary-key conflict.
    template <TableCompanion C>
    QCoro::Task<> insert(C row);

    // Inserts one row or, when its primary key exists, updates that row with
    // the companion's present columns.
    template <TableCompanion C>
    QCoro::Task<> insertOrUpdate(C row);

    // Updates the rows that match with the companion's present columns and
    // gives the number of rows changed. No present field: no statement, 0.
    template <TableCompanion C>
    QCoro::Task<int> update(C changes, Filter<typename C::Row> where);

    // Deletes the rows that match; gives the number deleted.
    template <TableRow Row>
    QCoro::Task<int> deleteWhere(Filter<Row> where);
    template <TableRow Row>
    QCoro::Task<int> deleteAll();

    // A batch: many insert-or-replace rows of one table, sent as one message
    // and run as one unit (all or none).
    template <TableCompanion C>
    QCoro::Task<> insertAllOrReplace(std::vector<C> rows);
    // The same for rows made one at a time on the worker, rowAt(0) to
    // rowAt(count - 1), so that a big batch never sits in memory as
    // companions. A row that fails its check undoes the rows before it.
    template <TableCompanion C>
    QCoro::Task<> insertAllOrReplaceEach(qsizetype count, std::function<C(qsizetype index)> rowAt);

    // One SQL statement with positional "?" parameters; its result is not used.
    QCoro::Task<> customStatement(QString sql, std::vector<SqlValue> args = {});

    // One query with positional "?" parameters whose rows are handed to
    // `row` on the worker one by one as they are stepped: for big reads that
    // keep the rows in a compact form of their own instead of row objects.
    // `row` must not keep the statement or the bytes it reads from it.
    QCoro::Task<> forEachRow(QString sql, std::vector<SqlValue> args,
                             std::function<void(const SqliteStatement &)> row);

    // Runs work on the worker with the open connection (tests and diagnostics).
    QCoro::Task<> runOnWorkerForTesting(std::function<void(SqliteConnection &)> work);

protected:
    DatabaseExecutor(AppDatabase *database, quint64 transaction, std::weak_ptr<const bool> life = {})
        : m_database(database), m_transaction(transaction), m_life(std::move(life)) {}
    ~DatabaseExecutor() = default;
    DatabaseExecutor(const DatabaseExecutor &) = delete;
    DatabaseExecutor &operator=(const DatabaseExecutor &) = delete;

    template <TableRow Row>
    QCoro::Task<SqlValue> maxValue(int column, Filter<Row> where);

    // Sends work to the worker and awaits its answer (defined in the
    // implementation files).
    template <class T, class F>
    QCoro::Task<T> call(int kind, F work);

    AppDatabase *m_database;
    quint64 m_transaction;
    // A transaction's hold on its database: a block that goes on after the
    // database went gets "The database is closed" instead of reaching it.
    std::weak_ptr<const bool> m_life;
    bool m_ended = false;
};

// An open transaction, handed to the block of AppDatabase::transaction.
class Transaction : public DatabaseExecutor {
public:
    quint64 id() const { return m_transaction; }
    bool isActive() const { return !m_ended; }

private:
    friend class AppDatabase;
    Transaction(AppDatabase *database, quint64 id, std::weak_ptr<const bool> life)
        : DatabaseExecutor(database, id, std::move(life)) {}
    void finish() { m_ended = true; }
};

class AppDatabase : public QObject, public DatabaseExecutor {
    Q_OBJECT
public:
    static constexpr int schemaVersion = schema::kVersion;

    // The application's file, "<application support>/<slug>.sqlite", named
    // when the first statement arrives. Building it touches nothing.
    AppDatabase();
    // A database on the given file (tests, tools).
    explicit AppDatabase(QString filePath);
    // Closes: the worker finishes what it was sent (an open transaction whose
    // block can no longer run is rolled back), then the connection is closed.
    // The answers still on their way reach their callers from the event loop
    // afterwards, so no wait on the database outlives it for good; a
    // transaction's block that goes on gets "The database is closed".
    ~AppDatabase() override;

    // Closes the connection after the statements sent before; waits for an
    // opening in progress; does nothing when the file was never opened.
    // Statements sent afterwards fail.
    QCoro::Task<> close();

    // Opens the file now when that has not happened yet and waits for the
    // outcome: fails with the opening's error (DamagedDatabaseError for a
    // file that is damaged or another program's).
    QCoro::Task<> open();

    // After close(): the next statement opens the file again, as the first
    // one of a run does (a new worker; the file may have been replaced).
    void reopenAfterClose();

    // Runs block(tx) as one transaction: commits when it returns, rolls back
    // and rethrows when it throws. Statements from outside wait until it ends.
    template <class F>
    auto transaction(F block) -> std::invoke_result_t<F &, Transaction &>;

    // The table objects, each created on first use.
    const Sources &sources() { return table<Source>(); }
    const CachedChannels &cachedChannels() { return table<CachedChannel>(); }
    const CachedDetails &cachedDetails() { return table<CachedDetail>(); }
    const Favorites &favorites() { return table<Favorite>(); }
    const WatchHistory &watchHistory() { return table<WatchHistoryData>(); }
    const EpgPrograms &epgPrograms() { return table<EpgProgramRow>(); }
    const UserRatings &userRatings() { return table<UserRatingRow>(); }
    const Watchlists &watchlists() { return table<WatchlistRow>(); }
    const WatchlistItems &watchlistItems() { return table<WatchlistItem>(); }
    const TmdbOverrides &tmdbOverrides() { return table<TmdbOverrideRow>(); }

    template <TableRow Row>
    const Table<Row> &table() {
        auto &slot = std::get<std::optional<Table<Row>>>(m_tables);
        if (!slot)
            slot.emplace(this);
        return *slot;
    }

    // The ten table objects in declaration order.
    std::vector<const TableBase *> allSchemaEntities();

    // The file in use; for the default file empty until the opening starts.
    QString filePath() const { return m_filePath; }
    // How often a connection was opened (0 before the first statement, then 1).
    int openings() const;
    // The worker thread; null before the first statement.
    QThread *workerThread() const;

private:
    friend class DatabaseExecutor;

    void submit(std::unique_ptr<dbinternal::Job> job);
    bool startWorker();
    // Where the worker's answers are delivered: an object of the database's
    // thread that outlives the database until the answers sent before its
    // end have been handed over.
    QObject *answers() const { return m_answers; }

    QCoro::Task<> beginTransaction(quint64 id);
    QCoro::Task<> commitTransaction(quint64 id);
    QCoro::Task<> rollbackTransaction(quint64 id);

    template <class... Rows>
    using TableSlots = std::tuple<std::optional<Table<Rows>>...>;

    const bool m_defaultFile;
    QString m_filePath;
    bool m_closed = false;
    std::exception_ptr m_startError;
    std::unique_ptr<dbinternal::Worker> m_worker;
    quint64 m_lastTransaction = 0;
    AllTableRows<TableSlots> m_tables;
    QObject *m_answers;
    const std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

// The one AppDatabase of the application, created on first use and kept for
// the run (AppScope); disposing it closes the database.
AppDatabase &database();

// "The database is closed", as a statement sent after close() fails.
std::exception_ptr closedDatabaseError();

template <class F>
auto AppDatabase::transaction(F block) -> std::invoke_result_t<F &, Transaction &> {
    using T = typename std::invoke_result_t<F &, Transaction &>::value_type;
    // Every wait below may end after the database went (its last answers
    // come from the event loop then): nothing of it is touched afterwards.
    const std::weak_ptr<const bool> life = m_alive;
    Transaction tx(this, ++m_lastTransaction, life);
    auto begin = beginTransaction(tx.id());
    co_await begin;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    try {
        auto body = block(tx);
        if constexpr (std::is_void_v<T>) {
            co_await body;
            result.emplace(true);
        } else {
            result.emplace(co_await body);
        }
    } catch (...) {
        error = std::current_exception();
    }
    tx.finish();
    if (life.expired())
        std::rethrow_exception(error ? error : closedDatabaseError());
    if (error) {
        auto rollback = rollbackTransaction(tx.id());
        co_await rollback;
        std::rethrow_exception(error);
    }
    auto commit = commitTransaction(tx.id());
    co_await commit;
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*result);
}

} // namespace morvet
