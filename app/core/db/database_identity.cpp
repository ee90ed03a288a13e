/*
 * Tells the application's own library apart from other SQLite files by the stored user_version and
 * the table names in sqlite_master. One check takes a path and opens a handle of its own; the
 * other uses a connection that is already open, has to run before the schema is created or
 * upgraded, and also looks for damage. They differ in strictness: the first refuses a file with a
 * single unknown table, the second accepts extra tables as long as "sources" is present.
 */
#include "core/db/database_identity.h"

#include "core/db/migration.h"
#include "core/db/sqlite_connection.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <memory>

#include <sqlite3.h>

namespace morvet {

namespace schema {

namespace {

struct Closer {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};

} // namespace

bool isMorvetDatabase(const QString &path) {
    if (!QFileInfo(path).isFile())
        return false;
    // "immutable": the file is read as it stands, without locks or a journal
    // rolled back, so inspecting another program's file changes nothing.
    const QByteArray uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + QByteArrayLiteral("?immutable=1");
    sqlite3 *raw = nullptr;
    // toEncoded() percent-encodes the path, so a "?" or "#" in a file name is not taken for the
    // start of the URI's query.
    const int rc = sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // SQLite can hand back a handle even when opening fails, so the pointer owns it before rc is
    // looked at.
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK)
        return false;

    QSet<QString> known;
    for (const TableInfo *info : allTables())
        known.insert(info->sqlName);
    int version = 0;
    QSet<QString> tables;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    if (sqlite3_prepare_v2(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &statement,
                           nullptr) != SQLITE_OK)
        return false;
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        const QString table = QString::fromUtf8(name ? name : "");
        if (!table.startsWith(QLatin1String("sqlite_")))
            tables.insert(table);
    }
    sqlite3_finalize(statement);
    // The loop also ends on a read error. Only SQLITE_DONE means the list of tables is complete
    // enough to judge.
    if (stepped != SQLITE_DONE)
        return false;
    // The order matters: subtract() removes the known names from the set itself, so "sources" is
    // looked for first. With "sources" and an unknown "notes", "notes" remains and the answer is
    // false.
    return version > 0 && tables.contains(QStringLiteral("sources")) && tables.subtract(known).isEmpty();
}

std::optional<DatabaseError> libraryFileProblem(SqliteConnection &connection) {
    try {
        // The first read of the file: its header and schema.
        const int version = connection.userVersion();
        bool sources = false;
        bool tables = false;
        for (const std::vector<SqlValue> &row :
             connection.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
            const QString name = row.empty() ? QString() : fromSqlValue<QString>(row.front());
            if (name.startsWith(QLatin1String("sqlite_")))
                continue;
            tables = true;
            sources = sources || name == QLatin1String("sources");
        }
        // A file without tables still counts as foreign when its version is set: no tables and
        // version 0 is a new file, no tables and version 7 is refused.
        if (!sources && (tables || version != 0))
            return DatabaseError(SQLITE_NOTADB, QStringLiteral("it holds another program's tables"));
        if (!tables)
            return std::nullopt; // new or empty: nothing to check
        // Every page read once; the first problem is enough.
        const QString verdict =
            fromSqlValue<QString>(connection.queryValue(QStringLiteral("PRAGMA quick_check(1)")));
        if (verdict != QLatin1String("ok"))
            return DatabaseError(SQLITE_CORRUPT, QStringLiteral("the check found: ") + verdict);
        return std::nullopt;
    } catch (const DatabaseError &error) {
        // Only these two codes describe the file itself. A lock or an I/O error says nothing about
        // whose file it is, so it goes on to the caller.
        if (error.primaryCode() == SQLITE_NOTADB || error.primaryCode() == SQLITE_CORRUPT)
            return error;
        throw;
    }
}

} // namespace schema
} // namespace morvet
