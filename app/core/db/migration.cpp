#include "core/db/migration.h"

#include "core/db/sqlite_connection.h"
#include "core/db/tables.h"

namespace morvet::schema {

namespace {

template <class... Rows>
struct TableList {
    static std::vector<const TableInfo *> make() { return {&tableInfo<Rows>()...}; }
};

using Kind = UpgradeStatement::Kind;

UpgradeStatement create(int version, const char *table) {
    return {version, Kind::CreateTable, QString::fromLatin1(table), {}};
}
UpgradeStatement add(int version, const char *table, const char *column) {
    return {version, Kind::AddColumn, QString::fromLatin1(table), QString::fromLatin1(column)};
}

QString statementOf(const UpgradeStatement &step) {
    const TableInfo &info = table(step.table);
    if (step.kind == Kind::CreateTable)
        return info.createStatement(step.version);
    return info.addColumnStatement(step.column);
}

void runInTransaction(SqliteConnection &connection, const QStringList &statements) {
    connection.execute(QStringLiteral("BEGIN"));
    try {
        for (const QString &statement : statements)
            connection.execute(statement);
        connection.setUserVersion(kVersion);
        connection.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        if (connection.inTransaction()) {
            try {
                connection.execute(QStringLiteral("ROLLBACK"));
            } catch (...) {
                // the original failure is the one to report
            }
        }
        throw;
    }
}

} // namespace

const std::vector<const TableInfo *> &allTables() {
    static const std::vector<const TableInfo *> tables = AllTableRows<TableList>::make();
    return tables;
}

const TableInfo &table(QStringView sqlName) {
    for (const TableInfo *info : allTables()) {
        if (info->sqlName == sqlName)
            return *info;
    }
    throw AppError(QStringLiteral("No table \"%1\"").arg(sqlName.toString()));
}

const std::vector<UpgradeStatement> &upgradePlan() {
    static const std::vector<UpgradeStatement> plan = {
        add(2, "watch_history", "parent_id"),
        add(3, "cached_channels", "position"),
        create(3, "cached_details"),
        add(4, "cached_channels", "epg_channel_id"),
        create(5, "epg_programs"),
        add(6, "cached_channels", "added_at"),
        add(7, "cached_details", "original_title"),
        add(7, "cached_details", "localized_title"),
        add(8, "watch_history", "actual_watch_ms"),
        add(8, "watch_history", "seek_forward_count"),
        add(8, "watch_history", "seek_backward_count"),
        add(8, "watch_history", "seek_forward_ms"),
        add(8, "watch_history", "seek_backward_ms"),
        add(8, "cached_details", "keywords_csv"),
        add(8, "cached_details", "imdb_id"),
        create(8, "user_ratings"),
        create(8, "watchlists"),
        create(8, "watchlist_items"),
        add(9, "watch_history", "episode_label"),
        add(9, "watch_history", "category_name"),
        create(10, "tmdb_overrides"),
    };
    return plan;
}

QStringList creationStatements() {
    QStringList out;
    for (const TableInfo *info : allTables())
        out << info->createStatement(kVersion);
    return out;
}

QStringList upgradeStatements(int fromVersion) {
    QStringList out;
    for (const UpgradeStatement &step : upgradePlan()) {
        if (fromVersion < step.version)
            out << statementOf(step);
    }
    return out;
}

QStringList statementsAtVersion(int version) {
    QStringList out;
    for (const TableInfo *info : allTables()) {
        if (info->since <= version)
            out << info->createStatement(version);
    }
    return out;
}

void migrate(SqliteConnection &connection) {
    const int stored = connection.userVersion();
    if (stored == kVersion || stored > kVersion)
        return;
    runInTransaction(connection, stored == 0 ? creationStatements() : upgradeStatements(stored));
}

} // namespace morvet::schema
