#pragma once

// The rows that a database file still holds of a source, in every table with
// a source_id column (and the sources table itself), for the checks that a
// deleted source left nothing behind.

#include "core/db/app_database.h"
#include "core/db/sqlite_connection.h"

#include "support/async.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace morvet::test {

// Lists sources in the sources table (direct streams, an address each) for a
// test that writes a source's rows without adding it the way the program does:
// the rows of a source that is not listed are never written.
inline void listSources(AppDatabase &db, const QStringList &ids) {
    for (const QString &id : ids) {
        auto insert = db.insertOrUpdate(SourcesCompanion{
            .id = id,
            .name = id,
            .type = QStringLiteral("direct"),
            .configJson = QStringLiteral(R"({"url":"http://cdn.example/)") + id + QStringLiteral(R"(.ts"})"),
            .createdAt = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC),
        });
        await(std::move(insert));
    }
}

// "<table>: <count>" for every table that holds rows of the source; empty
// when none does. tablesSeen, when given, receives how many tables were
// looked at.
inline QStringList rowsOfSource(AppDatabase &db, const QString &sourceId, int *tablesSeen = nullptr) {
    QStringList tables;
    await(db.forEachRow(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {},
                        [&](const SqliteStatement &row) { tables << QString::fromUtf8(row.textBytes(0)); }));
    QStringList found;
    int seen = 0;
    for (const QString &table : tables) {
        QStringList columns;
        await(db.forEachRow(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table},
                            [&](const SqliteStatement &row) { columns << QString::fromUtf8(row.textBytes(0)); }));
        const QString column = table == QLatin1String("sources") ? QStringLiteral("id") : QStringLiteral("source_id");
        if (!columns.contains(column))
            continue;
        ++seen;
        qint64 rows = 0;
        // The table's name comes from the file's own schema.
        await(db.forEachRow(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + column +
                                QStringLiteral(" = ?"),
                            {sourceId}, [&](const SqliteStatement &row) { rows = row.int64(0); }));
        if (rows > 0)
            found << table + QStringLiteral(": ") + QString::number(rows);
    }
    if (tablesSeen)
        *tablesSeen = seen;
    return found;
}

// The file's own verdict on itself ("ok" when it is whole).
inline QStringList integrityCheck(AppDatabase &db) {
    QStringList lines;
    await(db.forEachRow(QStringLiteral("PRAGMA integrity_check"), {},
                        [&](const SqliteStatement &row) { lines << QString::fromUtf8(row.textBytes(0)); }));
    return lines;
}

} // namespace morvet::test
