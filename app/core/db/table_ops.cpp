// The typed statements of DatabaseExecutor, instantiated for the ten tables.
// Everything in the job lambdas runs on the database worker.

#include "core/db/executor_impl.h"
#include "core/db/sql_builder.h"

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
class StatementSource {
public:
    StatementSource(const SqliteStatement &statement, const TableInfo &table)
        : m_statement(statement), m_index(table.columns.size(), -1), m_last(table.columns.size()),
          m_lastDateTimes(table.columns.size()) {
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
    // A run of equal seconds in a column gives one shared date-time (the
    // conversion to local time costs a time-zone lookup).
    QDateTime dateTime(int i) {
        const qint64 seconds = int64(i);
        LastDateTime &last = m_lastDateTimes[size_t(i)];
        if (!last.valid || last.seconds != seconds) {
            last.value = dateTimeFromSeconds(seconds);
            last.seconds = seconds;
            last.valid = true;
        }
        return last.value;
    }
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
    struct LastDateTime {
        qint64 seconds = 0;
        QDateTime value;
        bool valid = false;
    };
    const SqliteStatement &m_statement;
    std::vector<int> m_index;
    std::vector<LastText> m_last;
    std::vector<LastDateTime> m_lastDateTimes;
};

template <TableRow Row>
std::vector<Row> readRows(WorkerContext &context, const FilterNode *filter, const sqlbuilder::Ordering &order,
                          int limit) {
    const TableInfo &table = tableInfo<Row>();
    std::vector<SqlValue> args;
    const QByteArray sql = sqlbuilder::select(table, filter, order, limit, args);
    auto statement = context.statement(sql);
    statement->bindAll(args);
    StatementSource source(*statement, table);
    std::vector<Row> rows;
    while (statement->step())
        rows.push_back(dbdetail::mapRow<Row>(source));
    return rows;
}

template <TableCompanion C>
void writeOne(WorkerContext &context, const C &companion, InsertMode mode) {
    const TableInfo &table = tableInfo<typename C::Row>();
    auto statement = context.statement(sqlbuilder::insert(table, presentColumns(companion), mode));
    bindCompanion(context, *statement, companion);
    statement->step();
}

// Many insert-or-replace rows as one unit: every row is checked before the
// first one is written, and a failure undoes the whole batch (a savepoint,
// inside a transaction or not).
template <TableCompanion C>
void writeBatch(WorkerContext &context, const std::vector<C> &rows) {
    for (const C &row : rows)
        dbdetail::validateCompanion(row, true);
    const TableInfo &table = tableInfo<typename C::Row>();
    SqliteConnection &connection = context.connection();
    connection.execute(QStringLiteral("SAVEPOINT \"batch\""));
    try {
        SqliteStatement *statement = nullptr;
        ColumnMask current = 0;
        for (const C &row : rows) {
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

// The same for rows made one at a time; each is checked before it is
// written, and a failing one undoes the batch.
template <TableCompanion C>
void writeBatchEach(WorkerContext &context, qsizetype count, const std::function<C(qsizetype)> &rowAt) {
    const TableInfo &table = tableInfo<typename C::Row>();
    SqliteConnection &connection = context.connection();
    connection.execute(QStringLiteral("SAVEPOINT \"batch\""));
    try {
        SqliteStatement *statement = nullptr;
        ColumnMask current = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const C row = rowAt(i);
            dbdetail::validateCompanion(row, true);
            const ColumnMask columns = presentColumns(row);
            if (!statement || columns != current) {
                statement = &context.prepared(sqlbuilder::insert(table, columns, InsertMode::InsertOrReplace));
                current = columns;
            }
            const WorkerContext::Lease lease(*statement);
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
    auto work = [count, rowAt = std::move(rowAt)](WorkerContext &context) { writeBatchEach(context, count, rowAt); };
    auto task = call<void>(kStatementJob, std::move(work));
    co_await task;
}

#define MORVET_DB_INSTANTIATE(Row)                                                                                    \
    template QCoro::Task<std::vector<Row>> DatabaseExecutor::select<Row>(Filter<Row>, OrderBy<Row>);                   \
    template QCoro::Task<std::optional<Row>> DatabaseExecutor::selectOne<Row>(Filter<Row>);                            \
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
