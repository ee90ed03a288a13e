#pragma once

// Helpers shared by the database tests: temporary files, files built at an
// older schema version with one sample row per table, and raw reads.

#include "core/db/app_database.h"
#include "core/db/migration.h"
#include "core/db/sqlite_connection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace morvet {
// Readable rows in failure messages.
template <TableRow Row>
void PrintTo(const Row &row, std::ostream *os) {
    *os << rowText(row).toStdString();
}
} // namespace morvet

namespace morvet::test {

struct TempFolder {
    QTemporaryDir dir;
    QString file(const QString &name = QStringLiteral("test.sqlite")) const { return dir.filePath(name); }
};

// The sample value a fixture stores in a column.
inline SqlValue sampleValue(const ColumnInfo &column) {
    switch (column.kind) {
    case ValueKind::Text:
        return column.sqlName + QStringLiteral("-v");
    case ValueKind::Integer:
        return qint64(7);
    case ValueKind::Real:
        return 1.5;
    case ValueKind::DateTime:
        return qint64(1700000000);
    case ValueKind::Boolean:
        return qint64(1);
    }
    return {};
}

// Inserts one sample row into a table with the columns it has at `version`.
inline void insertSampleRow(SqliteConnection &connection, const TableInfo &table, int version) {
    QStringList names, marks;
    std::vector<SqlValue> values;
    for (const ColumnInfo &column : table.columns) {
        if (column.since > version)
            continue;
        names << quotedName(column.sqlName);
        marks << QStringLiteral("?");
        values.push_back(sampleValue(column));
    }
    connection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(quotedName(table.sqlName), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                       values);
}

// A file as a build of schema `version` left it, with one sample row per table.
inline void buildFileAtVersion(const QString &path, int version, bool withRows = true) {
    SqliteConnection connection(path);
    for (const QString &statement : schema::statementsAtVersion(version))
        connection.execute(statement);
    if (withRows) {
        for (const TableInfo *table : schema::allTables()) {
            if (table->since <= version)
                insertSampleRow(connection, *table, version);
        }
    }
    connection.setUserVersion(version);
}

// name -> CREATE statement of every table in the file.
inline std::map<QString, QString> storedTables(SqliteConnection &connection) {
    std::map<QString, QString> out;
    for (const auto &row : connection.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'")))
        out[std::get<QString>(row[0])] = std::get<QString>(row[1]);
    return out;
}

inline std::map<QString, QString> storedTables(const QString &path) {
    SqliteConnection connection(path);
    return storedTables(connection);
}

inline int storedVersion(const QString &path) {
    SqliteConnection connection(path);
    return connection.userVersion();
}

inline QByteArray fileBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The ways a library file is found damaged: Morvet's file cut short, its
// first page overwritten, replaced by a file of another kind, or by another
// program's database. Each made at path from a current file with rows.
enum class Damage { CutShort, GarbageFirstPage, ForeignFile, ForeignDatabase };

inline const char *damageName(Damage damage) {
    switch (damage) {
    case Damage::CutShort:
        return "cut short";
    case Damage::GarbageFirstPage:
        return "garbage first page";
    case Damage::ForeignFile:
        return "foreign file";
    case Damage::ForeignDatabase:
        return "foreign database";
    }
    return "";
}

inline void makeDamagedLibrary(const QString &path, Damage damage) {
    QFile::remove(path);
    if (damage == Damage::ForeignDatabase) {
        SqliteConnection connection(path);
        connection.execute(QStringLiteral("CREATE TABLE photos (id INTEGER PRIMARY KEY, name TEXT)"));
        connection.execute(QStringLiteral("INSERT INTO photos (name) VALUES ('beach')"));
        return;
    }
    if (damage == Damage::ForeignFile) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        png += QByteArray(9000, 'p');
        file.write(png);
        return;
    }
    buildFileAtVersion(path, schema::kVersion);
    {
        // Enough rows for the table to span several pages.
        SqliteConnection connection(path);
        for (int i = 0; i < 400; ++i)
            connection.execute(QStringLiteral("INSERT INTO favorites (content_id, source_id, added_at) VALUES (?, 's', 1)"),
                               {QStringLiteral("item-%1-").arg(i) + QString(80, QLatin1Char('x'))});
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    ASSERT_GT(size, 8 * 4096);
    if (damage == Damage::CutShort) {
        ASSERT_TRUE(file.resize(size / 2));
    } else {
        ASSERT_TRUE(file.seek(0));
        file.write(QByteArray(4096, '\x5a'));
    }
}

} // namespace morvet::test
