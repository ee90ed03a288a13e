/*
 * Builds the SQL that creates the schema or brings an older one up to date, and runs it in one
 * transaction together with the new version number. A file at version 0 gets the tables in their
 * current form; an older one gets the steps of the upgrade plan above its stored version, in plan
 * order. The table descriptions supply the text of CREATE and ADD COLUMN, while moves of rows
 * carry their own SQL.
 */
#include "core/db/migration.h"

#include "core/db/sqlite_connection.h"
#include "core/db/tables.h"

namespace morvet::schema {

namespace {

template <class... Rows>
struct TableList {
    // Expands the row types into pointers in the order in which they are listed, which is also the
    // order in which tables are created.
    static std::vector<const TableInfo *> make() { return {&tableInfo<Rows>()...}; }
};

using Kind = UpgradeStatement::Kind;

UpgradeStatement create(int version, const char *table) {
    return {version, Kind::CreateTable, QString::fromLatin1(table), {}};
}
UpgradeStatement add(int version, const char *table, const char *column) {
    return {version, Kind::AddColumn, QString::fromLatin1(table), QString::fromLatin1(column), {}};
}
UpgradeStatement move(int version, const char *table, const char *sql) {
    return {version, Kind::MoveRows, QString::fromLatin1(table), {}, QString::fromLatin1(sql)};
}

// A table is created as it stood at the step's version, not as it is today, because later steps
// add the newer columns. From version 2, cached_details is created in its version 3 form, and
// original_title follows at 7; creating it in today's form would make that later ADD COLUMN fail
// on a duplicate.
QString statementOf(const UpgradeStatement &step) {
    if (step.kind == Kind::MoveRows)
        return step.sql;
    const TableInfo &info = table(step.table);
    if (step.kind == Kind::CreateTable)
        return info.createStatement(step.version);
    return info.addColumnStatement(step.column);
}

// Version 11: a series' identifier carries a mark ("<source>|series:<id>",
// MediaItem::makeId), since a panel numbers its streams and its series apart
// and channel 30 and series 30 had one identifier. Every stored row of a
// series moves to the new form. Which rows those are is settled before
// anything moves: the catalogue's series and, where the catalogue no longer
// lists the identifier, a stored series detail, a series' TMDB match or an
// episode's parent. A detail and a match go by their own kind; every history
// and rating parent is a series; a played item's history row never is. Only
// identifiers of the form "<source>|<id>" are read.
const char *const kSeriesIdMoves[][2] = {
    {"cached_channels",
     "CREATE TEMP TABLE series_ids (source_id TEXT NOT NULL, id TEXT NOT NULL, PRIMARY KEY (source_id, id))"},
    {"cached_channels",
     "INSERT OR IGNORE INTO temp.series_ids SELECT source_id, id FROM cached_channels WHERE kind = 'series'"},
    {"cached_details",
     "INSERT OR IGNORE INTO temp.series_ids SELECT d.source_id, d.id FROM cached_details d WHERE d.kind = 'series' "
     "AND NOT EXISTS (SELECT 1 FROM cached_channels c WHERE c.source_id = d.source_id AND c.id = d.id)"},
    {"tmdb_overrides",
     "INSERT OR IGNORE INTO temp.series_ids SELECT o.source_id, o.content_id FROM tmdb_overrides o "
     "WHERE o.is_movie = 0 "
     "AND NOT EXISTS (SELECT 1 FROM cached_channels c WHERE c.source_id = o.source_id AND c.id = o.content_id)"},
    {"watch_history",
     "INSERT OR IGNORE INTO temp.series_ids SELECT h.source_id, h.parent_id FROM watch_history h "
     "WHERE h.parent_id IS NOT NULL "
     "AND NOT EXISTS (SELECT 1 FROM cached_channels c WHERE c.source_id = h.source_id AND c.id = h.parent_id)"},
    {"cached_channels",
     "UPDATE OR IGNORE cached_channels SET id = source_id || '|series:' || substr(id, length(source_id) + 2) "
     "WHERE kind = 'series' AND substr(id, 1, length(source_id) + 1) = source_id || '|'"},
    {"cached_details",
     "UPDATE OR IGNORE cached_details SET id = source_id || '|series:' || substr(id, length(source_id) + 2) "
     "WHERE kind = 'series' AND substr(id, 1, length(source_id) + 1) = source_id || '|'"},
    {"tmdb_overrides",
     "UPDATE OR IGNORE tmdb_overrides "
     "SET content_id = source_id || '|series:' || substr(content_id, length(source_id) + 2) "
     "WHERE is_movie = 0 AND substr(content_id, 1, length(source_id) + 1) = source_id || '|'"},
    {"favorites",
     "UPDATE OR IGNORE favorites SET content_id = source_id || '|series:' || substr(content_id, length(source_id) + 2) "
     "WHERE (source_id, content_id) IN (SELECT source_id, id FROM temp.series_ids) "
     "AND substr(content_id, 1, length(source_id) + 1) = source_id || '|'"},
    {"watchlist_items",
     "UPDATE OR IGNORE watchlist_items "
     "SET content_id = source_id || '|series:' || substr(content_id, length(source_id) + 2) "
     "WHERE (source_id, content_id) IN (SELECT source_id, id FROM temp.series_ids) "
     "AND substr(content_id, 1, length(source_id) + 1) = source_id || '|'"},
    {"user_ratings",
     "UPDATE OR IGNORE user_ratings "
     "SET content_id = source_id || '|series:' || substr(content_id, length(source_id) + 2) "
     "WHERE (source_id, content_id) IN (SELECT source_id, id FROM temp.series_ids) "
     "AND substr(content_id, 1, length(source_id) + 1) = source_id || '|'"},
    {"user_ratings",
     "UPDATE user_ratings SET parent_id = source_id || '|series:' || substr(parent_id, length(source_id) + 2) "
     "WHERE parent_id IS NOT NULL AND substr(parent_id, 1, length(source_id) + 1) = source_id || '|'"},
    {"watch_history",
     "UPDATE watch_history SET parent_id = source_id || '|series:' || substr(parent_id, length(source_id) + 2) "
     "WHERE parent_id IS NOT NULL AND substr(parent_id, 1, length(source_id) + 1) = source_id || '|'"},
    {"cached_channels", "DROP TABLE temp.series_ids"},
};

// Applies the statements and the version as one unit. The user_version lives in the database
// header and takes part in the transaction, so a failed statement leaves both the old schema and
// the old number, and the next opening starts again from the same point.
void runInTransaction(SqliteConnection &connection, const QStringList &statements) {
    connection.execute(QStringLiteral("BEGIN"));
    try {
        for (const QString &statement : statements)
            connection.execute(statement);
        connection.setUserVersion(kVersion);
        connection.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // Some errors make SQLite end the transaction by itself, so ROLLBACK is sent only while
        // one is open. A failure of the rollback is swallowed to let the first error through.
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

// The comparison is case-sensitive. An unknown name throws, so a misspelt table in a create or add
// step fails when its statement is built, before the transaction begins.
const TableInfo &table(QStringView sqlName) {
    for (const TableInfo *info : allTables()) {
        if (info->sqlName == sqlName)
            return *info;
    }
    throw AppError(QStringLiteral("No table \"%1\"").arg(sqlName.toString()));
}

const std::vector<UpgradeStatement> &upgradePlan() {
    static const std::vector<UpgradeStatement> plan = [] {
        // The order of this list is the order of execution; nothing sorts it later. Steps must
        // stay in ascending version, and a table's creation must come before the columns added to
        // it, as with cached_details at 3 and its titles at 7.
        std::vector<UpgradeStatement> steps = {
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
        // For source "s1" and identifier "s1|30", the prefix "s1|" is compared and the text from
        // position 4, "30", is kept, giving "s1|series:30". That result still begins with "s1|",
        // so a second pass would mark it again; the stored version is what keeps these moves to
        // one run. The temporary list must be filled before the updates, since favourites,
        // watchlist items and ratings are matched by their old identifiers. Where the new key
        // already exists, OR IGNORE leaves the row under its old one.
        for (const auto &[table, sql] : kSeriesIdMoves)
            steps.push_back(move(11, table, sql));
        return steps;
    }();
    return plan;
}

// A new file takes this path instead of the plan, so a change of schema has to appear both in the
// table descriptions and in the upgrade steps.
QStringList creationStatements() {
    QStringList out;
    for (const TableInfo *info : allTables())
        out << info->createStatement(kVersion);
    return out;
}

QStringList upgradeStatements(int fromVersion) {
    QStringList out;
    for (const UpgradeStatement &step : upgradePlan()) {
        // The stored version's own steps are already in the file, hence the strict comparison:
        // from version 9, only the creation of tmdb_overrides at 10 and the moves at 11 are left.
        if (fromVersion < step.version)
            out << statementOf(step);
    }
    return out;
}

QStringList statementsAtVersion(int version) {
    QStringList out;
    for (const TableInfo *info : allTables()) {
        // Tables that came later are left out: one whose since is 5 is missing from version 4. The
        // others get the form they had at the version asked for.
        if (info->since <= version)
            out << info->createStatement(version);
    }
    return out;
}

void migrate(SqliteConnection &connection) {
    const int stored = connection.userVersion();
    // A file written by a newer program is left as it is, its higher number included, and no error
    // is raised.
    if (stored == kVersion || stored > kVersion)
        return;
    // SQLite reports 0 for a file whose version was not set, so 0 selects creation. These are
    // plain lists of statements, built in full before BEGIN is sent.
    runInTransaction(connection, stored == 0 ? creationStatements() : upgradeStatements(stored));
}

} // namespace morvet::schema
