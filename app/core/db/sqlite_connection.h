#pragma once

// Thin owning wrappers over the SQLite C API: a connection and a prepared
// statement, failing with DatabaseError (SQLite's extended result code and
// message). The database worker uses them on its own thread; tests and tools
// use them directly on files that no AppDatabase has open.

#include "core/db/sql_value.h"
#include "core/utils/app_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace morvet {

// A failure reported by SQLite.
class DatabaseError : public AppError {
public:
    DatabaseError(int extendedCode, const QString &sqliteMessage);

    int extendedCode() const { return m_extendedCode; }
    int primaryCode() const { return m_extendedCode & 0xff; }
    QString sqliteMessage() const { return m_sqliteMessage; }

    // The error of the last call on the connection (rc when it has none).
    static DatabaseError fromHandle(sqlite3 *db, int rc);

private:
    int m_extendedCode;
    QString m_sqliteMessage;
};

class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3 *db, QByteArrayView sql, bool persistent = false);
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    sqlite3_stmt *handle() const { return m_stmt; }
    bool isValid() const { return m_stmt != nullptr; }
    int parameterCount() const;

    // Parameters are numbered from 1.
    void bindNull(int index);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    // The bytes must stay valid until the statement is reset or rebound.
    void bindStaticText(int index, const char *utf8, int size);
    void bindText(int index, const QString &value);
    void bind(int index, const SqlValue &value);
    void bindAll(const std::vector<SqlValue> &values, int first = 1);

    // Runs to the next row: true when a row is ready, false when done.
    bool step();
    void reset();

    int columnCount() const;
    QByteArray columnName(int column) const;
    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // The UTF-8 bytes of a text column, valid until the next step or reset.
    QByteArrayView textBytes(int column) const;
    SqlValue value(int column) const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

class SqliteConnection {
public:
    SqliteConnection() = default;
    // Opens (creating when missing) the file for reading and writing, with
    // extended result codes.
    explicit SqliteConnection(const QString &path);
    SqliteConnection(SqliteConnection &&other) noexcept;
    SqliteConnection &operator=(SqliteConnection &&other) noexcept;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;
    ~SqliteConnection();

    sqlite3 *handle() const { return m_db; }
    bool isOpen() const { return m_db != nullptr; }
    void close();

    // Runs SQL without parameters; it may hold several statements.
    void execute(const QString &sql);
    // Runs one statement with bound parameters, stepping through any rows.
    void execute(const QString &sql, const std::vector<SqlValue> &args);
    std::vector<std::vector<SqlValue>> query(const QString &sql, const std::vector<SqlValue> &args = {});
    // The first column of the first row (NULL when there is no row).
    SqlValue queryValue(const QString &sql, const std::vector<SqlValue> &args = {});

    // Statements wait up to ms for a lock another connection holds.
    void setBusyTimeout(int ms);

    int userVersion();
    void setUserVersion(int version);
    bool inTransaction() const;
    qint64 changes() const;

    [[noreturn]] void throwError(int rc) const;

private:
    sqlite3 *m_db = nullptr;
};

// Points SQLite's process-wide temporary-file directory at a folder. The path
// is handed over as a zero-terminated UTF-8 copy that stays allocated; a copy
// set earlier is released only when a different one replaces it.
void setSqliteTemporaryDirectory(const QString &path);

} // namespace morvet
