/*
 * Owns SQLite handles and prepared statements through move-only classes and turns SQLite's result
 * codes into exceptions. A statement is prepared in its constructor, bound, stepped until no row
 * is left, and finalized by its destructor. The connection's helpers build on that path: they
 * prepare a temporary statement, bind the arguments and copy results out before it goes away.
 * Running several statements from one text is possible only through the execute overload without
 * arguments.
 */
#include "core/db/sqlite_connection.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <utility>

namespace morvet {

DatabaseError::DatabaseError(int extendedCode, const QString &sqliteMessage)
    : AppError(QStringLiteral("SQLite error %1: %2").arg(extendedCode).arg(sqliteMessage)),
      m_extendedCode(extendedCode), m_sqliteMessage(sqliteMessage) {}

// Without a handle only the generic text for rc is available. With one, the code and message are
// those of its latest failed call, so this must run before another call on the same handle
// replaces them.
DatabaseError DatabaseError::fromHandle(sqlite3 *db, int rc) {
    if (!db)
        return DatabaseError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    int code = sqlite3_extended_errcode(db);
    // The handle may hold no error although the call returned one; rc then keeps the failure from
    // being reported as code 0.
    if (code == SQLITE_OK)
        code = rc;
    return DatabaseError(code, QString::fromUtf8(sqlite3_errmsg(db)));
}

// ---- SqliteStatement

SqliteStatement::SqliteStatement(sqlite3 *db, QByteArrayView sql, bool persistent) : m_db(db) {
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.data(), int(sql.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0,
                                      &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        // The destructor does not run for an object whose constructor throws, so each throwing
        // path finalizes the statement itself.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DatabaseError::fromHandle(db, rc);
    }
    // Only one statement: text after it would silently never run.
    const char *end = sql.data() + sql.size();
    // Whitespace and semicolons may follow the statement: "SELECT 1; " passes, "SELECT 1; SELECT
    // 2" throws at the second S. A trailing comment is refused too.
    for (const char *p = tail; p && p < end; ++p) {
        if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';') {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw AppError(QStringLiteral("The SQL text holds more than one statement"));
        }
    }
    // Text of only whitespace or comments prepares without an error but yields a null statement.
    if (!m_stmt)
        throw AppError(QStringLiteral("The SQL text holds no statement"));
}

// The source is left with null pointers, and finalizing a null statement does nothing, so its
// destructor stays harmless.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

int SqliteStatement::parameterCount() const { return sqlite3_bind_parameter_count(m_stmt); }

namespace {
// Parameter indexes start at 1 in SQLite; one out of range ends here as an exception.
inline void checkBind(sqlite3 *db, int rc) {
    if (rc != SQLITE_OK)
        throw DatabaseError::fromHandle(db, rc);
}
} // namespace

void SqliteStatement::bindNull(int index) { checkBind(m_db, sqlite3_bind_null(m_stmt, index)); }

void SqliteStatement::bindInt64(int index, qint64 value) { checkBind(m_db, sqlite3_bind_int64(m_stmt, index, value)); }

void SqliteStatement::bindDouble(int index, double value) {
    checkBind(m_db, sqlite3_bind_double(m_stmt, index, value));
}

// SQLite keeps the pointer instead of copying, so the bytes must stay alive and unchanged until
// the parameter is rebound or the statement finalized. A null pointer would bind NULL, hence the
// empty string in its place.
void SqliteStatement::bindStaticText(int index, const char *utf8, int size) {
    checkBind(m_db, sqlite3_bind_text(m_stmt, index, utf8 ? utf8 : "", size, SQLITE_STATIC));
}

void SqliteStatement::bindText(int index, const QString &value) {
    const QByteArray utf8 = value.toUtf8();
    // The UTF-8 buffer dies when this method returns, so SQLite has to take its own copy. A null
    // QString is stored as empty text, not as NULL.
    checkBind(m_db, sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

void SqliteStatement::bind(int index, const SqlValue &value) {
    if (const auto *i = std::get_if<qint64>(&value))
        bindInt64(index, *i);
    else if (const auto *d = std::get_if<double>(&value))
        bindDouble(index, *d);
    else if (const auto *s = std::get_if<QString>(&value))
        bindText(index, *s);
    else
        bindNull(index);
}

// Value i goes to parameter first + i: with first = 4, two values land in parameters 4 and 5.
void SqliteStatement::bindAll(const std::vector<SqlValue> &values, int first) {
    for (size_t i = 0; i < values.size(); ++i)
        bind(first + int(i), values[i]);
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw DatabaseError::fromHandle(m_db, rc);
}

// The result is ignored because it only repeats the error of the last step, which step() has
// already thrown. Bound values survive a reset.
void SqliteStatement::reset() { sqlite3_reset(m_stmt); }

int SqliteStatement::columnCount() const { return sqlite3_column_count(m_stmt); }

QByteArray SqliteStatement::columnName(int column) const { return QByteArray(sqlite3_column_name(m_stmt, column)); }

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

qint64 SqliteStatement::int64(int column) const { return sqlite3_column_int64(m_stmt, column); }

double SqliteStatement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

QString SqliteStatement::text(int column) const {
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // The size must be read after the text: fetching the text may convert the value to UTF-8 and
    // change its length. Arguments are safe here because the text was fetched in the line above.
    // NULL gives a null string.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
}

// The view points into the statement's own memory and is valid only until the next step, reset or
// finalize, or a conversion of the same column. Copy it to keep it longer.
QByteArrayView SqliteStatement::textBytes(int column) const {
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(bytes, sqlite3_column_bytes(m_stmt, column));
}

// The type is that of the stored value, not the declared one of the column. SqlValue has no blob
// form, so a blob is read as text.
SqlValue SqliteStatement::value(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_NULL:
        return {};
    default:
        return text(column);
    }
}

// ---- SqliteConnection

SqliteConnection::SqliteConnection(const QString &path) {
    const QByteArray utf8 = path.toUtf8();
    sqlite3 *db = nullptr;
    // A missing file is created. NOMUTEX turns off SQLite's own locking of the handle, so two
    // threads must not use one connection at the same time.
    const int rc = sqlite3_open_v2(utf8.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        if (db)
            sqlite3_extended_result_codes(db, 1);
        // A failed open usually still leaves a handle that must be closed. The error is built
        // first because closing destroys the message it reads.
        DatabaseError error = DatabaseError::fromHandle(db, rc);
        sqlite3_close_v2(db);
        throw error;
    }
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
}

SqliteConnection::SqliteConnection(SqliteConnection &&other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

SqliteConnection &SqliteConnection::operator=(SqliteConnection &&other) noexcept {
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

SqliteConnection::~SqliteConnection() { close(); }

void SqliteConnection::close() {
    if (m_db) {
        // With statements still open, close_v2 defers the real close until the last one is
        // finalized, so a statement may outlive its connection object.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteConnection::throwError(int rc) const { throw DatabaseError::fromHandle(m_db, rc); }

void SqliteConnection::execute(const QString &sql) {
    const QByteArray utf8 = sql.toUtf8();
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &message);
    // The message is dropped because throwError reads it again from the handle. Freeing null is
    // allowed.
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        throwError(rc);
}

void SqliteConnection::execute(const QString &sql, const std::vector<SqlValue> &args) {
    SqliteStatement statement(m_db, sql.toUtf8());
    statement.bindAll(args);
    // Rows are discarded, but stepping to the end is needed for the statement to complete.
    while (statement.step()) {
    }
}

std::vector<std::vector<SqlValue>> SqliteConnection::query(const QString &sql, const std::vector<SqlValue> &args) {
    SqliteStatement statement(m_db, sql.toUtf8());
    statement.bindAll(args);
    std::vector<std::vector<SqlValue>> rows;
    const int columns = statement.columnCount();
    while (statement.step()) {
        std::vector<SqlValue> row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(statement.value(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

// No row and a stored NULL both come back as NULL. Only the first column of the first row is read.
SqlValue SqliteConnection::queryValue(const QString &sql, const std::vector<SqlValue> &args) {
    SqliteStatement statement(m_db, sql.toUtf8());
    statement.bindAll(args);
    if (!statement.step() || statement.columnCount() == 0)
        return {};
    return statement.value(0);
}

void SqliteConnection::setBusyTimeout(int ms) {
    const int rc = sqlite3_busy_timeout(m_db, ms);
    if (rc != SQLITE_OK)
        throwError(rc);
}

int SqliteConnection::userVersion() {
    return int(fromSqlValue<qint64>(queryValue(QStringLiteral("PRAGMA user_version"))));
}

void SqliteConnection::setUserVersion(int version) {
    // A pragma takes no bound parameters; the number is ours, not outside text.
    execute(QStringLiteral("PRAGMA user_version = ") + QString::number(version));
}

// SQLite leaves autocommit mode at BEGIN and returns to it at commit or rollback, including a
// rollback it makes itself after some errors.
bool SqliteConnection::inTransaction() const { return m_db && sqlite3_get_autocommit(m_db) == 0; }

// Counts the rows of the latest completed INSERT, UPDATE or DELETE, so read it before running
// another one.
qint64 SqliteConnection::changes() const { return sqlite3_changes64(m_db); }

// ---- temporary directory

void setSqliteTemporaryDirectory(const QString &path) {
    // The directory is one global for the whole process. The lock orders callers of this function
    // only; SQLite reads the global without it.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const QByteArray utf8 = path.toUtf8();
    if (sqlite3_temp_directory && std::strcmp(sqlite3_temp_directory, utf8.constData()) == 0)
        return;
    // The string must come from SQLite's allocator, because it is released with sqlite3_free when
    // the next path replaces it.
    char *copy = sqlite3_mprintf("%s", utf8.constData());
    char *previous = sqlite3_temp_directory;
    // The new path is in place before the old one is freed, so the global does not point to
    // released memory.
    sqlite3_temp_directory = copy;
    sqlite3_free(previous);
}

} // namespace morvet
