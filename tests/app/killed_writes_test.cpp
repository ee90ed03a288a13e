// Morvet killed (SIGKILL) in the middle of its writes: a source refresh, a
// guide refresh and the player's history saves, each run by the store writer
// (tests/tools/store_writer.cpp) on a scratch home and killed while its
// transaction is open, part of its rows written. Afterwards the database
// opens through the application's own code, passes SQLite's integrity check,
// and holds exactly what the last completed write left: the earlier catalogue
// with its favourites and history, the earlier guide, the last saved history
// entry; the settings files parse. A later run completes the write.
#include "tools/store_writer.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/db/sqlite_connection.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"

#include "support/async.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace morvet;
using namespace morvet::storewriter;
using morvet::test::await;

namespace {

// Generous: the machine may be busy; nothing here is timed.
constexpr int kChildTimeoutMs = 240'000;

// What one table holds: its number of rows and a digest of every row's
// columns, in a fixed order (columns that say when a row was written are left
// out: a rewrite of the same rows would differ only there).
struct TableDigest {
    qint64 rows = 0;
    QByteArray digest;
    bool operator==(const TableDigest &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TableDigest &d) {
    return out << d.rows << " rows, " << d.digest.toHex().left(12).toStdString();
}

struct Stored {
    QStringList integrity;
    TableDigest channels, favourites, history, details, guide;
    std::optional<WatchHistoryData> historyEntry;
};

class KilledWrites : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }
    void TearDown() override { AppScope::resetForTesting(); }

    QStringList writerArgs(const char *task, int generation, const QString &pause) const {
        QStringList args{m_home.path(), QString::fromLatin1(task), QString::number(generation)};
        if (!pause.isEmpty())
            args << pause;
        return args;
    }

    void start(QProcess &writer, const QStringList &args) {
        writer.setProgram(QStringLiteral(MORVET_STORE_WRITER));
        writer.setArguments(args);
        writer.setProcessChannelMode(QProcess::SeparateChannels);
        writer.start();
        ASSERT_TRUE(writer.waitForStarted(kChildTimeoutMs)) << writer.errorString().toStdString();
    }

    // The next line of the writer's own (the program's log lines go to the
    // same pipe and are skipped); empty when it ended or timed out first.
    static QByteArray nextMarker(QProcess &writer, QDeadlineTimer deadline, QByteArray &seen) {
        for (;;) {
            while (writer.canReadLine()) {
                const QByteArray line = writer.readLine().trimmed();
                seen += line + '\n';
                if (line.startsWith("@writer "))
                    return line;
            }
            if (deadline.hasExpired() || writer.state() == QProcess::NotRunning)
                return {};
            writer.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }

    void kill(QProcess &writer) {
        writer.kill(); // SIGKILL
        ASSERT_TRUE(writer.waitForFinished(kChildTimeoutMs));
        EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);
    }

    // Runs the writer to its end.
    void runToEnd(const char *task, int generation) {
        SCOPED_TRACE(std::string("writer ") + task + " " + std::to_string(generation));
        QProcess writer;
        start(writer, writerArgs(task, generation, {}));
        QByteArray seen;
        const QByteArray marker = nextMarker(writer, QDeadlineTimer(kChildTimeoutMs), seen);
        ASSERT_TRUE(writer.waitForFinished(kChildTimeoutMs));
        EXPECT_EQ(marker, kDoneLine) << seen.toStdString() << writer.readAllStandardError().toStdString();
        EXPECT_EQ(writer.exitCode(), 0);
    }

    // Runs the writer until its database worker stops at the pause point,
    // then kills it there.
    void killAt(const char *task, int generation, const QString &pause) {
        SCOPED_TRACE(std::string("writer ") + task + " " + std::to_string(generation) + " " + pause.toStdString());
        QProcess writer;
        start(writer, writerArgs(task, generation, pause));
        QByteArray seen;
        QByteArray marker;
        do {
            marker = nextMarker(writer, QDeadlineTimer(kChildTimeoutMs), seen);
        } while (marker.startsWith(kSavedLine));
        ASSERT_EQ(marker, kPausedLine) << seen.toStdString() << writer.readAllStandardError().toStdString();
        // Killed with its transaction open: SQLite's journal is still there.
        EXPECT_GT(QFileInfo(databaseFile() + "-journal").size(), 0);
        kill(writer);
    }

    // Runs the history loop until it has reported `saves` saves, kills it at
    // once (wherever it is: in a save, a settings write or between them) and
    // returns the number of the last save it reported before it died.
    qint64 killAfterSaves(int saves) {
        QProcess writer;
        start(writer, writerArgs("history", 1, {}));
        QByteArray seen;
        qint64 last = -1;
        for (int i = 0; i < saves; ++i) {
            const QByteArray marker = nextMarker(writer, QDeadlineTimer(kChildTimeoutMs), seen);
            if (!marker.startsWith(kSavedLine)) {
                ADD_FAILURE() << seen.toStdString() << writer.readAllStandardError().toStdString();
                break;
            }
            last = marker.mid(int(qstrlen(kSavedLine))).toLongLong();
        }
        kill(writer);
        // The writer may have run ahead of what was read so far: the saves it
        // reported before it died count too.
        for (const QByteArray &line : writer.readAllStandardOutput().split('\n')) {
            if (line.startsWith(kSavedLine))
                last = line.mid(int(qstrlen(kSavedLine))).toLongLong();
        }
        return last;
    }

    QString support() const { return m_home.filePath(QStringLiteral("support")); }
    QString databaseFile() const { return QDir(support()).filePath(QStringLiteral("morvet/morvet.sqlite")); }

    // Starts again the way the program does: a fresh scope over the scratch
    // home, the database opened through AppDatabase (which finds and rolls
    // back what the killed run left), and reads what it holds.
    Stored look() {
        AppScope::resetForTesting();
        AppConfig::setInstance(AppConfig::fromName(AppConfig::kDefaultName));
        AppPaths::setRootsForTesting(support(), m_home.filePath(QStringLiteral("docs")));
        AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
        AppDatabase &db = database();
        Stored stored;
        auto integrity = std::make_shared<QStringList>();
        auto checking = db.forEachRow(QStringLiteral("PRAGMA integrity_check"), {},
                                      [integrity](const SqliteStatement &row) { integrity->append(row.text(0)); });
        await(std::move(checking));
        stored.integrity = *integrity;
        stored.channels = digest(db, "cached_channels", "position, id");
        stored.favourites = digest(db, "favorites", "source_id, content_id");
        stored.history = digest(db, "watch_history", "source_id, content_id");
        stored.details = digest(db, "cached_details", "id");
        stored.guide = digest(db, "epg_programs", "source_id, channel_id, start");
        auto entry = db.selectOne(eq(&WatchHistoryData::contentId, QString::fromLatin1(kHistoryContentId)) &&
                                  eq(&WatchHistoryData::sourceId, QString::fromLatin1(kSourceId)));
        stored.historyEntry = await(std::move(entry));
        auto closing = db.close();
        await(std::move(closing));
        AppScope::resetForTesting();
        return stored;
    }

    static TableDigest digest(AppDatabase &db, const char *table, const char *order) {
        struct State {
            QCryptographicHash hash{QCryptographicHash::Sha256};
            qint64 rows = 0;
        };
        auto state = std::make_shared<State>();
        auto reading = db.forEachRow(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order), {},
                                     [state](const SqliteStatement &row) {
                                         ++state->rows;
                                         for (int c = 0; c < row.columnCount(); ++c) {
                                             if (row.columnName(c) == "cached_at")
                                                 continue;
                                             state->hash.addData(row.isNull(c) ? QByteArray("\x01null")
                                                                               : row.text(c).toUtf8());
                                             state->hash.addData(QByteArray(1, '\0'));
                                         }
                                         state->hash.addData(QByteArray(1, '\n'));
                                     });
        await(std::move(reading));
        return {state->rows, state->hash.result()};
    }

    static void expectIntact(const Stored &stored) { EXPECT_EQ(stored.integrity, QStringList({"ok"})); }

    QTemporaryDir m_home;
};

} // namespace

// A refresh killed before its rows are in, half-way through them and at its
// commit leaves the earlier catalogue, its favourites and history whole; the
// next refresh replaces the catalogue and keeps them.
TEST_F(KilledWrites, ASourceRefreshKilledMidwayLeavesTheEarlierCatalogue) {
    runToEnd("catalogue", 1);
    const Stored first = look();
    expectIntact(first);
    ASSERT_EQ(first.channels.rows, catalogueSize(1).total());
    ASSERT_EQ(first.favourites.rows, 2);
    ASSERT_EQ(first.history.rows, 1);

    const qint64 half = catalogueSize(2).total() / 2;
    const QString points[] = {
        QStringLiteral("change:cached_channels:1"),                // the first of the old rows deleted
        QStringLiteral("change:cached_channels:%1").arg(catalogueSize(1).total() + half), // half the new ones in
        QStringLiteral("commit:cached_channels"),                  // every row written, the orphaned details deleted
    };
    for (const QString &point : points) {
        SCOPED_TRACE(point.toStdString());
        killAt("catalogue", 2, point);
        const Stored after = look();
        expectIntact(after);
        EXPECT_EQ(after.channels, first.channels);
        EXPECT_EQ(after.favourites, first.favourites);
        EXPECT_EQ(after.history, first.history);
        EXPECT_EQ(after.details, first.details);
    }

    runToEnd("catalogue", 2);
    const Stored second = look();
    expectIntact(second);
    EXPECT_EQ(second.channels.rows, catalogueSize(2).total());
    EXPECT_NE(second.channels.digest, first.channels.digest);
    // The dropped movie's favourite and history stay, waiting for it.
    EXPECT_EQ(second.favourites, first.favourites);
    EXPECT_EQ(second.history, first.history);
}

TEST_F(KilledWrites, AGuideRefreshKilledMidwayLeavesTheEarlierGuide) {
    runToEnd("guide", 1);
    const Stored first = look();
    expectIntact(first);
    ASSERT_EQ(first.guide.rows, qint64(kGuideChannels) * guideProgrammesPerChannel(1));

    const qint64 oldRows = first.guide.rows;
    const qint64 newRows = qint64(kGuideChannels) * guideProgrammesPerChannel(2);
    const QString points[] = {
        QStringLiteral("change:epg_programs:%1").arg(oldRows / 2),           // deleting the old rows
        QStringLiteral("change:epg_programs:%1").arg(oldRows + newRows / 2), // half the new ones in
        QStringLiteral("commit:epg_programs"),
    };
    for (const QString &point : points) {
        SCOPED_TRACE(point.toStdString());
        killAt("guide", 2, point);
        const Stored after = look();
        expectIntact(after);
        EXPECT_EQ(after.guide, first.guide);
    }

    runToEnd("guide", 2);
    const Stored second = look();
    expectIntact(second);
    EXPECT_EQ(second.guide.rows, newRows);
}

// The history loop killed inside a save, then at random moments (inside a
// save, a settings write or between them): each time the entry is the one of
// a whole save, no older than the last save reported done, and both settings
// files parse.
TEST_F(KilledWrites, HistorySavesKilledAtAnyMomentKeepTheLastWholeSave) {
    const auto check = [this](qint64 lastReported, const char *when) {
        SCOPED_TRACE(when);
        const Stored stored = look();
        expectIntact(stored);
        ASSERT_TRUE(stored.historyEntry.has_value());
        const WatchHistoryData &row = *stored.historyEntry;
        const qint64 n = row.positionMs / 1000;
        EXPECT_GE(n, lastReported);
        EXPECT_LE(n, lastReported + 1) << "one save at most was under way";
        // Every column comes from the same save.
        EXPECT_EQ(row.positionMs, n * 1000);
        EXPECT_EQ(row.actualWatchMs, n * 1000);
        EXPECT_EQ(row.seekForwardCount, n);
        EXPECT_EQ(row.seekForwardMs, n * 10'000);
        EXPECT_EQ(row.episodeLabel, QStringLiteral("S01E%1").arg(n % 10));
        EXPECT_EQ(row.durationMs, kHistoryDurationMs);

        for (const QString &file : {AppPaths::userSettingsFile(), AppPaths::sectionedSettingsFile()}) {
            SCOPED_TRACE(file.toStdString());
            QFile settings(file);
            ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(settings.readAll(), &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
            EXPECT_TRUE(document.isObject());
            EXPECT_FALSE(QFileInfo::exists(file + ".bak"));
        }
    };

    // Under way inside the fifth save: four are whole.
    killAt("history", 1, QStringLiteral("change:watch_history:5"));
    check(4, "inside a save");

    QRandomGenerator random(QRandomGenerator::global()->generate());
    for (int round = 0; round < 4; ++round) {
        const int saves = 1 + int(random.bounded(25));
        const qint64 last = killAfterSaves(saves);
        check(last, "at a random moment");
    }
}
