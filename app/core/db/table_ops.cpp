// The typed statements of DatabaseExecutor, instantiated for the ten tables.
// Everything in the job lambdas runs on the database worker.

#include "core/db/executor_impl.h"
#include "core/db/sql_builder.h"
#include "core/utils/bulk_memory.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>

namespace morvet {

namespace {

using dbinternal::WorkerContext;
using sqlbuilder::ColumnMask;
using sqlbuilder::InsertMode;

template <TableCompanion C>
ColumnMask presentColumns(const C &companion) {
    using Row = typename C::Row;
    static_assert(dbdetail::columnCount<Row>() < 31, "the column mask holds 31 columns");
    ColumnMask mask = 0;
    dbdetail::forEachColumn<Row>([&](const auto &c, int i) {
        if ((companion.*(c.companionField)).present())
            mask |= ColumnMask(1) << i;
    });
    if (companion.rowid.present())
        mask |= sqlbuilder::kRowidBit;
    return mask;
}

void bindValue(WorkerContext &context, SqliteStatement &statement, int index, const QString &value) {
    context.bindText(statement, index, value);
}
void bindValue(WorkerContext &, SqliteStatement &statement, int index, qint64 value) {
    statement.bindInt64(index, value);
}
void bindValue(WorkerContext &, SqliteStatement &statement, int index, double value) {
    statement.bindDouble(index, value);
}
void bindValue(WorkerContext &, SqliteStatement &statement, int index, bool value) {
    statement.bindInt64(index, value ? 1 : 0);
}
void bindValue(WorkerContext &context, SqliteStatement &statement, int index, const QDateTime &value) {
    context.bindDateTime(statement, index, value);
}

template <class T>
void bindField(WorkerContext &context, SqliteStatement &statement, int index, const Value<T> &value) {
    if (value.isNull())
        statement.bindNull(index);
    else
        bindValue(context, statement, index, value.value());
}

// Binds the present fields in column order from parameter 1; gives the next
// parameter number.
template <TableCompanion C>
int bindCompanion(WorkerContext &context, SqliteStatement &statement, const C &companion) {
    using Row = typename C::Row;
    int index = 1;
    dbdetail::forEachColumn<Row>([&](const auto &c, int) {
        const auto &value = companion.*(c.companionField);
        if (value.present())
            bindField(context, statement, index++, value);
    });
    if (companion.rowid.present())
        bindField(context, statement, index++, companion.rowid);
    return index;
}

// The values of a result row, by column order of the table, found by name.
// Runs of equal texts in a column (source, kind, category) share one string.
// Every other text is a string of its own: the rows' texts end up in records
// that live on and are edited as any string (a name made into a key with a
// suffix appended, say), and a string that shared a block with others would
// copy the block up to its own place on the first such edit.
// Date-times come out in UTC, which costs nothing; toLocalTimes() turns them
// into local time afterwards, many rows at once.
class StatementSource {
public:
    StatementSource(const SqliteStatement &statement, const TableInfo &table)
        : m_statement(statement), m_index(table.columns.size(), -1), m_last(table.columns.size()) {
        const int count = statement.columnCount();
        for (int r = 0; r < count; ++r) {
            const int column = table.columnIndex(QString::fromUtf8(statement.columnName(r)));
            if (column >= 0 && m_index[size_t(column)] < 0)
                m_index[size_t(column)] = r;
        }
    }

    bool has(int i) const { return m_index[size_t(i)] >= 0; }
    bool isNull(int i) const { return m_statement.isNull(m_index[size_t(i)]); }
    qint64 int64(int i) const { return m_statement.int64(m_index[size_t(i)]); }
    QDateTime dateTime(int i) const { return QDateTime::fromSecsSinceEpoch(int64(i), Qt::UTC); }
    double real(int i) const { return m_statement.real(m_index[size_t(i)]); }
    QString text(int i) {
        const QByteArrayView bytes = m_statement.textBytes(m_index[size_t(i)]);
        LastText &last = m_last[size_t(i)];
        if (last.valid && size_t(bytes.size()) == last.bytes.size() &&
            std::memcmp(bytes.data(), last.bytes.data(), last.bytes.size()) == 0)
            return last.value;
        last.value = QString::fromUtf8(bytes);
        last.bytes.assign(bytes.data(), size_t(bytes.size()));
        last.valid = true;
        return last.value;
    }

private:
    struct LastText {
        std::string bytes;
        QString value;
        bool valid = false;
    };
    const SqliteStatement &m_statement;
    std::vector<int> m_index;
    std::vector<LastText> m_last;
};

template <TableRow Row>
constexpr bool hasDateTimeColumn() {
    return std::apply([](const auto &...c) { return ((std::remove_cvref_t<decltype(c)>::kind == ValueKind::DateTime) || ...); },
                      TableDescriptor<Row>::columns);
}

// Turns the UTC date-times of the rows into the local date-times of the same
// instants. A local date-time costs Qt a time-zone lookup (a few
// microseconds, and the C library lets only one thread look up at a time), so
// a run of equal values is converted once.
template <TableRow Row>
void toLocalTimes(Row *first, Row *last) {
    dbdetail::forEachColumn<Row>([&](const auto &c, int) {
        using C = std::remove_cvref_t<decltype(c)>;
        if constexpr (C::kind == ValueKind::DateTime) {
            qint64 lastSeconds = 0;
            QDateTime lastLocal;
            for (Row *row = first; row != last; ++row) {
                auto &field = row->*(c.rowField);
                QDateTime *value = nullptr;
                if constexpr (C::nullable) {
                    if (!field)
                        continue;
                    value = &*field;
                } else {
                    value = &field;
                }
                const qint64 seconds = value->toSecsSinceEpoch();
                if (!lastLocal.isValid() || seconds != lastSeconds) {
                    lastLocal = dateTimeFromSeconds(seconds);
                    lastSeconds = seconds;
                }
                *value = lastLocal;
            }
        }
    });
}

// The one thread that turns read date-times into local time, so that a large
// read converts its first rows while the worker steps through the next ones.
QThreadPool &localTimeThread() {
    static QThreadPool pool;
    static const bool once = [] {
        pool.setMaxThreadCount(1);
        pool.setObjectName(QStringLiteral("Database local time"));
        return true;
    }();
    Q_UNUSED(once)
    return pool;
}

// Reads a select into rows made in place (counted first, so the list never
// moves while it grows). A large read hands its date-times to the local-time
// thread in chunks as they are read.
template <TableRow Row>
std::vector<Row> readRows(WorkerContext &context, const FilterNode *filter, const sqlbuilder::Ordering &order,
                          int limit) {
    const TableInfo &table = tableInfo<Row>();
    std::vector<Row> rows;
    qsizetype expected = limit;
    if (limit <= 0) {
        std::vector<SqlValue> args;
        auto counting = context.statement(sqlbuilder::count(table, filter, args));
        counting->bindAll(args);
        expected = counting->step() ? qsizetype(counting->int64(0)) : 0;
    }
    rows.reserve(size_t(expected));
    adviseHugePages(rows.data(), rows.capacity() * sizeof(Row));

    std::vector<SqlValue> args;
    auto statement = context.statement(sqlbuilder::select(table, filter, order, limit, args));
    statement->bindAll(args);
    StatementSource source(*statement, table);

    constexpr size_t kChunk = 2048;
    size_t handedOver = 0; // rows before this one went to the local-time thread
    struct Pending {
        std::vector<QFuture<void>> chunks;
        void waitAll() {
            for (QFuture<void> &chunk : chunks)
                chunk.waitForFinished();
            chunks.clear();
        }
        ~Pending() { waitAll(); } // also when a row fails: nothing may touch the rows after they go
    } pending;
    auto handOver = [&](size_t end) {
        Row *first = rows.data() + handedOver;
        Row *last = rows.data() + end;
        pending.chunks.push_back(QtConcurrent::run(&localTimeThread(), [first, last] { toLocalTimes(first, last); }));
        handedOver = end;
    };
    while (statement->step()) {
        if (rows.size() == rows.capacity() && !pending.chunks.empty()) {
            // More rows than counted: the list is about to move.
            handOver(rows.size());
            pending.waitAll();
        }
        rows.emplace_back();
        dbdetail::mapRowInto(rows.back(), source);
        if (hasDateTimeColumn<Row>() && rows.size() - handedOver == kChunk)
            handOver(rows.size());
    }
    if constexpr (hasDateTimeColumn<Row>()) {
        toLocalTimes(rows.data() + handedOver, rows.data() + rows.size());
        pending.waitAll();
    }
    return rows;
}

template <TableCompanion C>
void writeOne(WorkerContext &context, const C &companion, InsertMode mode) {
    const TableInfo &table = tableInfo<typename C::Row>();
    auto statement = context.statement(sqlbuilder::insert(table, presentColumns(companion), mode));
    bindCompanion(context, *statement, companion);
    statement->step();
}

// Many insert-or-replace rows as one unit: a failure undoes the whole batch
// (a savepoint, inside a transaction or not). rowAt(i) gives row i; with
// checkEach every row is checked just before it is written (a batch made row
// by row on the worker), else the caller checked them all before.
template <TableCompanion C, class RowAt>
void writeBatch(WorkerContext &context, qsizetype count, RowAt &&rowAt, bool checkEach) {
    const TableInfo &table = tableInfo<typename C::Row>();
    SqliteConnection &connection = context.connection();
    connection.execute(QStringLiteral("SAVEPOINT \"batch\""));
    try {
        SqliteStatement *statement = nullptr;
        ColumnMask current = 0;
        for (qsizetype i = 0; i < count; ++i) {
            decltype(auto) row = rowAt(i);
            if (checkEach)
                dbdetail::validateCompanion(row, true);
            const ColumnMask columns = presentColumns(row);
            if (!statement || columns != current) {
                statement = &context.prepared(sqlbuilder::insert(table, columns, InsertMode::InsertOrReplace));
                current = columns;
            }
            const WorkerContext::Lease lease(*statement); // resets after each row
            bindCompanion(context, *statement, row);
            statement->step();
        }
        connection.execute(QStringLiteral("RELEASE \"batch\""));
    } catch (...) {
        try {
            connection.execute(QStringLiteral("ROLLBACK TO \"batch\"; RELEASE \"batch\""));
        } catch (...) {
        }
        throw;
    }
}

// Every row is checked before the first one is written.
template <TableCompanion C>
void writeBatch(WorkerContext &context, const std::vector<C> &rows) {
    for (const C &row : rows)
        dbdetail::validateCompanion(row, true);
    writeBatch<C>(context, qsizetype(rows.size()), [&rows](qsizetype i) -> const C & { return rows[size_t(i)]; },
                  false);
}

sqlbuilder::Ordering orderingOf(const auto &terms) {
    sqlbuilder::Ordering order;
    order.reserve(terms.size());
    for (const auto &term : terms)
        order.emplace_back(term.column, term.descending);
    return order;
}

} // namespace

// Note: the job lambdas are named locals, never written inside a co_await
// expression (GCC 12 mishandles the captures of such temporaries).

template <TableRow Row>
QCoro::Task<std::vector<Row>> DatabaseExecutor::select(Filter<Row> where, OrderBy<Row> orderBy) {
    auto work = [where = std::move(where), order = orderingOf(orderBy)](WorkerContext &context) {
        return readRows<Row>(context, where.node().get(), order, 0);
    };
    auto task = call<std::vector<Row>>(kStatementJob, std::move(work));
    co_return co_await task;
}

template <TableRow Row>
QCoro::Task<std::optional<Row>> DatabaseExecutor::selectOne(Filter<Row> where) {
    auto work = [where = std::move(where)](WorkerContext &context) {
        std::vector<Row> rows = readRows<Row>(context, where.node().get(), {}, 2);
        if (rows.size() > 1)
            throw AppError(QStringLiteral("More than one row of \"%1\" matches").arg(tableInfo<Row>().sqlName));
        return rows.empty() ? std::optional<Row>() : std::optional<Row>(std::move(rows.front()));
    };
    auto task = call<std::optional<Row>>(kStatementJob, std::move(work));
    co_return co_await task;
}

template <TableRow Row>
QCoro::Task<qint64> DatabaseExecutor::count(Filter<Row> where) {
    auto work = [where = std::move(where)](WorkerContext &context) {
        std::vector<SqlValue> args;
        auto statement = context.statement(sqlbuilder::count(tableInfo<Row>(), where.node().get(), args));
        statement->bindAll(args);
        return statement->step() ? statement->int64(0) : qint64(0);
    };
    auto task = call<qint64>(kStatementJob, std::move(work));
    co_return co_await task;
}

template <TableRow Row>
QCoro::Task<SqlValue> DatabaseExecutor::maxValue(int column, Filter<Row> where) {
    auto work = [column, where = std::move(where)](WorkerContext &context) {
        std::vector<SqlValue> args;
        auto statement = context.statement(sqlbuilder::selectMax(tableInfo<Row>(), column, where.node().get(), args));
        statement->bindAll(args);
        return statement->step() ? statement->value(0) : SqlValue();
    };
    auto task = call<SqlValue>(kStatementJob, std::move(work));
    co_return co_await task;
}

template <TableCompanion C>
QCoro::Task<> DatabaseExecutor::insert(C row) {
    dbdetail::validateCompanion(row, true);
    auto work = [row = std::move(row)](WorkerContext &context) { writeOne(context, row, InsertMode::Insert); };
    auto task = call<void>(kStatementJob, std::move(work));
    co_await task;
}

template <TableCompanion C>
QCoro::Task<> DatabaseExecutor::insertOrUpdate(C row) {
    dbdetail::validateCompanion(row, true);
    auto work = [row = std::move(row)](WorkerContext &context) {
        writeOne(context, row, InsertMode::InsertOrUpdate);
    };
    auto task = call<void>(kStatementJob, std::move(work));
    co_await task;
}

template <TableCompanion C>
QCoro::Task<int> DatabaseExecutor::update(C changes, Filter<typename C::Row> where) {
    dbdetail::validateCompanion(changes, false);
    const ColumnMask columns = presentColumns(changes);
    if (columns == 0)
        co_return 0;
    auto work = [changes = std::move(changes), where = std::move(where), columns](WorkerContext &context) {
        std::vector<SqlValue> args;
        auto statement =
            context.statement(sqlbuilder::update(tableInfo<typename C::Row>(), columns, where.node().get(), args));
        const int next = bindCompanion(context, *statement, changes);
        statement->bindAll(args, next);
        statement->step();
        return int(context.connection().changes());
    };
    auto task = call<int>(kStatementJob, std::move(work));
    co_return co_await task;
}

template <TableRow Row>
QCoro::Task<int> DatabaseExecutor::deleteWhere(Filter<Row> where) {
    auto work = [where = std::move(where)](WorkerContext &context) {
        std::vector<SqlValue> args;
        auto statement = context.statement(sqlbuilder::remove(tableInfo<Row>(), where.node().get(), args));
        statement->bindAll(args);
        statement->step();
        return int(context.connection().changes());
    };
    auto task = call<int>(kStatementJob, std::move(work));
    co_return co_await task;
}

template <TableRow Row>
QCoro::Task<int> DatabaseExecutor::deleteAll() {
    auto task = deleteWhere(Filter<Row>());
    co_return co_await task;
}

template <TableCompanion C>
QCoro::Task<> DatabaseExecutor::insertAllOrReplace(std::vector<C> rows) {
    if (rows.empty())
        co_return;
    auto work = [rows = std::move(rows)](WorkerContext &context) { writeBatch(context, rows); };
    auto task = call<void>(kStatementJob, std::move(work));
    co_await task;
}

template <TableCompanion C>
QCoro::Task<> DatabaseExecutor::insertAllOrReplaceEach(qsizetype count, std::function<C(qsizetype)> rowAt) {
    if (count <= 0)
        co_return;
    auto work = [count, rowAt = std::move(rowAt)](WorkerContext &context) {
        writeBatch<C>(context, count, rowAt, true);
    };
    auto task = call<void>(kStatementJob, std::move(work));
    co_await task;
}

#define MORVET_DB_INSTANTIATE(Row)                                                                                    \
    template QCoro::Task<std::vector<Row>> DatabaseExecutor::select<Row>(Filter<Row>, OrderBy<Row>);                   \
    template QCoro::Task<std::optional<Row>> DatabaseExecutor::selectOne<Row>(Filter<Row>);                            \
    template QCoro::Task<qint64> DatabaseExecutor::count<Row>(Filter<Row>);                                            \
    template QCoro::Task<SqlValue> DatabaseExecutor::maxValue<Row>(int, Filter<Row>);                                  \
    template QCoro::Task<> DatabaseExecutor::insert<TableDescriptor<Row>::Companion>(TableDescriptor<Row>::Companion); \
    template QCoro::Task<> DatabaseExecutor::insertOrUpdate<TableDescriptor<Row>::Companion>(                          \
        TableDescriptor<Row>::Companion);                                                                              \
    template QCoro::Task<int> DatabaseExecutor::update<TableDescriptor<Row>::Companion>(                               \
        TableDescriptor<Row>::Companion, Filter<Row>);                                                                 \
    template QCoro::Task<int> DatabaseExecutor::deleteWhere<Row>(Filter<Row>);                                         \
    template QCoro::Task<int> DatabaseExecutor::deleteAll<Row>();                                                      \
    template QCoro::Task<> DatabaseExecutor::insertAllOrReplace<TableDescriptor<Row>::Companion>(                      \
        std::vector<TableDescriptor<Row>::Companion>);                                                                 \
    template QCoro::Task<> DatabaseExecutor::insertAllOrReplaceEach<TableDescriptor<Row>::Companion>(                  \
        qsizetype, std::function<TableDescriptor<Row>::Companion(qsizetype)>);

MORVET_DB_INSTANTIATE(Source)
MORVET_DB_INSTANTIATE(CachedChannel)
MORVET_DB_INSTANTIATE(CachedDetail)
MORVET_DB_INSTANTIATE(Favorite)
MORVET_DB_INSTANTIATE(WatchHistoryData)
MORVET_DB_INSTANTIATE(EpgProgramRow)
MORVET_DB_INSTANTIATE(UserRatingRow)
MORVET_DB_INSTANTIATE(WatchlistRow)
MORVET_DB_INSTANTIATE(WatchlistItem)
MORVET_DB_INSTANTIATE(TmdbOverrideRow)

#undef MORVET_DB_INSTANTIATE

} // namespace morvet
