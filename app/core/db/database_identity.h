#pragma once

#include "core/db/sqlite_connection.h"

#include <QString>

#include <optional>

namespace morvet {

// The library file cannot be used: SQLite does not read it as a database,
// `PRAGMA quick_check` finds it damaged, or it is another program's
// database. Nothing was written to it. Its code is SQLite's, or
// SQLITE_CORRUPT for what the check found and SQLITE_NOTADB for another
// program's database.
class DamagedDatabaseError : public DatabaseError {
public:
    DamagedDatabaseError(QString path, const DatabaseError &problem)
        : DatabaseError(problem), m_path(std::move(path)) {}

    QString path() const { return m_path; }
    QString problem() const { return sqliteMessage(); }

private:
    QString m_path;
};

namespace schema {

// True when the file at path is one of Morvet's databases: SQLite opens it
// read-only without looking at its journals (nothing is written, no
// companion file is made), its stored version is set, and every table it
// holds is one of Morvet's, "sources" among them. Anything else (no file, a
// file of another format, another program's database) is not. Blocking.
bool isMorvetDatabase(const QString &path);

// What keeps the file a connection has just opened from being Morvet's
// library, read before anything is written to it: none for a new file, an
// empty one, or Morvet's database of any version. Otherwise the reason:
// SQLite reads no database (a file cut short in its header, of another
// format), `PRAGMA quick_check` reports damage (a file cut short, a page
// overwritten), or the tables are another program's (no "sources" beside
// tables or a version of their own). Other failures (the disk cannot be
// read) are thrown as they come. Blocking; the database worker calls it.
std::optional<DatabaseError> libraryFileProblem(SqliteConnection &connection);

} // namespace schema
} // namespace morvet
