#pragma once

#include "core/db/migration.h"
#include "core/db/sqlite_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace morvet::test {

// A database file as Morvet makes it (every table, the current version),
// holding one source of that name.
inline void makeMorvetDatabase(const QString &file, const QString &sourceName) {
    QDir().mkpath(QFileInfo(file).path());
    SqliteConnection connection(file);
    schema::migrate(connection);
    connection.execute(QStringLiteral("INSERT INTO sources (id, name, type, config_json, created_at) "
                                      "VALUES ('s1', ?, 'm3u', '{}', 0)"),
                       {SqlValue(sourceName)});
}

} // namespace morvet::test
