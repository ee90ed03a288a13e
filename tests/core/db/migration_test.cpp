// Schema creation and upgrades, checked on real files.
#include "db_fixtures.h"

#include "support/async.h"

#include <QDir>

#include <set>

using namespace morvet;
using morvet::test::await;

namespace {

// The ten creation statements, written out by hand.
const QStringList kCreationStatements = {
    R"(CREATE TABLE IF NOT EXISTS "sources" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "type" TEXT NOT NULL, "config_json" TEXT NOT NULL, "created_at" INTEGER NOT NULL, PRIMARY KEY ("id"));)",
    R"(CREATE TABLE IF NOT EXISTS "cached_channels" ("id" TEXT NOT NULL, "source_id" TEXT NOT NULL, "stream_id" TEXT NOT NULL, "name" TEXT NOT NULL, "logo_url" TEXT NULL, "stream_url" TEXT NOT NULL, "category_id" TEXT NULL, "category_name" TEXT NULL, "kind" TEXT NOT NULL, "plot" TEXT NULL, "backdrop_url" TEXT NULL, "year" INTEGER NULL, "rating" REAL NULL, "position" INTEGER NOT NULL DEFAULT 0, "cached_at" INTEGER NOT NULL, "epg_channel_id" TEXT NULL, "added_at" INTEGER NULL, PRIMARY KEY ("id"));)",
    R"(CREATE TABLE IF NOT EXISTS "cached_details" ("id" TEXT NOT NULL, "source_id" TEXT NOT NULL, "stream_id" TEXT NOT NULL, "kind" TEXT NOT NULL, "cast_csv" TEXT NULL, "directors_csv" TEXT NULL, "genres_csv" TEXT NULL, "plot" TEXT NULL, "country" TEXT NULL, "runtime_seconds" INTEGER NULL, "release_date" TEXT NULL, "cover_url" TEXT NULL, "backdrop_url" TEXT NULL, "rating" REAL NULL, "cached_at" INTEGER NOT NULL, "original_title" TEXT NULL, "localized_title" TEXT NULL, "keywords_csv" TEXT NULL, "imdb_id" TEXT NULL, PRIMARY KEY ("id"));)",
    R"(CREATE TABLE IF NOT EXISTS "favorites" ("content_id" TEXT NOT NULL, "source_id" TEXT NOT NULL, "added_at" INTEGER NOT NULL, PRIMARY KEY ("content_id", "source_id"));)",
    R"(CREATE TABLE IF NOT EXISTS "watch_history" ("content_id" TEXT NOT NULL, "source_id" TEXT NOT NULL, "parent_id" TEXT NULL, "position_ms" INTEGER NOT NULL, "duration_ms" INTEGER NOT NULL, "last_watched_at" INTEGER NOT NULL, "actual_watch_ms" INTEGER NOT NULL DEFAULT 0, "seek_forward_count" INTEGER NOT NULL DEFAULT 0, "seek_backward_count" INTEGER NOT NULL DEFAULT 0, "seek_forward_ms" INTEGER NOT NULL DEFAULT 0, "seek_backward_ms" INTEGER NOT NULL DEFAULT 0, "episode_label" TEXT NULL, "category_name" TEXT NULL, PRIMARY KEY ("content_id", "source_id"));)",
    R"(CREATE TABLE IF NOT EXISTS "epg_programs" ("source_id" TEXT NOT NULL, "channel_id" TEXT NOT NULL, "start" INTEGER NOT NULL, "stop" INTEGER NOT NULL, "title" TEXT NOT NULL, "description" TEXT NULL, "categories_csv" TEXT NULL, PRIMARY KEY ("source_id", "channel_id", "start"));)",
    R"(CREATE TABLE IF NOT EXISTS "user_ratings" ("content_id" TEXT NOT NULL, "source_id" TEXT NOT NULL, "parent_id" TEXT NULL, "score" REAL NOT NULL, "comment" TEXT NULL, "rated_at" INTEGER NOT NULL, PRIMARY KEY ("content_id", "source_id"));)",
    R"(CREATE TABLE IF NOT EXISTS "watchlists" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "description" TEXT NULL, "position" INTEGER NOT NULL DEFAULT 0, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));)",
    R"(CREATE TABLE IF NOT EXISTS "watchlist_items" ("watchlist_id" TEXT NOT NULL, "content_id" TEXT NOT NULL, "source_id" TEXT NOT NULL, "added_at" INTEGER NOT NULL, PRIMARY KEY ("watchlist_id", "content_id", "source_id"));)",
    R"(CREATE TABLE IF NOT EXISTS "tmdb_overrides" ("content_id" TEXT NOT NULL, "source_id" TEXT NOT NULL, "tmdb_id" INTEGER NOT NULL, "is_movie" INTEGER NOT NULL CHECK ("is_movie" IN (0, 1)), "saved_at" INTEGER NOT NULL, PRIMARY KEY ("content_id", "source_id"));)",
};

// Number of columns of each table at each schema version (absent: no table yet).
const std::map<QString, std::map<int, int>> kColumnsByVersion = {
    {"sources", {{1, 5}, {10, 5}}},
    {"cached_channels", {{1, 14}, {2, 14}, {3, 15}, {4, 16}, {5, 16}, {6, 17}, {10, 17}}},
    {"cached_details", {{3, 15}, {6, 15}, {7, 17}, {8, 19}, {10, 19}}},
    {"favorites", {{1, 3}, {10, 3}}},
    {"watch_history", {{1, 5}, {2, 6}, {7, 6}, {8, 11}, {9, 13}, {10, 13}}},
    {"epg_programs", {{5, 7}, {10, 7}}},
    {"user_ratings", {{8, 6}, {10, 6}}},
    {"watchlists", {{8, 6}, {10, 6}}},
    {"watchlist_items", {{8, 4}, {10, 4}}},
    {"tmdb_overrides", {{10, 5}}},
};

// PRAGMA table_info by column name: type, notnull, default, pk position.
using ColumnFacts = std::map<QString, std::tuple<QString, qint64, QString, qint64>>;

ColumnFacts tableFacts(SqliteConnection &connection, const QString &table) {
    ColumnFacts facts;
    for (const auto &row : connection.query(QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(table)))) {
        // SQLite reports the default as SQL text, so DEFAULT 0 arrives as the string "0". A column
        // without a default arrives as NULL and gets a marker, which keeps it distinct from a real
        // default text.
        const QString defaultValue = isNull(row[4]) ? QStringLiteral("<none>") : fromSqlValue<QString>(row[4]);
        // The last element is 0 for a column outside the primary key, otherwise its place in the
        // key counted from 1.
        facts[std::get<QString>(row[1])] = {std::get<QString>(row[2]), std::get<qint64>(row[3]), defaultValue,
                                            std::get<qint64>(row[5])};
    }
    return facts;
}

// Gathers tableFacts for each table that storedTables finds, so two whole files can be compared in
// one expectation. The connection lives only for the call.
std::map<QString, ColumnFacts> schemaFacts(const QString &path) {
    SqliteConnection connection(path);
    std::map<QString, ColumnFacts> facts;
    // The stored SQL text goes unused here because it keeps added columns in the order they were
    // added, and would differ between an upgraded file and a new one with the same columns.
    for (const auto &[name, sql] : test::storedTables(connection))
        facts[name] = tableFacts(connection, name);
    return facts;
}

// Opens the file through the database and runs one statement.
void openThroughDatabase(const QString &path) {
    // Creation and upgrade are expected to run with the first statement and not in the
    // constructor: the failure tests below construct the database outside their try block and
    // catch the error from the awaited select.
    AppDatabase db(path);
    // The sources table exists since version 1, so this select suits a file of any schema version.
    // Its result does not matter; an error in the opening comes out of await and fails the calling
    // test.
    await(db.select<Source>());
    // Callers go on to read the same file through their own connection or as raw bytes, so the
    // database is closed before returning.
    await(db.close());
}

// Turns a creation statement into the text SQLite keeps in sqlite_master. SQLite drops IF NOT
// EXISTS and the final semicolon and keeps the rest as written, so CREATE TABLE IF NOT EXISTS
// "favorites" (...); becomes CREATE TABLE "favorites" (...).
QString canonicalStored(QString statement) {
    statement.replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "), QStringLiteral("CREATE TABLE "));
    if (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);
    return statement;
}

} // namespace

// The hand-written statements are the fixed point: a changed type, default, key or column order in
// a descriptor shows here as a text difference. A deliberate schema change has to be made in both
// places.
TEST(Schema, DescriptorsComposeTheCreationStatements) {
    EXPECT_EQ(schema::creationStatements(), kCreationStatements);
    QStringList order;
    for (const TableInfo *table : schema::allTables())
        order << table->sqlName;
    // The table order is checked on allTables itself because the fixtures and the upgrade tests
    // walk that list, not the creation statements.
    EXPECT_EQ(order, (QStringList{"sources", "cached_channels", "cached_details", "favorites", "watch_history",
                                  "epg_programs", "user_ratings", "watchlists", "watchlist_items", "tmdb_overrides"}));
}

TEST(Schema, UpgradePlanMatchesTheVersionOfEveryTableAndColumn) {
    // Every table and column newer than version 1 is brought by exactly one
    // statement of the plan, at its own version; the plan runs in version order.
    std::multiset<std::pair<QString, int>> expected, planned;
    // Both sides are reduced to pairs of name and version. For cached_details this gives
    // ("cached_details", 3) for the table and ("cached_details.keywords_csv", 8) for a later
    // column. Multisets keep duplicates, so a column added twice by the plan would not go
    // unnoticed.
    for (const TableInfo *table : schema::allTables()) {
        if (table->since > 1)
            expected.insert({table->sqlName, table->since});
        for (const ColumnInfo &column : table->columns) {
            // A column as old as its table comes with the CREATE statement and needs no step of
            // its own.
            if (column.since > table->since)
                expected.insert({table->sqlName + QLatin1Char('.') + column.sqlName, column.since});
        }
    }
    // Starting at 0 lets the first step have any positive version. Equal versions may follow each
    // other, since one version can bring several columns, as version 8 does.
    int previous = 0;
    for (const auto &step : schema::upgradePlan()) {
        EXPECT_GE(step.version, previous);
        previous = step.version;
        if (step.kind == schema::UpgradeStatement::Kind::MoveRows)
            continue; // moves rows, brings no table or column
        // A created table is recorded by its name alone and an added column as table.column, the
        // same spelling as on the expected side.
        planned.insert({step.kind == schema::UpgradeStatement::Kind::CreateTable
                            ? step.table
                            : step.table + QLatin1Char('.') + step.column,
                        step.version});
    }
    // Equality works in both directions: a missing step, a surplus one, a repeated one and one at
    // the wrong version each make the sets differ.
    EXPECT_EQ(planned, expected);
    // The version-3 form of cached_details holds its first fifteen columns.
    EXPECT_EQ(schema::upgradeStatements(2)[1],
              QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "cached_details" ("id" TEXT NOT NULL, "source_id" TEXT NOT NULL, "stream_id" TEXT NOT NULL, "kind" TEXT NOT NULL, "cast_csv" TEXT NULL, "directors_csv" TEXT NULL, "genres_csv" TEXT NULL, "plot" TEXT NULL, "country" TEXT NULL, "runtime_seconds" INTEGER NULL, "release_date" TEXT NULL, "cover_url" TEXT NULL, "backdrop_url" TEXT NULL, "rating" REAL NULL, "cached_at" INTEGER NOT NULL, PRIMARY KEY ("id"));)"));
    // The argument is the version a file has now, not the one it is going to. From version 1 the
    // first statement is therefore the version-2 step, which takes watch_history from five columns
    // to six.
    EXPECT_EQ(schema::upgradeStatements(1)[0],
              QStringLiteral(R"(ALTER TABLE "watch_history" ADD COLUMN "parent_id" TEXT NULL;)"));
    // Version 11 brought no table or column, only moves of stored rows.
    for (const QString &statement : schema::upgradeStatements(10))
        EXPECT_FALSE(statement.contains("CREATE TABLE IF NOT EXISTS") || statement.contains("ADD COLUMN"))
            << statement.toStdString();
    // The loop above would also pass on an empty list, so the presence of statements is checked
    // separately.
    EXPECT_FALSE(schema::upgradeStatements(10).isEmpty());
    // A file already at the current version has nothing left to run.
    EXPECT_TRUE(schema::upgradeStatements(schema::kVersion).isEmpty());
}

// Checks the since numbers of the descriptors against the hand-counted table. The fixtures build
// their old files from the same numbers, so a wrong one would also make the upgrade tests start
// from the wrong schema.
TEST(Schema, OlderSchemasHaveTheColumnsOfTheirVersion) {
    for (int version = 1; version <= 10; ++version) {
        for (const auto &[table, counts] : kColumnsByVersion) {
            // The map lists only some versions, and a count holds until the next entry. For
            // watch_history at version 5, upper_bound finds the entry for 7 and the one before it,
            // for 2, gives six columns. For cached_details at version 2 it finds the first entry,
            // 3, which means the table does not exist yet.
            auto it = counts.upper_bound(version);
            const bool exists = it != counts.begin();
            const TableInfo &info = schema::table(table);
            EXPECT_EQ(info.since <= version, exists) << table.toStdString() << " at " << version;
            if (!exists)
                continue;
            // Stepping back is valid only because the case of no earlier entry has already been
            // skipped.
            const int expected = std::prev(it)->second;
            int actual = 0;
            // This is the same condition by which insertSampleRow picks the columns of a sample
            // row.
            for (const ColumnInfo &column : info.columns)
                actual += column.since <= version ? 1 : 0;
            EXPECT_EQ(actual, expected) << table.toStdString() << " at " << version;
        }
    }
}

TEST(Migration, NewFileGetsTheTenTablesAtTheCurrentVersion) {
    test::TempFolder folder;
    // Neither of the two folders exists yet, so the opening has to create them before SQLite can
    // create the file.
    const QString path = folder.file(QStringLiteral("nested/deeper/new.sqlite"));
    openThroughDatabase(path);
    ASSERT_TRUE(QFile::exists(path));
    SqliteConnection connection(path);
    // The version is read over a separate raw connection, which shows what was really stored in
    // the file.
    EXPECT_EQ(connection.userVersion(), schema::kVersion);

    const auto tables = test::storedTables(connection);
    // The loop below shows that each expected table is there; the count shows that no other table
    // was created beside them.
    ASSERT_EQ(tables.size(), 10u);
    for (const QString &statement : kCreationStatements) {
        // Splitting at the double quotes puts the text before the first quote in field 0 and the
        // table name in field 1, for example favorites.
        const QString name = statement.section(QLatin1Char('"'), 1, 1);
        ASSERT_TRUE(tables.count(name)) << name.toStdString();
        EXPECT_EQ(tables.at(name), canonicalStored(statement));
    }
    // No views, triggers or indexes of our own (SQLite's own key indexes only).
    const auto others = connection.query(QStringLiteral(
        "SELECT type, name FROM sqlite_master WHERE type <> 'table' AND name NOT LIKE 'sqlite_autoindex_%'"));
    EXPECT_TRUE(others.empty());

    // Column facts as SQLite reports them.
    const auto watchHistory = tableFacts(connection, QStringLiteral("watch_history"));
    // The tuple reads type, not null, default, key position: this counter is NOT NULL, defaults to
    // 0 and is outside the key. The default is what lets the column be added to a table that
    // already holds rows.
    EXPECT_EQ(watchHistory.at("actual_watch_ms"), std::make_tuple(QString("INTEGER"), qint64(1), QString("0"), qint64(0)));
    EXPECT_EQ(watchHistory.at("parent_id"), std::make_tuple(QString("TEXT"), qint64(0), QString("<none>"), qint64(0)));
    // The key is (content_id, source_id), so source_id has position 2.
    EXPECT_EQ(watchHistory.at("source_id"), std::make_tuple(QString("TEXT"), qint64(1), QString("<none>"), qint64(2)));
    const auto epg = tableFacts(connection, QStringLiteral("epg_programs"));
    EXPECT_EQ(std::get<3>(epg.at("start")), 3);
    const auto channels = tableFacts(connection, QStringLiteral("cached_channels"));
    EXPECT_EQ(std::get<0>(channels.at("rating")), "REAL");
}

TEST(Migration, CurrentFileIsLeftAlone) {
    test::TempFolder folder;
    const QString path = folder.file();
    // The first opening creates the file; the bytes taken after it are the reference for the
    // second.
    openThroughDatabase(path);
    // A second start writes nothing: no creation statement, no version.
    const QByteArray before = test::fileBytes(path);
    openThroughDatabase(path);
    // Comparing raw bytes is stricter than comparing tables and version: it can also catch a write
    // that leaves both looking the same, such as storing the version number again.
    EXPECT_EQ(test::fileBytes(path), before);
}

TEST(Migration, EveryOlderVersionUpgradesKeepingRowsAndFillingDefaults) {
    test::TempFolder folder;
    const QString fresh = folder.file(QStringLiteral("fresh.sqlite"));
    openThroughDatabase(fresh);
    // A newly created file serves as the reference, so this test needs no change when a later
    // version adds columns.
    const auto freshFacts = schemaFacts(fresh);

    // Each starting version goes straight to the current one in a single opening, so the steps are
    // tried in every run that ends at the current version. Each version has its own file name
    // because they share one folder.
    for (int version = 1; version < schema::kVersion; ++version) {
        SCOPED_TRACE(version);
        const QString path = folder.file(QStringLiteral("v%1.sqlite").arg(version));
        test::buildFileAtVersion(path, version);
        openThroughDatabase(path);

        EXPECT_EQ(test::storedVersion(path), schema::kVersion);
        // Same columns, types, nullability, defaults and keys as a new file
        // (the physical order of added columns may differ).
        EXPECT_EQ(schemaFacts(path), freshFacts);

        // Opened after openThroughDatabase has closed the file, so the rows are read as the
        // upgrade left them.
        SqliteConnection connection(path);
        for (const TableInfo *table : schema::allTables()) {
            const auto rows = connection.query(QStringLiteral("SELECT * FROM %1").arg(quotedName(table->sqlName)));
            // The fixture could not fill a table that did not exist at its version, so the upgrade
            // must have created it empty.
            if (table->since > version) {
                EXPECT_TRUE(rows.empty()) << table->sqlName.toStdString();
                continue;
            }
            // Finding exactly one row also shows that the row moves of version 11 neither lost the
            // sample row nor doubled it.
            ASSERT_EQ(rows.size(), 1u) << table->sqlName.toStdString();
            // The query is run again as a statement because the names of the result columns are
            // needed, and the rows alone do not carry them.
            SqliteStatement statement(connection.handle(),
                                      QStringLiteral("SELECT * FROM %1").arg(quotedName(table->sqlName)).toUtf8());
            ASSERT_TRUE(statement.step());
            for (int c = 0; c < statement.columnCount(); ++c) {
                // Matching goes by name: SELECT * follows the physical order, which in an upgraded
                // file can differ from the order of the descriptors.
                const ColumnInfo &column = table->column(QString::fromUtf8(statement.columnName(c)));
                // A column the old file had keeps its sample value, an added one with a default
                // reads 0, and an added one without a default reads NULL. Starting from version 7,
                // position_ms stays 7, seek_forward_count becomes 0 and episode_label is NULL.
                // This holds as long as each default in the schema is 0.
                const SqlValue expected = column.since <= version ? test::sampleValue(column)
                                          : column.hasDefault     ? SqlValue(qint64(0))
                                                                  : SqlValue();
                EXPECT_EQ(statement.value(c), expected) << table->sqlName.toStdString() << "." << column.sqlName.toStdString();
            }
        }
    }
}

// Compares the stored CREATE text instead of the column facts, so an existing table that was
// altered or rebuilt with other text would show, even if its columns came out the same.
TEST(Migration, VersionNineGainsOnlyTheOverridesTable) {
    test::TempFolder folder;
    const QString path = folder.file();
    test::buildFileAtVersion(path, 9);
    const auto before = test::storedTables(path);
    openThroughDatabase(path);
    auto after = test::storedTables(path);
    // Checked before the erase, which removes the one expected difference so that the remaining
    // tables can be compared as a whole.
    ASSERT_TRUE(after.count("tmdb_overrides"));
    after.erase("tmdb_overrides");
    EXPECT_EQ(after, before);
}

TEST(Migration, UpgradedHistoryReadsZeroCountersThroughTheTableLayer) {
    test::TempFolder folder;
    const QString path = folder.file();
    // Version 7 is the last one before the five counters of version 8 and the two text columns of
    // version 9, while parent_id is already there.
    test::buildFileAtVersion(path, 7);
    AppDatabase db(path);
    // This first statement runs the upgrade and then maps the row, so NULL in a counter would end
    // the reading with an error instead of giving 0.
    const auto history = await(db.select<WatchHistoryData>());
    ASSERT_EQ(history.size(), 1u);
    const WatchHistoryData &row = history.front();
    // Sample texts are the column name followed by "-v", so a value read from the wrong column
    // would be recognised.
    EXPECT_EQ(row.contentId, "content_id-v");
    EXPECT_EQ(row.parentId, QString("parent_id-v"));
    EXPECT_EQ(row.positionMs, 7);
    EXPECT_EQ(row.lastWatchedAt.toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(row.actualWatchMs, 0);
    EXPECT_EQ(row.seekForwardCount, 0);
    EXPECT_EQ(row.seekBackwardCount, 0);
    EXPECT_EQ(row.seekForwardMs, 0);
    EXPECT_EQ(row.seekBackwardMs, 0);
    EXPECT_EQ(row.episodeLabel, std::nullopt);
    EXPECT_EQ(row.categoryName, std::nullopt);
    const auto details = await(db.select<CachedDetail>());
    ASSERT_EQ(details.size(), 1u);
    // original_title came with version 7 and keeps its sample text, while keywords_csv came with
    // version 8 and reads as null.
    EXPECT_EQ(details.front().originalTitle, QString("original_title-v"));
    EXPECT_EQ(details.front().keywordsCsv, std::nullopt);
}

TEST(Migration, FailedUpgradeLeavesVersionAndDataAndIsRetriedNextStart) {
    test::TempFolder folder;
    const QString path = folder.file();
    // From version 7 the first step to run is version 8, so a complete rollback must leave the
    // number at 7.
    test::buildFileAtVersion(path, 7);
    {
        // Another program already added one of the version-8 columns: the
        // upgrade fails in the middle of step 8, after the history counters.
        SqliteConnection connection(path);
        connection.execute(QStringLiteral("ALTER TABLE \"cached_details\" ADD COLUMN \"keywords_csv\" TEXT NULL"));
    }
    // Taken after the foreign column was added, because that column has to survive the failed
    // upgrade too.
    const auto tablesBefore = test::storedTables(path);
    {
        AppDatabase db(path);
        try {
            // Favorites has nothing to do with the column in conflict. The select still fails,
            // because the failure belongs to the opening and not to the statement.
            await(db.select<Favorite>());
            FAIL() << "the opening should fail";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.extendedCode(), 1); // SQLITE_ERROR
            EXPECT_TRUE(e.sqliteMessage().contains("duplicate column name")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::number(e.extendedCode())));
        }
        // The outcome is kept for the run: the next statement fails alike.
        EXPECT_THROW(await(db.select<Favorite>()), DatabaseError);
        // Still one opening after two statements: the second got the kept failure and did not run
        // the upgrade again.
        EXPECT_EQ(db.openings(), 1);
    }
    EXPECT_EQ(test::storedVersion(path), 7);
    EXPECT_EQ(test::storedTables(path), tablesBefore); // the counters were rolled back too
    {
        SqliteConnection connection(path);
        EXPECT_EQ(connection.query(QStringLiteral("SELECT * FROM watch_history")).size(), 1u);
        // Removes the cause of the conflict, so the same upgrade can now add the column itself.
        connection.execute(QStringLiteral("ALTER TABLE \"cached_details\" DROP COLUMN \"keywords_csv\""));
    }
    // The retry needs a new database object, since the earlier one kept its failed outcome.
    openThroughDatabase(path);
    EXPECT_EQ(test::storedVersion(path), schema::kVersion);
}

TEST(Migration, NewerVersionIsOpenedAsItIsAndKeepsItsNumber) {
    test::TempFolder folder;
    const QString path = folder.file();
    test::buildFileAtVersion(path, 10);
    {
        SqliteConnection connection(path);
        // Only the number is raised. The tables remain those of version 10, which is enough for
        // the select below.
        connection.setUserVersion(12);
    }
    const auto tablesBefore = test::storedTables(path);
    AppDatabase db(path);
    EXPECT_EQ(await(db.select<Source>()).size(), 1u);
    await(db.close());
    // The number must not be lowered to the current version, or a newer build would later repeat
    // upgrade steps on tables that already have them.
    EXPECT_EQ(test::storedVersion(path), 12);
    EXPECT_EQ(test::storedTables(path), tablesBefore);
}

TEST(Migration, CorruptFileFailsWithSqliteCodeAndIsNotTouched) {
    test::TempFolder folder;
    const QString path = folder.file();
    // 400 copies of a 35-character text make 14000 bytes without the SQLite header. The file must
    // have content, because SQLite takes an empty one for a new database.
    QByteArray garbage;
    for (int i = 0; i < 400; ++i)
        garbage += "this is not a database file at all ";
    {
        // The block closes the file, and so flushes it, before the database opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    {
        AppDatabase db(path);
        try {
            await(db.select<Source>());
            FAIL() << "a damaged file should not open";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.extendedCode(), 26); // SQLITE_NOTADB
            EXPECT_EQ(e.message(), QStringLiteral("SQLite error 26: file is not a database"));
        }
        // A write meets the same failure as a read; it must not replace the damaged file with a
        // new one.
        EXPECT_THROW(await(db.insertOrUpdate(FavoritesCompanion{
                         .contentId = "a", .sourceId = "s", .addedAt = QDateTime::currentDateTime()})),
                     DatabaseError);
    }
    EXPECT_EQ(test::fileBytes(path), garbage);
    // SQLite names its rollback journal after the database with "-journal" added, so a leftover
    // one would point to a write that had begun.
    EXPECT_FALSE(QFile::exists(path + "-journal"));
}

TEST(Migration, UnopenablePathsFailWithAClearError) {
    test::TempFolder folder;
    // A folder where the file should be: SQLite cannot open it.
    const QString folderPath = folder.file(QStringLiteral("is-a-folder"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    {
        AppDatabase db(folderPath);
        try {
            await(db.select<Source>());
            FAIL();
        } catch (const DatabaseError &e) {
            // SQLite may report a folder with an extended code such as 526, which is 2 * 256 + 14.
            // The primary code is the low byte, so comparing that holds for each variant.
            EXPECT_EQ(e.primaryCode(), 14); // SQLITE_CANTOPEN
        }
    }
    // A regular file where the containing folder should be.
    const QString blocker = folder.file(QStringLiteral("plain-file"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The parent in this path is a regular file, so the failure comes from creating the folder,
    // before SQLite has a file to open.
    AppDatabase db(blocker + QStringLiteral("/db.sqlite"));
    try {
        await(db.select<Source>());
        FAIL();
    } catch (const AppError &e) {
        // The start of the message tells this failure from one reported by SQLite, such as the one
        // above.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create the folder"))) << e.message().toStdString();
    }
}

TEST(Migration, BooleanCheckRefusesOtherValues) {
    test::TempFolder folder;
    const QString path = folder.file();
    openThroughDatabase(path);
    SqliteConnection connection(path);
    try {
        // Written over a raw connection because the typed layer turns a bool into 0 or 1 and could
        // not produce a 2. Without a column list the values follow the table order, so the 2 lands
        // in is_movie and the other four are acceptable.
        connection.execute(QStringLiteral("INSERT INTO tmdb_overrides VALUES ('c', 's', 1, 2, 0)"));
        FAIL();
    } catch (const DatabaseError &e) {
        // 275 is 256 + 19, the CHECK variant of the general constraint code 19. The extended code
        // thus rules out a failure by NOT NULL or the primary key.
        EXPECT_EQ(e.extendedCode(), 275); // SQLITE_CONSTRAINT_CHECK
    }
}
