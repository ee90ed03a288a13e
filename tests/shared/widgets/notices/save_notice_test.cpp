// A save that fails says why in the user's words: the reason read from the
// failure (SQLite's codes, a store's own SaveError, the library folder), its
// texts, every library store with a read-only library (the store fails, its
// state stays as stored, the reason is plain), and the window's notice for
// the saves nobody waits for.
#include "shared/widgets/notices/save_notice.h"
#include "shared/widgets/notices/window_notice.h"

#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/db/save_failure.h"
#include "core/db/sqlite_connection.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"
#include "features/library/library_providers.h"
#include "features/live_tv/live_inputs.h"
#include "features/player/subtitles/subtitle_settings_providers.h"
#include "features/tmdb/tmdb_providers.h"

#include "support/library_fixture.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <chrono>
#include <functional>

using namespace morvet;
using namespace std::chrono_literals;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// Switches the library's database to read-only and checks what a failed save leaves behind: an
// exception that maps to a reason, a plain text in the user's language, and stored state that has
// not moved. A test writes or loads its data while the database can still be written, flips it
// with readOnlyLibrary, collects the exception through failureOf and compares storedState with an
// earlier copy. Stores, locale and database are app-wide providers, so the steps share one state
// and their order matters. The last test has no exception to catch: runSaving and the window's
// notice take its place.
class SaveFailures : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The texts compared below depend on the language, so it is set explicitly; the tests that
        // expect Turkish switch it again after this.
        await(localeProvider().setLocale(QStringLiteral("en")));
    }
    // With query_only on, SQLite refuses statements that change data with SQLITE_READONLY while
    // reads still work, so storedState can be taken in both modes. The files keep their
    // permissions, so here the reason has to come from the error code and not from the folder.
    void readOnlyLibrary(bool on) {
        await(db().customStatement(on ? QStringLiteral("PRAGMA query_only = ON") : QStringLiteral("PRAGMA query_only = OFF")));
    }
    // The failure of a task that must fail.
    static std::exception_ptr failureOf(QCoro::Task<> task) {
        // A null result means that the task finished without throwing, so callers assert on it
        // before they look at the reason. The exception_ptr keeps the exception object alive after
        // the catch block has ended.
        try {
            await(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
};

// What every library store holds, as one comparable text.
QString storedState() {
    // Reads through the providers and not by SQL, so a change that a store kept in memory after
    // its write failed would show here too. Of a watchlist only the name is taken, such as "list
    // Later"; its entries and the TMDB overrides are not part of the text.
    QStringList parts;
    const FavoriteSet favourites = await(favoritesProvider().future());
    for (const QString &id : favourites.ids())
        parts << "fav " + id;
    for (const HistoryEntry &e : await(historyProvider().future()))
        parts << "history " + e.contentId + " " + QString::number(wholeMs(e.position));
    // A QHash has no fixed iteration order, so the ratings are sorted on their own before they
    // join the rest; otherwise two equal states could give different texts. The other parts keep
    // the order their store gives.
    QStringList rated;
    const QHash<QString, RatingEntry> ratings = await(userRatingsProvider().future());
    for (auto it = ratings.cbegin(); it != ratings.cend(); ++it)
        rated << "rating " + it.key() + " " + QString::number(it->score);
    rated.sort();
    parts << rated;
    for (const WatchlistInfo &list : await(watchlistsProvider().future()))
        parts << "list " + list.name;
    return parts.join(", ");
}

} // namespace

TEST_F(SaveFailures, TheReasonComesFromTheFailureOrTheLibraryFolder) {
    struct Case {
        const char *what;
        std::exception_ptr error;
        SaveFailureReason reason;
    };
    // SQLITE_READONLY_DIRECTORY and SQLITE_IOERR_WRITE are extended codes, with the primary code
    // (8 and 10) in their low byte, so the mapping has to cope with both forms. The I/O error row
    // gives Other only because the test's library folder can be written. A null pointer counts as
    // Other as well.
    const Case cases[] = {
        {"SQLITE_FULL", std::make_exception_ptr(DatabaseError(SQLITE_FULL, "database or disk is full")),
         SaveFailureReason::DiskFull},
        {"SQLITE_READONLY", std::make_exception_ptr(DatabaseError(SQLITE_READONLY, "attempt to write a readonly database")),
         SaveFailureReason::ReadOnly},
        {"SQLITE_READONLY_DIRECTORY", std::make_exception_ptr(DatabaseError(SQLITE_READONLY_DIRECTORY, "readonly")),
         SaveFailureReason::ReadOnly},
        {"a journal that cannot be made", std::make_exception_ptr(DatabaseError(SQLITE_CANTOPEN, "unable to open")),
         SaveFailureReason::ReadOnly},
        {"SQLITE_CONSTRAINT", std::make_exception_ptr(DatabaseError(SQLITE_CONSTRAINT, "constraint failed")),
         SaveFailureReason::Other},
        {"SQLITE_BUSY", std::make_exception_ptr(DatabaseError(SQLITE_BUSY, "database is locked")), SaveFailureReason::Other},
        {"an I/O error in a folder that can be written",
         std::make_exception_ptr(DatabaseError(SQLITE_IOERR_WRITE, "disk I/O error")), SaveFailureReason::Other},
        {"a store that knows: full", std::make_exception_ptr(SaveError(SaveFailureReason::DiskFull, "ENOSPC")),
         SaveFailureReason::DiskFull},
        {"a store that knows: read-only", std::make_exception_ptr(SaveError(SaveFailureReason::ReadOnly, "EROFS")),
         SaveFailureReason::ReadOnly},
        {"another failure", std::make_exception_ptr(AppError("Could not save the settings: x")), SaveFailureReason::Other},
        {"nothing", nullptr, SaveFailureReason::Other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(saveFailureReason(c.error), c.reason) << c.what;

    // A folder that can be written, and one that does not exist yet (its
    // nearest existing parent speaks for it).
    EXPECT_EQ(probeSaveFolder(AppPaths::dataDir()), SaveFailureReason::Other);
    // Neither "not" nor "yet" exists, so the data folder answers. Other means here that the folder
    // shows no cause, not that a save failed.
    EXPECT_EQ(probeSaveFolder(AppPaths::dataDir() + "/not/yet"), SaveFailureReason::Other);
}

TEST_F(SaveFailures, TheReasonInEnglishAndTurkishWithoutTheStoresOwnWords) {
    struct Case {
        SaveFailureReason reason;
        const char *english;
        const char *turkish;
    };
    const Case cases[] = {
        {SaveFailureReason::DiskFull, "Could not save: the disk is full", "Kaydedilemedi: disk dolu"},
        {SaveFailureReason::ReadOnly, "Could not save: the library folder cannot be written",
         "Kaydedilemedi: kitaplık klasörüne yazılamıyor"},
        {SaveFailureReason::Other, "Could not save: the change could not be written", "Kaydedilemedi: değişiklik yazılamadı"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(saveFailureText(c.reason), QString::fromUtf8(c.english));
    // saveFailureText uses the language in force when it is called, so the English loop has to be
    // finished before this switch.
    await(localeProvider().setLocale(QStringLiteral("tr")));
    for (const Case &c : cases)
        EXPECT_EQ(saveFailureText(c.reason), QString::fromUtf8(c.turkish));
    // The overloads that take the exception find the reason themselves. The first gives the whole
    // sentence, the second only the part after the colon, and SQLite's own message appears in
    // neither.
    const auto full = std::make_exception_ptr(DatabaseError(SQLITE_FULL, "database or disk is full"));
    EXPECT_EQ(saveFailureText(full), "Kaydedilemedi: disk dolu");
    EXPECT_EQ(saveFailureReasonText(full), "disk dolu");
}

TEST_F(SaveFailures, EveryLibraryStoreWithAReadOnlyLibraryFailsAndKeepsWhatIsStored) {
    // Each store gets a row while writing still works, so the removals and the rename below have
    // something to act on and a lost row would show.
    await(favoritesProvider().toggle("s", "s|1"));
    await(historyProvider().save({.contentId = "s|1", .duration = 100s, .position = 30s, .sourceId = "s"}));
    await(userRatingsProvider().rate({.comment = {}, .contentId = "s|1", .sourceId = "s", .score = 7}));
    const QString list = await(watchlistsProvider().create({.description = {}, .name = QStringLiteral("Later")}));
    await(watchlistsProvider().addItem({.contentId = "s|1", .sourceId = "s", .watchlistId = list}));
    // Lets the overrides finish their first load before the switch, so only the save itself is
    // left to fail below.
    await(tmdbOverridesProvider().future());
    const QString stored = storedState();
    // The entries are read straight from the database, because storedState lists only the names of
    // the watchlists.
    const QList<WatchlistEntry> items = await(WatchlistsNotifier::readItems(db(), list));
    ASSERT_EQ(items.size(), 1);

    readOnlyLibrary(true);
    struct Case {
        const char *what;
        // A function and not a ready task: a QCoro task starts running as soon as it is made, so a
        // table of tasks would start all the saves at once.
        std::function<QCoro::Task<>()> save;
    };
    const Case cases[] = {
        {"favourite in", [] { return favoritesProvider().toggle("s", "s|2"); }},
        {"favourite out", [] { return favoritesProvider().toggle("s", "s|1"); }},
        {"history point",
         [] { return historyProvider().save({.contentId = "s|1", .duration = 100s, .position = 60s, .sourceId = "s"}); }},
        {"history entry removed", [] { return historyProvider().remove("s|1", "s"); }},
        {"history of a series removed", [] { return historyProvider().removeForContent("s|1", "s"); }},
        {"history cleared", [] { return historyProvider().clearAll(); }},
        {"rating", [] { return userRatingsProvider().rate({.comment = {}, .contentId = "s|2", .sourceId = "s", .score = 9}); }},
        {"rating removed", [] { return userRatingsProvider().remove("s|1", "s"); }},
        {"watchlist made",
         []() -> QCoro::Task<> {
             // create yields the new list's id, but the table wants a task without a result. The
             // wrapper drops the id and lets the exception through.
             QCoro::Task<QString> creating = watchlistsProvider().create({.description = {}, .name = QStringLiteral("New")});
             co_await creating;
         }},
        {"watchlist renamed",
         [list] { return watchlistsProvider().updateList({.description = {}, .id = list, .name = QStringLiteral("Soon")}); }},
        {"watchlist deleted", [list] { return watchlistsProvider().deleteList(list); }},
        {"watchlist entry added",
         [list] { return watchlistsProvider().addItem({.contentId = "s|2", .sourceId = "s", .watchlistId = list}); }},
        {"watchlist entry removed",
         [list] { return watchlistsProvider().removeItem({.contentId = "s|1", .sourceId = "s", .watchlistId = list}); }},
        {"manual TMDB match", [] { return tmdbOverridesProvider().save("s|1", true, "s", 42); }},
    };
    // The state is compared after each case, so a store that drifted is named by its own label. In
    // "favourite out", for example, a star removed from memory and not put back would make "fav
    // s|1" vanish from the text.
    for (const Case &c : cases) {
        const std::exception_ptr failure = failureOf(c.save());
        ASSERT_TRUE(failure) << c.what;
        EXPECT_EQ(saveFailureReason(failure), SaveFailureReason::ReadOnly) << c.what;
        EXPECT_EQ(saveFailureText(failure), "Could not save: the library folder cannot be written") << c.what;
        EXPECT_EQ(storedState(), stored) << c.what;
    }
    // Catches the two entry cases, which storedState cannot show: 2 would mean that the addition
    // went through, 0 that the removal did.
    EXPECT_EQ(await(WatchlistsNotifier::readItems(db(), list)).size(), 1);

    // Writable again, the same saves work.
    readOnlyLibrary(false);
    // The same toggle as the first row of the table. It adds the star only because the failed
    // attempt left none behind; otherwise it would take it away.
    await(favoritesProvider().toggle("s", "s|2"));
    EXPECT_TRUE(favoritesProvider().state().valueOrNull()->contains("s|2"));
}

TEST_F(SaveFailures, ASaveNobodyWaitsForShowsTheWindowsNoticeAndTheStarStaysAsStored) {
    await(localeProvider().setLocale(QStringLiteral("tr")));
    // The state must be loaded first, since the checks below dereference valueOrNull().
    await(favoritesProvider().future());
    test::LogCapture log;
    // One notice serves the whole window, so it is dismissed between the parts; otherwise the next
    // wait would be satisfied by the previous message.
    PageNotice &notice = *windowNotice().notice();
    readOnlyLibrary(true);

    // A star on a detail page or in the player, and one of the live grid.
    runSaving(QStringLiteral("favourite"), favoritesProvider().toggle("s", "s|1"));
    ASSERT_TRUE(waitUntil([&] { return notice.shown(); }));
    EXPECT_TRUE(notice.isError());
    EXPECT_EQ(notice.text(), "Kaydedilemedi: kitaplık klasörüne yazılamıyor");
    // Error 8 is SQLITE_READONLY. The log keeps the label given to runSaving and the code, while
    // the notice shows only the plain sentence.
    EXPECT_TRUE(log.contains("save failed (favourite): SQLite error 8")) << "the database's words in the log";
    EXPECT_FALSE(favoritesProvider().state().valueOrNull()->contains("s|1"));
    notice.dismiss();

    // Returns nothing to await, so the notice is the sign that the save has failed.
    LiveSources::app().toggleFavourite("s", "s|ch");
    ASSERT_TRUE(waitUntil([&] { return notice.shown(); }));
    EXPECT_FALSE(favoritesProvider().state().valueOrNull()->contains("s|ch"));
    notice.dismiss();
    readOnlyLibrary(false);

    // A setting the player's menus change, with a settings file that cannot
    // be replaced: it stays for the run, and the window says it was not
    // saved.
    PersistedSubtitleSettingsNotifier &subtitles = persistedSubtitleSettingsProvider();
    await(subtitles.future());
    QFile::remove(AppPaths::sectionedSettingsFile());
    // A folder with something in it now has the settings file's name, so no file can be moved into
    // its place.
    ASSERT_TRUE(QDir().mkpath(AppPaths::sectionedSettingsFile() + QStringLiteral("/taken")));
    // The await ends normally although the write fails: this setter reports through the notice
    // instead of throwing. The notice is already up when the task ends, so no wait is needed.
    await(subtitles.setFontSize(40));
    EXPECT_TRUE(notice.shown());
    EXPECT_EQ(notice.text(), "Kaydedilemedi: değişiklik yazılamadı");
    // Unlike the star, which falls back to what is stored, the new size stays in memory.
    EXPECT_DOUBLE_EQ(subtitles.peek().valueOrNull()->fontSize, 40);
}
