#pragma once

// The schema version, the creation step of a new file and the upgrade step
// of an older one, all composed from the table descriptors.

#include "core/db/table_schema.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace morvet {

class SqliteConnection;

namespace schema {

inline constexpr int kVersion = 11;

// The ten tables in declaration and creation order.
const std::vector<const TableInfo *> &allTables();
const TableInfo &table(QStringView sqlName);

// One statement of the upgrade step: a table or column that a version
// brought, or a statement that moves stored rows to a new form.
struct UpgradeStatement {
    enum class Kind { CreateTable, AddColumn, MoveRows };
    int version; // runs when the stored version is below this
    Kind kind;
    QString table;
    QString column; // AddColumn only
    QString sql;    // MoveRows only
};

// The upgrade table, in the order its statements run.
const std::vector<UpgradeStatement> &upgradePlan();

// The statements of the creation step (version 0 -> current).
QStringList creationStatements();
// The statements that bring a file from `fromVersion` (1 to 10) to the
// current version; none for a current or newer file.
QStringList upgradeStatements(int fromVersion);
// The schema exactly as a file created at `version` held it (for building
// older files in tests and tools).
QStringList statementsAtVersion(int version);

// Runs the versioning on a freshly opened connection: reads user_version;
// a new file is created, an older one upgraded, both in one transaction that
// ends by writing the current version. A current file is left alone, and so
// is a newer one (its number is kept, so data of a newer build is not marked
// as older). A failure rolls everything back: the file keeps its old version
// and content, and the next start tries again.
void migrate(SqliteConnection &connection);

} // namespace schema
} // namespace morvet
