// The database object: lazy opening on the worker, the typed statements,
// batches, transactions and closing.
#include "db_fixtures.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/config/private_files.h"
#include "core/db/database_identity.h"
#include "core/state/app_scope.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/files.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <QCoroSignal>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <sqlite3.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;
using morvet::test::drainEvents;

using morvet::test::Gate;

namespace {

// Exercises the asynchronous database object against real SQLite files in temporary folders,
// mostly by sending statements and awaiting the tasks they return. Small builders make rows whose
// values follow from their arguments, with times in whole seconds, so expected results can be
// worked out by hand. Most tests build their own object over a path in the fixture's folder, while
// the provider tests take the shared one from the application scope. Where order or waiting
// matters, a task is kept unawaited, or a gate holds a transaction open, while readiness is
// checked. Several tests also read or prepare the file through a plain connection, before the
// object opens it or after it has gone.
QDateTime at(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime); }

// Lets the event loop run for a while.
void spinFor(int ms) { test::waitUntil([] { return false; }, ms); }

// The defaults leave contentId as the one difference between rows, so a test can count favorites
// or find them by that value alone.
FavoritesCompanion favorite(const QString &contentId, qint64 addedAt = 1000, const QString &sourceId = "s") {
    return {.contentId = contentId, .sourceId = sourceId, .addedAt = at(addedAt)};
}

// The other fields derive from the source and the number: channel("a", 4) has id "a|4", category
// "cat1", position 4 and a cachedAt of 2004 seconds. Equal source and number give an equal id,
// which is how tests aim at a stored row to replace it. The logo, guide id and addedAt stay absent
// and read back as null.
CachedChannelsCompanion channel(const QString &sourceId, int n, const QString &kind = "live") {
    const QString streamId = QString::number(n);
    return {.id = sourceId + "|" + streamId,
            .sourceId = sourceId,
            .streamId = streamId,
            .name = "Channel " + streamId,
            .streamUrl = "http://host/" + kind + "/" + streamId,
            .categoryId = "cat" + QString::number(n % 3),
            .kind = kind,
            .position = n,
            .cachedAt = at(2000 + n)};
}

// Counts on the worker's own connection, behind the work already sent. A table name cannot be a
// bound parameter, so it is quoted and joined into the text. Awaiting here keeps the local n alive
// until the worker has written to it.
int count(AppDatabase &db, const QString &table) {
    int n = 0;
    await(db.runOnWorkerForTesting([&](SqliteConnection &c) {
        n = int(fromSqlValue<qint64>(c.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + quotedName(table))));
    }));
    return n;
}

class DatabaseTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    // The folder has to be declared before this member: members are initialised in declaration
    // order, and this initialiser calls the folder.
    QString path = folder.file();
};

} // namespace

// ---- provider and opening

class DatabaseProviderTest : public test::AppScopeTest {
protected:
    // The roots are redirected after the base set-up and before a test first asks for the
    // database, so the file lands in the temporary folder.
    void SetUp() override {
        AppScopeTest::SetUp();
        AppPaths::setRootsForTesting(support(), folder.file(QStringLiteral("documents")));
    }
    // Names a nested folder that nothing here creates, so its existence tells whether the database
    // has touched the disk.
    QString support() const { return folder.file(QStringLiteral("support/nested")); }

    test::TempFolder folder;
};

TEST_F(DatabaseProviderTest, OneObjectCreatedOnFirstStatementWithTheConfiguredName) {
    AppDatabase &db = database();
    EXPECT_EQ(&database(), &db);
    EXPECT_FALSE(QDir(support()).exists()); // building touches nothing
    EXPECT_EQ(db.openings(), 0);

    // The configuration is read when the opening starts.
    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Test Vision")));
    // This select is the first statement, so it triggers the opening. It comes after the
    // configuration was set, which is why the path below carries that name although the object was
    // built earlier.
    EXPECT_TRUE(await(db.select<Source>()).empty());
    // The configured name "Test Vision" turns into "test_vision" for both the folder and the file.
    const QString expected = QDir(support()).filePath(QStringLiteral("test_vision/test_vision.sqlite"));
    EXPECT_EQ(db.filePath(), expected);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_EQ(test::storedVersion(expected), schema::kVersion);
    // SQLite's temporary files go to the system temporary folder.
    QString temporary;
    await(db.runOnWorkerForTesting([&](SqliteConnection &c) {
        temporary = fromSqlValue<QString>(c.queryValue(QStringLiteral("PRAGMA temp_store_directory")));
    }));
    EXPECT_EQ(temporary, AppPaths::temporary());
    EXPECT_EQ(db.allSchemaEntities().size(), 10u);
    // Compares addresses: the list refers to the object's own table members, and their positions
    // in it are fixed, with watch history at index 4.
    EXPECT_EQ(db.allSchemaEntities()[4], &db.watchHistory());
    EXPECT_EQ(db.allSchemaEntities()[4]->sqlName(), "watch_history");
}

TEST_F(DatabaseProviderTest, DisposingBeforeAnyStatementLeavesNoFile) {
    database();
    // Disposes of the object that database() built. With no statement sent there was no opening,
    // so not even the folder appears.
    AppScope::resetForTesting();
    EXPECT_FALSE(QDir(support()).exists());
}

TEST_F(DatabaseProviderTest, DisposingClosesAfterTheWorkSent) {
    AppDatabase &db = database();
    // Awaited, so the file is open and holds one row before the batch below is sent.
    await(db.insert(favorite("a")));
    // Sent but not awaited: disposing still lets the worker write it.
    auto pending = db.insertAllOrReplace(std::vector<FavoritesCompanion>{favorite("b"), favorite("c")});
    AppScope::resetForTesting();
    // A plain connection sees just what is in the file. The three rows are the awaited one plus
    // the two of the unawaited batch, so the reset returned after the worker had written them. The
    // db reference must not be used from here on.
    SqliteConnection connection(AppPaths::databaseFile());
    EXPECT_EQ(connection.query(QStringLiteral("SELECT * FROM favorites")).size(), 3u);
}

TEST_F(DatabaseTest, StatementsSentBeforeTheOpeningShareOneOpening) {
    AppDatabase db(path);
    // The three statements are sent before the first await, so they reach the worker while the
    // file is not yet open. Calling is enough to send; awaiting just collects the answer.
    auto first = db.select<Source>();
    auto second = db.insert(SourcesCompanion{
        .id = "s1", .name = "One", .type = "m3u", .configJson = "{}", .createdAt = at(1)});
    auto third = db.select<Source>();
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(await(std::move(third)).size(), 1u); // ran after the insert, in order
    EXPECT_EQ(db.openings(), 1);
}

TEST_F(DatabaseTest, WorkRunsOnTheWorkerAndNeverHoldsUpTheCaller) {
    AppDatabase db(path);
    QThread *seen = nullptr;
    await(db.runOnWorkerForTesting([&](SqliteConnection &) { seen = QThread::currentThread(); }));
    EXPECT_NE(seen, nullptr);
    EXPECT_NE(seen, QThread::currentThread());
    EXPECT_EQ(seen, db.workerThread());

    // While the worker is busy, the caller's event loop keeps running.
    std::atomic<bool> release{false};
    // Times the sending alone. The worker spins until release is set further down, so a call that
    // waited for the worker would never return to reach the check.
    QElapsedTimer sending;
    sending.start();
    auto slow = db.runOnWorkerForTesting([&](SqliteConnection &) {
        // The flag is atomic because the worker reads it while the test's thread writes it.
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    auto queued = db.select<Source>();
    EXPECT_LT(sending.elapsed(), 100);
    bool timerFired = false;
    // A zero timer fires from the event loop, so its firing shows that the loop turns while the
    // worker is occupied.
    QTimer::singleShot(0, [&] { timerFired = true; });
    EXPECT_TRUE(waitUntil([&] { return timerFired; }));
    // These checks are non-fatal for a reason: leaving the test here would skip setting release,
    // and the worker would go on spinning on a local that is gone.
    EXPECT_FALSE(slow.isReady());
    EXPECT_FALSE(queued.isReady());
    // Must come before the awaits, since neither task can finish while the worker spins.
    release = true;
    await(std::move(slow));
    EXPECT_TRUE(await(std::move(queued)).empty());
}

TEST_F(DatabaseTest, CloseWaitsForSentWorkAndRefusesLaterStatements) {
    AppDatabase db(path);
    auto insert = db.insert(favorite("a"));
    await(db.close());
    // The insert was never awaited itself; that it is ready shows close() finished the work sent
    // before it.
    EXPECT_TRUE(insert.isReady());
    try {
        await(db.select<Favorite>());
        // FAIL() records the failure and returns from the test. It throws nothing, so the catch
        // below cannot swallow it.
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "The database is closed");
    }
    // A second object on the same file shows that the row was stored, not merely answered.
    AppDatabase again(path);
    EXPECT_EQ(await(again.select<Favorite>()).size(), 1u);

    const QString unused = folder.file(QStringLiteral("unused.sqlite"));
    // Closing an object that never ran a statement must not open the file just to close it.
    AppDatabase never(unused);
    await(never.close());
    EXPECT_FALSE(QFile::exists(unused));
}

// ---- statements

TEST_F(DatabaseTest, SelectFiltersAndOrders) {
    AppDatabase db(path);
    // Seven rows: a|0 to a|3 are live, a|4 and a|5 are movies, and b|1 belongs to another source.
    // The categories follow n % 3, so 0 and 3 share cat0, 1 and 4 share cat1, and 2 and 5 share
    // cat2. These pairs are what the two-key ordering below sorts within.
    std::vector<CachedChannelsCompanion> rows;
    for (int n = 0; n < 6; ++n)
        rows.push_back(channel("a", n, n < 4 ? "live" : "movie"));
    rows.push_back(channel("b", 1));
    // Index 2 is a|2, the single row with a guide id; the null checks below rely on that.
    rows[2].epgChannelId = "epg.two";
    await(db.insertAllOrReplace(rows));

    // Reduces a result to its ids in order, so one list comparison checks both the filter and the
    // sorting.
    const auto names = [](const std::vector<CachedChannel> &list) {
        QStringList out;
        for (const auto &c : list)
            out << c.id;
        return out;
    };
    EXPECT_EQ(names(await(db.select(eq(&CachedChannel::sourceId, QString("a")), {desc(&CachedChannel::position)}))),
              (QStringList{"a|5", "a|4", "a|3", "a|2", "a|1", "a|0"}));
    EXPECT_EQ(names(await(db.select(eq(&CachedChannel::sourceId, QString("a")) && eq(&CachedChannel::kind, QString("movie")),
                                    {asc(&CachedChannel::position)}))),
              (QStringList{"a|4", "a|5"}));
    // Each side of the "or" matches one row: a|2 has the guide id and b|1 has the source.
    EXPECT_EQ(names(await(db.select(isNotNull(&CachedChannel::epgChannelId) || eq(&CachedChannel::sourceId, QString("b")),
                                    {asc(&CachedChannel::sourceId)}))),
              (QStringList{"a|2", "b|1"}));
    // Two orderings: category first, then position descending.
    EXPECT_EQ(names(await(db.select(eq(&CachedChannel::sourceId, QString("a")),
                                    {asc(&CachedChannel::categoryId), desc(&CachedChannel::position)}))),
              (QStringList{"a|3", "a|0", "a|4", "a|1", "a|5", "a|2"}));
    // The order the rows were written in: a row written again comes last.
    await(db.insertAllOrReplace(std::vector<CachedChannelsCompanion>{channel("a", 1)}));
    // a|1 moves from second place to last although its values are unchanged: replacing a row gives
    // it a new place in the write order.
    EXPECT_EQ(names(await(db.select(eq(&CachedChannel::sourceId, QString("a")), {inWriteOrder<CachedChannel>()}))),
              (QStringList{"a|0", "a|2", "a|3", "a|4", "a|5", "a|1"}));
    // A nullable column compared with a value; NULL never matches.
    EXPECT_EQ(names(await(db.select(eq(&CachedChannel::epgChannelId, QString("epg.two"))))), (QStringList{"a|2"}));
    // Still seven, six of source a and one of b, because writing a|1 again replaced it.
    EXPECT_EQ(await(db.select<CachedChannel>()).size(), 7u);

    const auto one = await(db.selectOne(eq(&CachedChannel::id, QString("a|2"))));
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->name, "Channel 2");
    EXPECT_EQ(one->epgChannelId, QString("epg.two"));
    EXPECT_EQ(one->logoUrl, std::nullopt);
    EXPECT_FALSE(await(db.selectOne(eq(&CachedChannel::id, QString("zz")))).has_value());
    // Six rows match. selectOne gives an empty result for no match but throws for more than one,
    // so its condition has to identify a single row.
    EXPECT_THROW(await(db.selectOne(eq(&CachedChannel::sourceId, QString("a")))), AppError);
}

// Texts read back are strings of their own: a copy that is edited (a name
// made into a key, say) grows from its own size, not from its place in some
// block shared with the other rows' texts.
TEST_F(DatabaseTest, TextsReadBackGrowFromTheirOwnSizeWhenEdited) {
    AppDatabase db(path);
    std::vector<CachedChannelsCompanion> rows;
    for (int n = 0; n < 3000; ++n) {
        CachedChannelsCompanion row = channel("a", n);
        row.name = QStringLiteral("عودة حكاية ") + QString::number(n); // no case, as lower-casing keeps it
        rows.push_back(row);
    }
    await(db.insertAllOrReplace(rows));
    const std::vector<CachedChannel> read = await(db.select<CachedChannel>({}, {asc(&CachedChannel::position)}));
    // Fatal on mismatch, because the loop below indexes both lists and takes size() - 1.
    ASSERT_EQ(read.size(), rows.size());
    // First, middle and last row: in a shared block the later texts would lie furthest from its
    // start, so checking the first alone would prove little.
    for (const size_t i : {size_t(0), read.size() / 2, read.size() - 1}) {
        QString key = read[i].name.toLower();
        key += QLatin1Char('|');
        // The key is a short name, up to four digits and a bar, so a capacity under 256 leaves
        // ample room for normal growth but not for a block holding thousands of names.
        EXPECT_LT(key.capacity(), 256) << "row " << i;
        EXPECT_EQ(key, rows[i].name.value() + QLatin1Char('|'));
    }
}

TEST_F(DatabaseTest, ValuesAreBoundNeverSpliced) {
    AppDatabase db(path);
    // Joined into the SQL text, the quote would end the literal and the rest would run as a
    // statement of its own. Bound as a value, it is stored as it stands and matched by plain
    // equality.
    const QString hostile = QStringLiteral("x'); DROP TABLE favorites; --");
    await(db.insert(favorite(hostile)));
    EXPECT_EQ(await(db.select(eq(&Favorite::contentId, hostile))).size(), 1u);
    // The values fill the question marks in order, the content id first and then the source.
    await(db.customStatement(QStringLiteral("DELETE FROM favorites WHERE content_id = ? AND source_id = ?"),
                             {hostile, QStringLiteral("s")}));
    EXPECT_TRUE(await(db.select<Favorite>()).empty());
    // A custom statement takes a single SQL statement; two joined by a semicolon are refused. The
    // next line differs in that SQLite itself rejects the unknown table, which surfaces as a
    // DatabaseError.
    EXPECT_THROW(await(db.customStatement(QStringLiteral("DELETE FROM favorites; DELETE FROM sources"))), AppError);
    EXPECT_THROW(await(db.customStatement(QStringLiteral("DELETE FROM nowhere"))), DatabaseError);
}

TEST_F(DatabaseTest, InsertFailsOnAKeyConflictAndInsertOrUpdateMerges) {
    AppDatabase db(path);
    await(db.insert(WatchHistoryCompanion{.contentId = "s|ep-1", .sourceId = "s", .parentId = "s|9",
                                          .positionMs = 1000, .durationMs = 5000, .lastWatchedAt = at(10),
                                          .episodeLabel = "S1E1"}));
    try {
        await(db.insert(WatchHistoryCompanion{.contentId = "s|ep-1", .sourceId = "s", .positionMs = 1,
                                              .durationMs = 1, .lastWatchedAt = at(1)}));
        FAIL();
    } catch (const DatabaseError &e) {
        // The extended code carries the primary code in its low byte: 1555 is 6 * 256 + 19, and 19
        // is the general constraint error.
        EXPECT_EQ(e.extendedCode(), 1555); // SQLITE_CONSTRAINT_PRIMARYKEY
    }
    // Present columns replace the stored ones; absent ones stay.
    await(db.insertOrUpdate(WatchHistoryCompanion{.contentId = "s|ep-1", .sourceId = "s", .positionMs = 2500,
                                                  .durationMs = 5000, .lastWatchedAt = at(20),
                                                  .actualWatchMs = 1500, .episodeLabel = std::nullopt}));
    const auto rows = await(db.select<WatchHistoryData>());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].positionMs, 2500);
    EXPECT_EQ(rows[0].lastWatchedAt, at(20));
    EXPECT_EQ(rows[0].actualWatchMs, 1500);
    // parentId was absent from the second write, so "s|9" stays. episodeLabel was present with a
    // null value, so the null replaced "S1E1". Absent and null are different things in a
    // companion.
    EXPECT_EQ(rows[0].parentId, QString("s|9"));
    EXPECT_EQ(rows[0].episodeLabel, std::nullopt);
    EXPECT_EQ(rows[0].seekForwardCount, 0); // defaults of the first insert
    // A new key inserts.
    await(db.insertOrUpdate(WatchHistoryCompanion{.contentId = "s|2", .sourceId = "s", .positionMs = 0,
                                                  .durationMs = 0, .lastWatchedAt = at(1)}));
    EXPECT_EQ(await(db.select<WatchHistoryData>()).size(), 2u);
}

TEST_F(DatabaseTest, UpdateChangesOnlyPresentFields) {
    AppDatabase db(path);
    await(db.insert(WatchlistsCompanion{.id = "w1", .name = "Later", .description = "old", .position = 4,
                                        .createdAt = at(100), .updatedAt = at(100)}));
    await(db.insert(WatchlistsCompanion{.id = "w2", .name = "Other", .createdAt = at(1), .updatedAt = at(1)}));
    // The result is the number of rows changed. The update gives no position and no createdAt, and
    // the whole-row comparison below shows that 4 and 100 seconds survive.
    const int changed = await(db.update(
        WatchlistsCompanion{.name = "Soon", .description = std::nullopt, .updatedAt = at(200)},
        eq(&WatchlistRow::id, QString("w1"))));
    EXPECT_EQ(changed, 1);
    const auto row = await(db.selectOne(eq(&WatchlistRow::id, QString("w1"))));
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (WatchlistRow{.id = "w1", .name = "Soon", .description = std::nullopt, .position = 4,
                                  .createdAt = at(100), .updatedAt = at(200)}));
    EXPECT_EQ(await(db.selectOne(eq(&WatchlistRow::id, QString("w2"))))->name, "Other");
    // An update that matches no row is not an error; it answers 0.
    EXPECT_EQ(await(db.update(WatchlistsCompanion{.position = 1}, eq(&WatchlistRow::id, QString("none")))), 0);
    // Null for a non-null column is refused before SQLite.
    EXPECT_THROW(await(db.update(WatchlistsCompanion{.name = std::nullopt}, eq(&WatchlistRow::id, QString("w1")))),
                 InvalidDataError);
}

TEST_F(DatabaseTest, NothingReachesSqliteForRefusedOrEmptyWrites) {
    AppDatabase db(path);
    // With no field present there is nothing to set, so the answer is 0 without a statement being
    // run.
    EXPECT_EQ(await(db.update(WatchlistsCompanion{}, eq(&WatchlistRow::id, QString("w1")))), 0);
    try {
        // createdAt is left out although the column needs it, so the row is refused before it is
        // sent to the worker.
        await(db.insert(SourcesCompanion{.id = "s1", .name = "n", .type = "m3u", .configJson = "{}"}));
        FAIL();
    } catch (const InvalidDataError &e) {
        EXPECT_TRUE(e.message().endsWith("• createdAt: This value was required, but isn't present\n"));
    }
    // Not even the file was opened.
    EXPECT_EQ(db.openings(), 0);
    EXPECT_FALSE(QFile::exists(path));
    // A batch is checked whole before its first row is written.
    EXPECT_THROW(await(db.insertAllOrReplace(std::vector<FavoritesCompanion>{favorite("a"), {.contentId = "b"}})),
                 InvalidDataError);
    // This select does open the file. The valid row "a" stood before the incomplete one, so an
    // empty table shows it was not written either.
    EXPECT_TRUE(await(db.select<Favorite>()).empty());
}

TEST_F(DatabaseTest, DefaultsDeletesAndMaximum) {
    AppDatabase db(path);
    // position is left out here and comes back as the default 0 below.
    await(db.insert(CachedChannelsCompanion{.id = "a|1", .sourceId = "a", .streamId = "1", .name = "One",
                                            .streamUrl = "", .kind = "series", .cachedAt = at(50)}));
    await(db.insertAllOrReplace(std::vector{channel("a", 2), channel("a", 3), channel("b", 9)}));
    EXPECT_EQ(await(db.selectOne(eq(&CachedChannel::id, QString("a|1"))))->position, 0);

    // Source a holds 50, 2002 and 2003 seconds, so 2003 is the greatest; b|9 with 2009 is kept out
    // by the condition. No matching row and nothing but nulls both give an empty result. Without a
    // condition, the greatest position is the 9 of b|9.
    EXPECT_EQ(await(db.maxOf(&CachedChannel::cachedAt, eq(&CachedChannel::sourceId, QString("a")))), at(2003));
    EXPECT_EQ(await(db.maxOf(&CachedChannel::cachedAt, eq(&CachedChannel::sourceId, QString("none")))), std::nullopt);
    EXPECT_EQ(await(db.maxOf(&CachedChannel::addedAt)), std::nullopt); // every value NULL
    EXPECT_EQ(await(db.maxOf(&CachedChannel::position)), 9);

    EXPECT_EQ(await(db.deleteWhere(eq(&CachedChannel::sourceId, QString("a")))), 3);
    EXPECT_EQ(await(db.select<CachedChannel>()).size(), 1u);
    EXPECT_EQ(await(db.deleteAll<CachedChannel>()), 1);
    EXPECT_TRUE(await(db.select<CachedChannel>()).empty());
}

TEST_F(DatabaseTest, DateTimesKeepWholeSecondsInLocalTimeAndBooleansReadBack) {
    AppDatabase db(path);
    // Ends in 750 milliseconds to show the direction of the rounding: the fraction is cut off,
    // giving 1700000000000, not rounded up to the next second.
    const QDateTime fine = QDateTime::fromMSecsSinceEpoch(1700000000750, Qt::UTC);
    await(db.insert(TmdbOverridesCompanion{.contentId = "s|1", .sourceId = "s", .tmdbId = 603, .isMovie = true,
                                           .savedAt = fine}));
    const auto row = await(db.selectOne(eq(&TmdbOverrideRow::contentId, QString("s|1"))));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isMovie);
    // Checked separately because comparing two QDateTime values compares the instants and would
    // not notice a different time spec.
    EXPECT_EQ(row->savedAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(row->savedAt.toMSecsSinceEpoch(), 1700000000000);
    // The row read back is not equal to the one written, since 750 milliseconds are gone. Code
    // that compares a stored row with its source has to use whole seconds.
    EXPECT_NE(*row, (TmdbOverrideRow{.contentId = "s|1", .sourceId = "s", .tmdbId = 603, .isMovie = true,
                                     .savedAt = fine}));

    // Two guide entries whose starts fall into the same second share a key.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000100100, Qt::LocalTime);
    await(db.insertAllOrReplace(std::vector<EpgProgramsCompanion>{
        {.sourceId = "s", .channelId = "c", .start = start, .stop = start.addSecs(60), .title = "First"},
        {.sourceId = "s", .channelId = "c", .start = start.addMSecs(500), .stop = start.addSecs(60), .title = "Second"},
    }));
    const auto programs = await(db.select<EpgProgramRow>());
    // Starts of 100.100 and 100.600 seconds past 1700000000 both become 1700000100. With source
    // and channel equal too, the second entry replaces the first.
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0].title, "Second");
    EXPECT_EQ(programs[0].start, at(1700000100));
}

TEST_F(DatabaseTest, RunsOfDateTimesConvertLikeSingleValues) {
    // Equal instants in any kind, and changes between them, in one batch
    // and across statements.
    AppDatabase db(path);
    const QDateTime t = at(1700000000);
    // Mixes repeats, the same instant in local time and UTC, a step forward, a step back and a far
    // jump, so a conversion reused from the preceding row would show up as a wrong value.
    const std::vector<QDateTime> times = {t, t, t.toUTC(), t.addSecs(1), t.addSecs(1).toUTC(), t, at(5), at(5)};
    std::vector<FavoritesCompanion> rows;
    for (size_t i = 0; i < times.size(); ++i)
        rows.push_back({.contentId = QString::number(i), .sourceId = "s", .addedAt = times[i]});
    await(db.insertAllOrReplace(rows));
    await(db.insert(FavoritesCompanion{.contentId = "x", .sourceId = "s", .addedAt = t.toUTC()}));
    // Sorting by the text id lines the result up with times: "0" to "7" are single digits, and "x"
    // comes after them. From ten entries on, "10" would sort before "2" and the indexes would no
    // longer match.
    const auto back = await(db.select<Favorite>({}, {asc(&Favorite::contentId)}));
    ASSERT_EQ(back.size(), times.size() + 1);
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(back[i].addedAt.toSecsSinceEpoch(), times[i].toSecsSinceEpoch()) << i;
        EXPECT_EQ(back[i].addedAt.timeSpec(), Qt::LocalTime);
    }
    EXPECT_EQ(back.back().addedAt, at(1700000000));
}

TEST_F(DatabaseTest, ANullInANonNullColumnFailsTheWholeSelect) {
    {
        // A file changed by other software: favorites.added_at admits NULL.
        SqliteConnection connection(path);
        // Just the constraint on added_at is loosened in the usual creation statements. If the
        // replaced text did not match, the table would keep NOT NULL and the insert of the null
        // row below would throw.
        for (const QString &statement : schema::creationStatements())
            connection.execute(QString(statement).replace(QStringLiteral(R"("added_at" INTEGER NOT NULL)"),
                                                          QStringLiteral(R"("added_at" INTEGER NULL)")));
        connection.setUserVersion(10);
        connection.execute(QStringLiteral("INSERT INTO favorites VALUES ('a', 's', 1), ('b', 's', NULL)"));
    }
    AppDatabase db(path);
    try {
        await(db.select<Favorite>());
        FAIL();
    } catch (const AppError &e) {
        // The message has to name the column, so that the bad value can be found.
        EXPECT_TRUE(e.message().contains("added_at")) << e.message().toStdString();
    }
    // The row with the null is not part of this result, so the select succeeds. The failure
    // belongs to the one statement, and the database stays usable after it.
    EXPECT_EQ(await(db.select(eq(&Favorite::contentId, QString("a")))).size(), 1u);
}

// ---- batches

TEST_F(DatabaseTest, BatchReplacesRowsAndIsOneUnit) {
    AppDatabase db(path);
    std::vector<CachedChannelsCompanion> rows;
    for (int n = 0; n < 1000; ++n)
        rows.push_back(channel("a", n));
    await(db.insertAllOrReplace(rows));
    EXPECT_EQ(count(db, "cached_channels"), 1000);

    // Replacing: same keys, new values; rows with other present columns mixed in.
    std::vector<CachedChannelsCompanion> again{channel("a", 1), channel("a", 2)};
    again[0].name = "Renamed";
    // Makes the field absent. A replaced row keeps nothing of the old one, so position falls back
    // to the default 0 instead of staying 2. insertOrUpdate, in contrast, leaves absent columns as
    // they were.
    again[1].position = Value<qint64>();
    await(db.insertAllOrReplace(again));
    EXPECT_EQ(count(db, "cached_channels"), 1000);
    EXPECT_EQ(await(db.selectOne(eq(&CachedChannel::id, QString("a|1"))))->name, "Renamed");
    EXPECT_EQ(await(db.selectOne(eq(&CachedChannel::id, QString("a|2"))))->position, 0);

    // SQLite refuses row 500 (no instant for a NOT NULL date-time): nothing
    // of the batch stays.
    std::vector<CachedChannelsCompanion> broken;
    for (int n = 1000; n < 1600; ++n)
        broken.push_back(channel("a", n));
    // An invalid date-time counts as a present value, so the check before sending lets it through
    // and SQLite is the one to refuse it. Index 500 is n = 1500, so 500 good rows with new keys
    // come before it; the unchanged count of 1000 shows they were undone.
    broken[500].cachedAt = QDateTime();
    try {
        await(db.insertAllOrReplace(broken));
        FAIL();
    } catch (const DatabaseError &e) {
        // 1299 is 5 * 256 + 19, again the general constraint error with its detail in the higher
        // byte.
        EXPECT_EQ(e.extendedCode(), 1299); // SQLITE_CONSTRAINT_NOTNULL
    }
    EXPECT_EQ(count(db, "cached_channels"), 1000);
}

// ---- transactions

TEST_F(DatabaseTest, TransactionCommitsAndGivesTheBlockResult) {
    AppDatabase db(path);
    await(db.insertAllOrReplace(std::vector{channel("a", 1), channel("a", 2)}));
    // What the block returns becomes the result of the transaction: here the 2 rows removed before
    // a|7 was written.
    auto replace = [&](Transaction &tx) -> QCoro::Task<int> {
        // Each statement is started on its own line, then awaited (GCC 12).
        auto removal = tx.deleteWhere(eq(&CachedChannel::sourceId, QString("a")));
        const int removed = co_await removal;
        auto insertion = tx.insertAllOrReplace(std::vector{channel("a", 7)});
        co_await insertion;
        auto cleanUp = tx.customStatement(QStringLiteral("DELETE FROM favorites WHERE source_id = ?"), {QString("a")});
        co_await cleanUp;
        co_return removed;
    };
    EXPECT_EQ(await(db.transaction(replace)), 2);
    const auto rows = await(db.select<CachedChannel>());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "a|7");
}

TEST_F(DatabaseTest, TransactionRollsBackAndPassesTheErrorOn) {
    AppDatabase db(path);
    await(db.insert(favorite("keep")));
    // Both statements have succeeded by the time the error is thrown, so finding "keep" again,
    // without "new", takes a real rollback.
    auto failing = [&](Transaction &tx) -> QCoro::Task<> {
        auto removal = tx.deleteAll<Favorite>();
        co_await removal;
        auto insertion = tx.insert(favorite("new"));
        co_await insertion;
        throw AppError(QStringLiteral("load failed"));
    };
    try {
        await(db.transaction(failing));
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "load failed");
    }
    auto invalid = [&](Transaction &tx) -> QCoro::Task<> {
        auto removal = tx.deleteAll<Favorite>();
        co_await removal;
        auto insertion = tx.insert(FavoritesCompanion{.contentId = "x"}); // refused: rolls back the delete
        co_await insertion;
    };
    EXPECT_THROW(await(db.transaction(invalid)), InvalidDataError);
    // One read judges both failed transactions. Running it also shows that neither left a
    // transaction open that would hold up later statements.
    const auto rows = await(db.select<Favorite>());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].contentId, "keep");
}

TEST_F(DatabaseTest, StatementsFromOutsideWaitUntilTheTransactionEnds) {
    AppDatabase db(path);
    Gate gate;
    bool firstWritten = false;
    auto block = [&](Transaction &tx) -> QCoro::Task<> {
        auto first = tx.insert(favorite("a"));
        co_await first;
        firstWritten = true;
        co_await gate.wait(); // the transaction stays open meanwhile
        auto second = tx.insert(favorite("b"));
        co_await second;
    };
    auto transaction = db.transaction(block);
    // The statements below must be sent while the transaction is open. Waiting for the first write
    // makes that certain instead of a matter of timing.
    ASSERT_TRUE(waitUntil([&] { return firstWritten; }));

    // The read is sent before the write, and that order decides the counts below: 2 rows for the
    // read, 3 once the write is in.
    auto outsideRead = db.select<Favorite>();
    auto outsideWrite = db.insert(favorite("c"));
    // Gives the outside statements a real chance to finish too early; checking at once would pass
    // even if they did not wait.
    spinFor(150);
    EXPECT_FALSE(outsideRead.isReady());
    EXPECT_FALSE(outsideWrite.isReady());
    EXPECT_FALSE(transaction.isReady());

    gate.release();
    await(std::move(transaction));
    // The waiting read ran after the commit and saw both rows, not the write
    // sent after it.
    EXPECT_EQ(await(std::move(outsideRead)).size(), 2u);
    await(std::move(outsideWrite));
    EXPECT_EQ(await(db.select<Favorite>()).size(), 3u);
}

// The database is its user's alone, and so is SQLite's journal, which takes
// the database file's permissions: for a new file and for a file that an
// earlier version left readable by others.
TEST_F(DatabaseTest, TheFileAndItsJournalAreOwnerOnly) {
    for (const bool earlier : {false, true}) {
        const QString file = folder.file(earlier ? QStringLiteral("earlier.sqlite") : QStringLiteral("new.sqlite"));
        if (earlier) {
            test::buildFileAtVersion(file, 10, false);
            // Sets the mode explicitly, because the mode a new file gets depends on the umask of
            // the process running the test.
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        }
        AppDatabase db(file);
        Gate gate;
        bool inside = false;
        auto block = [&](Transaction &tx) -> QCoro::Task<> {
            // The write is needed: SQLite creates its rollback journal when a transaction first
            // changes something, not at its beginning. The gate then holds off the commit, which
            // would remove the journal before its mode could be read.
            auto first = tx.insert(favorite("a"));
            co_await first;
            inside = true;
            co_await gate.wait(); // the journal exists while the transaction is open
        };
        auto transaction = db.transaction(block);
        ASSERT_TRUE(waitUntil([&] { return inside; }));
        EXPECT_EQ(test::modeOf(file), 0600) << earlier;
        EXPECT_EQ(test::modeOf(file + QStringLiteral("-journal")), 0600) << earlier;
        gate.release();
        await(std::move(transaction));
    }
}

// The database goes while a transaction's block waits: the block's work is
// rolled back, what was sent after it is written, and every wait on the
// database ends afterwards (a statement the block sends then fails with
// "The database is closed"; the transaction passes that on).
TEST_F(DatabaseTest, DisposingWithATransactionThatCannotFinishRollsItBack) {
    // Gate and result variables are declared outside the scope of the database, because the
    // coroutines still use them after it has gone.
    auto gate = std::make_shared<Gate>();
    QString afterwards;
    QString ended;
    bool laterAnswered = false;
    {
        AppDatabase db(path);
        await(db.insert(favorite("keep")));
        bool inside = false;
        // The gate is held by value as a shared pointer, since the block resumes after the scope
        // has ended. The local inside is set before the wait and not touched again afterwards.
        auto block = [&, gate](Transaction &tx) -> QCoro::Task<> {
            auto removal = tx.deleteAll<Favorite>();
            co_await removal;
            inside = true;
            co_await gate->wait();
            try {
                auto more = tx.insert(favorite("after"));
                co_await more;
            } catch (const AppError &e) {
                afterwards = e.message();
                // Rethrown so that the transaction ends with the same error, which the wrapper
                // below records in ended.
                throw;
            }
        };
        // Captureless: these coroutines outlive the scope of their lambdas.
        auto transaction = db.transaction(block);
        // Takes the task by value, so the coroutine owns it and goes on awaiting it after the
        // scope is left. The message is a reference to a variable that lives longer.
        [](QCoro::Task<> task, QString &message) -> QCoro::Task<> {
            try {
                co_await task;
            } catch (const AppError &e) {
                message = e.message();
            }
        }(std::move(transaction), ended);
        ASSERT_TRUE(waitUntil([&] { return inside; }));
        // Sent while the transaction is open, so it has to wait behind it. It can be written only
        // once the destructor has dealt with the unfinished transaction.
        auto later = db.insert(favorite("later"));
        [](QCoro::Task<> task, bool &answered) -> QCoro::Task<> {
            co_await task;
            answered = true;
        }(std::move(later), laterAnswered);
        // db goes away while the block waits.
    }
    SqliteConnection connection(path);
    QStringList ids;
    for (const auto &row : connection.query(QStringLiteral("SELECT content_id FROM favorites ORDER BY content_id")))
        ids << std::get<QString>(row[0]);
    // "keep" is back because the delete was rolled back, "later" was written after that, and
    // "after" never got in.
    EXPECT_EQ(ids, (QStringList{"keep", "later"}));

    // The result of the later insert reaches its waiting coroutine through the event loop, which
    // has to run once more for it to arrive.
    drainEvents();
    EXPECT_TRUE(laterAnswered) << "the answer on its way when the database went arrives";
    gate->release();
    // ended is filled only by an error. Had the transaction finished without one, it would stay
    // empty and this wait would fail.
    ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(afterwards, "The database is closed");
    EXPECT_EQ(ended, "The database is closed");
}

// ---- a file that is not a sound library

// A damaged file, or another program's, fails the opening with the damage
// named, and stays byte for byte what it was: nothing is created in it,
// upgraded or rolled back, also by the statements that follow.
TEST_F(DatabaseTest, ADamagedFileFailsTheOpeningAndIsNeverWritten) {
    for (const test::Damage damage : {test::Damage::CutShort, test::Damage::GarbageFirstPage, test::Damage::ForeignFile,
                                      test::Damage::ForeignDatabase}) {
        SCOPED_TRACE(test::damageName(damage));
        test::makeDamagedLibrary(path, damage);
        // Taken before the object exists, so the comparison at the end covers the opening, the
        // refused statements and the close.
        const QByteArray before = test::fileBytes(path);
        {
            AppDatabase db(path);
            try {
                await(db.open());
                // Records the failure without leaving the test, so the checks below and the other
                // kinds of damage still run.
                ADD_FAILURE() << "the opening reports the damage";
            } catch (const DamagedDatabaseError &error) {
                EXPECT_EQ(error.path(), QFileInfo(path).absoluteFilePath());
                EXPECT_FALSE(error.problem().isEmpty());
                // Still a database error, with SQLite's code for it.
                EXPECT_TRUE(error.primaryCode() == SQLITE_NOTADB || error.primaryCode() == SQLITE_CORRUPT)
                    << error.extendedCode();
            }
            // The first failure does not wear off: later statements, reading or writing, report
            // the damage again instead of starting an empty library over the file.
            EXPECT_THROW(await(db.insert(favorite("a"))), DamagedDatabaseError);
            EXPECT_THROW(await(db.select<Source>()), DamagedDatabaseError);
            await(db.close());
        }
        // Compared after the close and the end of the object, when nothing of it can still write
        // to the file. No companion file may remain beside it either.
        EXPECT_EQ(test::fileBytes(path), before);
        for (const QString &companion : PrivateFiles::databaseCompanions(path))
            EXPECT_FALSE(QFileInfo::exists(companion)) << companion.toStdString();
    }
}

// What is not damage opens as before: no file, an empty one, Morvet's file of
// an older version (upgraded) or of the current one.
TEST_F(DatabaseTest, SoundFilesOpen) {
    const struct {
        const char *name;
        // The fatal assertion used in one of these needs a function returning void, and it leaves
        // just that function, not the test around it.
        std::function<void(const QString &)> make;
    } cases[] = {
        {"no file", [](const QString &) {}},
        {"empty file", [](const QString &p) { QFile f(p); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }},
        {"version 1", [](const QString &p) { test::buildFileAtVersion(p, 1); }},
        {"current", [](const QString &p) { test::buildFileAtVersion(p, schema::kVersion); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path. Without the removal, "no file" would hold just for the first
        // pass, and the builders would meet the file of the preceding case.
        QFile::remove(path);
        c.make(path);
        AppDatabase db(path);
        EXPECT_NO_THROW(await(db.open()));
        EXPECT_NO_THROW(await(db.insertOrUpdate(favorite("a"))));
        await(db.close());
        // Whatever the file was at the start, it carries the current version after one open and
        // close; version 1 gets there by being upgraded.
        EXPECT_EQ(test::storedVersion(path), schema::kVersion);
    }
}

// After a close the next statement opens the file anew: a damaged file moved
// away makes room for a new library.
TEST_F(DatabaseTest, AClosedDatabaseOpensAgainOnAReplacedFile) {
    test::makeDamagedLibrary(path, test::Damage::GarbageFirstPage);
    AppDatabase db(path);
    EXPECT_THROW(await(db.open()), DamagedDatabaseError);
    await(db.close());
    // Fatal if it fails, since the damaged file would still be in place and the opening below
    // would meet it again.
    ASSERT_TRUE(QFile::rename(path, path + ".kept"));
    // close() leaves the object refusing statements. This call lifts that, and the insert below
    // then triggers the opening.
    db.reopenAfterClose();
    await(db.insert(favorite("a")));
    EXPECT_EQ(await(db.select<Favorite>()).size(), 1u);
    // The failed opening above does not show up in the count.
    EXPECT_EQ(db.openings(), 1) << "one opening of the new worker";
}

// Another connection's short write lock is waited out, not reported as
// "database is locked".
TEST_F(DatabaseTest, AShortLockOfAnotherConnectionIsWaitedOut) {
    AppDatabase db(path);
    // Creates the file and its tables first; the second connection inserts into favorites and
    // needs them.
    await(db.insert(favorite("a")));
    SqliteConnection other(path);
    // IMMEDIATE takes the write lock at once, so the object's write below can meet it.
    other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    other.execute(QStringLiteral("INSERT INTO favorites (content_id, source_id, added_at) VALUES ('b', 's', 1)"));
    // Released a moment after the write below meets it (or before: then there
    // is no lock to wait for, and the write goes through all the same).
    QObject whileOtherLives;
    // The timer is tied to an object declared after the other connection and therefore destroyed
    // before it. If the test ends early, the timer goes too, and the lambda cannot run on a
    // connection that no longer exists.
    QTimer::singleShot(300, &whileOtherLives, [&] { other.execute(QStringLiteral("COMMIT")); });
    // The worker does the waiting while the await keeps this thread's event loop turning. That is
    // what lets the timer fire and commit; a wait that blocked this thread would hold up the very
    // release it needs.
    EXPECT_NO_THROW(await(db.insert(favorite("c"))));
    // One row each from the first insert, the other connection and the write that waited.
    EXPECT_EQ(await(db.select<Favorite>()).size(), 3u);
}
