// The store writer: runs one of Morvet's own writes (a source refresh, a guide
// refresh, the player's history saves) on a scratch home folder, so that a
// test can kill it with SIGKILL in the middle and look at what is left. See
// store_writer.h for the command line and what it prints.
//
// A pause point stops the database worker inside SQLite (its update or commit
// hook, installed on every connection the program opens) and says so on
// standard output; the process then waits to be killed, with the transaction
// open and part of its rows written.
#include "store_writer.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/platform/secret_store.h"
#include "core/prefs/app_prefs_store.h"
#include "core/prefs/user_preferences.h"
#include "core/state/app_scope.h"
#include "features/epg/epg_providers.h"
#include "features/epg/epg_service.h"
#include "features/library/favorites_notifier.h"
#include "features/library/history_notifier.h"
#include "features/sources/iptv_source.h"
#include "features/sources/source_providers.h"

#include "support/async.h"
#include "support/fake_xtream_panel.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

using namespace morvet;
using namespace morvet::storewriter;
using morvet::test::await;

namespace {

// ---- the pause point, inside SQLite on the database worker

struct PausePoint {
    QByteArray table; // empty: no pause
    // Stop when a transaction that changed the table is about to commit, instead of at a row
    // change.
    bool atCommit = false;
    // Which row change to stop at, counted from 1 over the whole run and not per transaction.
    long nth = 0;
};

// Written once in main() before a database connection is opened; the hooks only read it.
PausePoint g_pause;
std::atomic<long> g_changes{0};
// True while the open transaction has changed the watched table; commit and rollback clear it.
std::atomic<bool> g_touched{false};

void writeLine(const std::string &line) {
    const std::string text = line + "\n";
    // Straight to the pipe: standard output's buffer would hold it back.
    size_t done = 0;
    // write() may take only part of the text, so the rest is sent in further rounds. On an error
    // the line is given up silently.
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

// Called from inside a hook and never returns, so SQLite can neither finish nor undo the
// transaction. The line goes out first, since nothing can be printed afterwards. pause() returns
// after a handled signal, hence the loop.
[[noreturn]] void stopHere() {
    writeLine(kPausedLine);
    for (;;)
        ::pause();
}

// SQLite calls this for each row inserted, updated or deleted in an ordinary rowid table. With
// "change:t:3" the first two changes to t pass and the third stops the process. An empty table
// name matches nothing, which is how "none" works.
void onUpdate(void *, int, const char *, const char *table, sqlite3_int64) {
    if (g_pause.table != table)
        return;
    g_touched = true;
    // The mode is tested first, so the counter stands still when waiting for a commit.
    if (!g_pause.atCommit && ++g_changes == g_pause.nth)
        stopHere();
}

int onCommit(void *) {
    // Reads and clears the flag in one step. Commits that did not touch the watched table pass
    // through.
    if (g_pause.atCommit && g_touched.exchange(false))
        stopHere();
    // Zero lets the commit go on; any other value would make SQLite roll it back.
    return 0;
}

// Without this, a rolled-back change would make the next commit stop, even one that never touched
// the table.
void onRollback(void *) { g_touched = false; }

// Has the signature of an SQLite extension entry point, because SQLite itself calls it for each
// new connection. Hooks belong to a single connection, so each one needs its own set. Any result
// but SQLITE_OK would make the opening fail.
int installHooks(sqlite3 *db, char **, const sqlite3_api_routines *) {
    sqlite3_update_hook(db, &onUpdate, nullptr);
    sqlite3_commit_hook(db, &onCommit, nullptr);
    sqlite3_rollback_hook(db, &onRollback, nullptr);
    return SQLITE_OK;
}

// "none", "change:<table>:<n>" or "commit:<table>".
bool readPause(const QString &text, PausePoint &pause) {
    // A rejected text can leave the pause half filled, so the caller uses it only when the result
    // is true.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (text == QLatin1String("none"))
        return true;
    if (parts.size() == 3 && parts[0] == QLatin1String("change")) {
        bool ok = false;
        pause.table = parts[1].toUtf8();
        // A text that is not a number fails through ok; zero and negative counts are refused
        // because counting starts at 1.
        pause.nth = parts[2].toLong(&ok);
        return ok && pause.nth > 0 && !pause.table.isEmpty();
    }
    if (parts.size() == 2 && parts[0] == QLatin1String("commit")) {
        pause.table = parts[1].toUtf8();
        pause.atCommit = true;
        return !pause.table.isEmpty();
    }
    return false;
}

// ---- what the fake panel serves

QString itemId(qint64 streamId) { return QString::fromLatin1(kSourceId) + QLatin1Char('|') + QString::number(streamId); }

// The stream ids of a generation: each one drops the first few of the one
// before and adds more at the end.
qint64 firstStreamId(int base, int generation) { return base + qint64(kDroppedPerGeneration) * (generation - 1); }

QJsonArray liveList(int generation) {
    QJsonArray list;
    const qint64 first = firstStreamId(100000, generation);
    for (int i = 0; i < catalogueSize(generation).live; ++i) {
        // Logo, guide channel and category follow from the id alone, so a stream kept by the next
        // generation differs only in its number and name. Stream 100045 lands in category "5". The
        // guide channel is id % kGuideChannels, which is always one of the names that guideXml()
        // writes.
        const qint64 id = first + i;
        list.append(QJsonObject{{"num", i + 1},
                                {"name", QStringLiteral("UK: Channel %1 HD (g%2)").arg(id).arg(generation)},
                                {"stream_type", "live"},
                                {"stream_id", id},
                                {"stream_icon", QStringLiteral("http://logos.example.net/picons/%1.png").arg(id)},
                                {"epg_channel_id", QStringLiteral("ch%1.example").arg(id % kGuideChannels)},
                                {"added", "1600000000"},
                                {"category_id", QString::number(id % 40)}});
    }
    return list;
}

QJsonArray vodList(int generation) {
    QJsonArray list;
    const qint64 first = firstStreamId(500000, generation);
    for (int i = 0; i < catalogueSize(generation).movies; ++i) {
        // Movie 500001 is added at "1600500001", sits in category "1021" and, being divisible by
        // 3, is an "mp4".
        const qint64 id = first + i;
        list.append(QJsonObject{{"num", i + 1},
                                {"name", QStringLiteral("Movie title number %1 (2019) g%2").arg(id).arg(generation)},
                                {"stream_type", "movie"},
                                {"stream_id", id},
                                {"stream_icon", QStringLiteral("https://image.example.org/w600/%1.jpg").arg(id)},
                                {"rating", "7.2"},
                                {"added", QString::number(1600000000 + id)},
                                {"category_id", QString::number(1000 + id % 60)},
                                {"container_extension", id % 3 ? "mkv" : "mp4"}});
    }
    return list;
}

QJsonArray seriesList(int generation) {
    QJsonArray list;
    const qint64 first = firstStreamId(900000, generation);
    for (int i = 0; i < catalogueSize(generation).series; ++i) {
        // Category ids start at 2000 here and at 1000 for movies, so the three lists do not share
        // any. Series 900007 lands in "2007".
        const qint64 id = first + i;
        list.append(QJsonObject{{"num", i + 1},
                                {"name", QStringLiteral("Series %1 g%2").arg(id).arg(generation)},
                                {"series_id", id},
                                {"cover", QStringLiteral("https://image.example.org/cover/%1.jpg").arg(id)},
                                {"plot", QStringLiteral("The story of series %1.").arg(id)},
                                {"year", "2021"},
                                {"rating", "8.0"},
                                {"added", "1600000000"},
                                {"category_id", QString::number(2000 + id % 20)}});
    }
    return list;
}

// Builds the same text for the same generation each time, since the start is fixed and no clock is
// read. Titles carry the generation, so stored rows show which guide they came from.
QByteArray guideXml(int generation) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    const qint64 start = 1'714'521'600; // 2024-05-01 00:00 UTC
    for (int c = 0; c < kGuideChannels; ++c) {
        const QByteArray channel = "ch" + QByteArray::number(c) + ".example";
        qint64 t = start;
        for (int p = 0; p < guideProgrammesPerChannel(generation); ++p) {
            // Lengths rotate through 30, 45 and 60 minutes. On channel 1 the first programme runs
            // from 00:00 to 00:45 and the second, an hour long, to 01:45.
            const qint64 stop = t + 1800 + 900 * ((c + p) % 3);
            const QByteArray from = QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString("yyyyMMddHHmmss").toLatin1();
            const QByteArray to = QDateTime::fromSecsSinceEpoch(stop, Qt::UTC).toString("yyyyMMddHHmmss").toLatin1();
            xml += "<programme start=\"" + from + " +0000\" stop=\"" + to + " +0000\" channel=\"" + channel +
                   "\"><title>Programme " + QByteArray::number(p) + " of g" + QByteArray::number(generation) +
                   "</title><desc>What happens in part " + QByteArray::number(p) +
                   " on this channel.</desc><category>News</category></programme>\n";
            // The next programme starts where this one stops, so a channel has no gaps or
            // overlaps.
            t = stop;
        }
    }
    return xml + "</tv>\n";
}

// ---- the tasks

struct Scratch {
    MemorySecretStore *secrets = nullptr;
};

// The source id is the same in each run, so a later process refreshes the source that an earlier
// one stored.
IptvSourcePtr panelSource(const test::FakeXtreamPanel &panel) {
    return std::make_shared<XtreamSource>(panel.source(QString::fromLatin1(kSourceId)));
}

// The exception ends the task; main() prints the text and exits with status 1.
void failUnless(bool condition, const char *what) {
    if (!condition)
        throw std::runtime_error(what);
}

// Generation 1 adds the source, later ones refresh it, so they expect a home folder that an
// earlier generation has filled. The lists are set before either call, because the panel has to
// serve them by then.
void runCatalogue(int generation) {
    test::FakeXtreamPanel panel;
    panel.setList("get_live_streams", liveList(generation));
    panel.setList("get_vod_streams", vodList(generation));
    panel.setList("get_series", seriesList(generation));
    const IptvSourcePtr source = panelSource(panel);
    SourcesNotifier &sources = sourcesProvider();
    if (generation == 1) {
        await(sources.addSource(source));
        // One favourite that the next generation drops, one it keeps, and the
        // history of the one it drops: the refresh's clean-up must go with
        // its rows, all or nothing.
        const qint64 dropped = firstStreamId(500000, 1);
        // Generation 2 starts kDroppedPerGeneration after generation 1, so this movie lies ten ids
        // past its first one.
        const qint64 kept = firstStreamId(500000, 1) + kDroppedPerGeneration + 10;
        await(favoritesProvider().toggle(QString::fromLatin1(kSourceId), itemId(dropped)));
        await(favoritesProvider().toggle(QString::fromLatin1(kSourceId), itemId(kept)));
        await(historyProvider().save({.contentId = itemId(dropped),
                                      .duration = std::chrono::minutes(90),
                                      .position = std::chrono::minutes(12),
                                      .sourceId = QString::fromLatin1(kSourceId)}));
    } else {
        await(sources.refreshSource(source));
    }
    auto counting = database().count<CachedChannel>();
    const qint64 rows = await(std::move(counting));
    // The count must match exactly: rows left over from the earlier generation fail the check just
    // as missing rows do.
    failUnless(rows == catalogueSize(generation).total(), "the catalogue was not stored whole");
}

void runGuide(int generation) {
    test::FakeXtreamPanel panel;
    panel.setGuide(guideXml(generation));
    // A source's guide is stored only while the source is listed.
    const IptvSourcePtr source = panelSource(panel);
    auto listing = sourceRepository().upsertSource(source);
    await(std::move(listing));
    auto fetch = epgService().fetchFor(source);
    // Waiting here also keeps the local panel alive until the fetch has ended.
    await(std::move(fetch));
}

void runHistory() {
    HistoryNotifier &history = historyProvider();
    auto reading = history.getEntry(QString::fromLatin1(kSourceId), QString::fromLatin1(kHistoryContentId));
    const std::optional<HistoryEntry> stored = await(std::move(reading));
    // Continues from the stored position, so numbers go on rising over killed and restarted runs:
    // a stored 42000 ms gives 42, and the first save is 43. Without an entry the first save is 1.
    qint64 n = stored ? wholeMs(stored->position) / 1000 : 0;
    // Bounded: the test kills the loop long before its end.
    for (const qint64 last = n + 5000; n < last;) {
        // All values written in this round follow from n. For 43 they are position 43 s, episode
        // "S01E3", quality "720", font size 23 and bold off, so the stores can be compared with
        // each other afterwards.
        ++n;
        auto saving = history.save({.contentId = QString::fromLatin1(kHistoryContentId),
                                    .duration = std::chrono::milliseconds(kHistoryDurationMs),
                                    .position = std::chrono::seconds(n),
                                    .sourceId = QString::fromLatin1(kSourceId),
                                    .parentId = QString::fromLatin1(kHistoryParentId),
                                    .actualWatch = std::chrono::seconds(1),
                                    .seekForwardCount = 1,
                                    .seekForwardJump = std::chrono::seconds(10),
                                    .episodeLabel = QStringLiteral("S01E%1").arg(n % 10),
                                    .categoryName = QStringLiteral("Drama")});
        await(std::move(saving));
        auto quality = userPreferences().setString(UserPreferences::kPlaybackQuality,
                                                   n % 2 ? QStringLiteral("720") : QStringLiteral("1080"));
        await(std::move(quality));
        auto section = appPrefsStore().writeSection(QStringLiteral("subtitle"),
                                                    QJsonObject{{"fontSize", 20 + n % 10}, {"bold", n % 2 == 0}});
        await(std::move(section));
        // Printed only after all three writes have been awaited. A kill before this line can leave
        // the history one step ahead of the last number printed.
        writeLine(kSavedLine + std::to_string(n));
    }
}

} // namespace

int main(int argc, char **argv) {
    // Has to be set before the application object is built, which is when Qt picks its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Taken from the application and not from argv, so options that Qt handles itself are already
    // gone.
    const QStringList args = app.arguments();
    PausePoint pause;
    bool generationOk = false;
    const int generation = args.size() >= 4 ? args[3].toInt(&generationOk) : 0;
    // The size is tested first, so that no missing argument is read. A generation is required for
    // the history task too, although that task does not use it. Wrong usage exits with 2, a failed
    // task with 1.
    if (args.size() < 4 || args.size() > 5 || !generationOk || generation < 1 ||
        !readPause(args.size() == 5 ? args[4] : QStringLiteral("none"), pause)) {
        std::fprintf(stderr, "usage: store_writer <home> catalogue|guide|history <generation> [<pause>]\n");
        return 2;
    }
    g_pause = pause;
    // Applies to connections opened from now on, so it must come before any task touches the
    // database. The cast is what SQLite's declaration asks for; the function is still called with
    // its three arguments.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&installHooks));

    const QString home = args[1];
    const QString task = args[2];
    // Configuration, folders and secret store are put in place before a task first asks for a
    // provider, so that the task works inside the given home folder.
    AppConfig::setInstance(AppConfig::fromName(AppConfig::kDefaultName));
    AppPaths::setRootsForTesting(QDir(home).filePath("support"), QDir(home).filePath("docs"));
    QDir().mkpath(AppPaths::dataDir());
    AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());

    int status = 0;
    try {
        if (task == QLatin1String("catalogue"))
            runCatalogue(generation);
        else if (task == QLatin1String("guide"))
            runGuide(generation);
        else if (task == QLatin1String("history"))
            runHistory();
        else
            throw std::runtime_error("unknown task");
        // Reached only when the task returned without an exception, so this line on standard
        // output means that it ran to its end.
        writeLine(kDoneLine);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "store_writer: %s\n", error.what());
        status = 1;
    }
    // Runs after success and failure alike, while the application object still exists.
    AppScope::resetForTesting();
    return status;
}
