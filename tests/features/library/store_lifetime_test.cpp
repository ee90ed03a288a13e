// A library store that goes while one of its operations waits (the scope
// ends, a service is replaced) is not touched again: the operation ends with
// an error when its wait is over. Under the sanitizer build a store touched
// after its end is a reported use after free.
#include "core/config/app_paths.h"
#include "core/platform/secret_store.h"
#include "core/prefs/app_prefs_store.h"
#include "core/prefs/user_preferences.h"
#include "features/library/adult_filter_notifier.h"
#include "features/library/favorites_notifier.h"
#include "features/library/history_notifier.h"
#include "features/library/tmdb_api_key_notifier.h"
#include "features/library/user_ratings_notifier.h"
#include "features/library/watchlists_notifier.h"

#include "support/library_fixture.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

using namespace morvet;
using morvet::test::await;

namespace {

using namespace std::chrono_literals;

using StoreLifetime = morvet::test::LibraryTest;

// One operation to interrupt. The store is passed as a QObject so that stores of different types
// fit into one table.
struct Case {
    const char *name;
    // Makes the store (its services come from the scope, which stays).
    std::function<QObject *(AppDatabase &, const Clock &)> make;
    // Starts the operation; it runs up to its first wait.
    std::function<QCoro::Task<>(QObject *)> start;
};

// Lets a row name its store's real type. The cast is not checked: Store must be the type that the
// same row's make function creates. The operation is copied into the returned function, so it does
// not depend on the lambda written in the table.
template <class Store, class F>
std::function<QCoro::Task<>(QObject *)> on(F operation) {
    return [operation](QObject *store) { return operation(*static_cast<Store *>(store)); };
}

// Fits operations that return a value into the table's Task<>. The task is taken by value and so
// lives in this coroutine's frame while it waits; an exception passes through co_await to whoever
// awaits the outer task.
QCoro::Task<> discard(QCoro::Task<QString> task) { co_await std::move(task); }
QCoro::Task<> discard(QCoro::Task<bool> task) { co_await std::move(task); }

HistorySaveArgs historySave() {
    HistorySaveArgs args;
    args.contentId = QStringLiteral("s|1");
    args.sourceId = QStringLiteral("s");
    args.position = 5s;
    args.duration = 60s;
    return args;
}

// These functions hand out a bare pointer that the test deletes itself. The database and the clock
// belong to the fixture and outlive the store.
QObject *favourites(AppDatabase &db, const Clock &clock) { return new FavoritesNotifier(db, clock); }
QObject *history(AppDatabase &db, const Clock &clock) { return new HistoryNotifier(db, clock); }
QObject *ratings(AppDatabase &db, const Clock &clock) { return new UserRatingsNotifier(db, clock); }
QObject *watchlists(AppDatabase &db, const Clock &clock) { return new WatchlistsNotifier(db, clock); }
// Settings of their own, not read yet, so that even an operation with nothing
// to write (a PIN check) waits (for the file) before it ends.
QObject *adultFilter(AppDatabase &, const Clock &) {
    auto *prefs = new AppPrefsStore(AppPaths::sectionedSettingsFile());
    auto *store = new AdultFilterNotifier(*prefs);
    // The notifier needs the settings in its constructor, so they are made first and handed over
    // afterwards. As a child they are deleted with the store, but only in the QObject destructor,
    // after the notifier's own has run, so its reference holds to the end.
    prefs->setParent(store);
    return store;
}
// The same for the TMDB key.
QObject *tmdbKey(AppDatabase &, const Clock &) {
    auto *prefs = new UserPreferences(AppPaths::userSettingsFile(), secretStore());
    auto *store = new TmdbApiKeyNotifier(*prefs);
    // Here too the settings go with the store; the secret store they use comes from the scope and
    // stays.
    prefs->setParent(store);
    return store;
}

// Content, source and list, in that order. No such list is made beforehand: the operation only has
// to get as far as its first wait.
const WatchlistItemArgs kEntry{QStringLiteral("s|1"), QStringLiteral("s"), QStringLiteral("list")};

TEST_F(StoreLifetime, AnOperationWhoseStoreWentDuringItsWriteEndsWithoutTouchingIt) {
    const Case cases[] = {
        {"favourite toggle", favourites,
         on<FavoritesNotifier>([](FavoritesNotifier &s) { return s.toggle(QStringLiteral("s"), QStringLiteral("s|1")); })},
        {"history save", history, on<HistoryNotifier>([](HistoryNotifier &s) { return s.save(historySave()); })},
        {"history removal", history,
         on<HistoryNotifier>([](HistoryNotifier &s) { return s.remove(QStringLiteral("s|1"), QStringLiteral("s")); })},
        {"history removal of a series", history, on<HistoryNotifier>([](HistoryNotifier &s) {
             return s.removeForContent(QStringLiteral("s|1"), QStringLiteral("s"));
         })},
        {"history clearing", history, on<HistoryNotifier>([](HistoryNotifier &s) { return s.clearAll(); })},
        {"rating", ratings, on<UserRatingsNotifier>([](UserRatingsNotifier &s) {
             // In the order comment, content, source, score.
             return s.rate(RateArgs{QString(), QStringLiteral("s|1"), QStringLiteral("s"), 7});
         })},
        {"rating removal", ratings, on<UserRatingsNotifier>([](UserRatingsNotifier &s) {
             return s.remove(QStringLiteral("s|1"), QStringLiteral("s"));
         })},
        {"watchlist creation", watchlists, on<WatchlistsNotifier>([](WatchlistsNotifier &s) {
             return discard(s.create(WatchlistCreateArgs{QString(), QStringLiteral("Weekend")}));
         })},
        {"watchlist renaming", watchlists, on<WatchlistsNotifier>([](WatchlistsNotifier &s) {
             return s.updateList(WatchlistUpdateArgs{QString(), QStringLiteral("list"), QStringLiteral("Later")});
         })},
        {"watchlist removal", watchlists,
         on<WatchlistsNotifier>([](WatchlistsNotifier &s) { return s.deleteList(QStringLiteral("list")); })},
        {"watchlist entry added", watchlists, on<WatchlistsNotifier>([](WatchlistsNotifier &s) { return s.addItem(kEntry); })},
        {"watchlist entry removed", watchlists,
         on<WatchlistsNotifier>([](WatchlistsNotifier &s) { return s.removeItem(kEntry); })},
        {"adult titles shown", adultFilter,
         on<AdultFilterNotifier>([](AdultFilterNotifier &s) { return s.setShowAdult(true); })},
        {"PIN set", adultFilter, on<AdultFilterNotifier>([](AdultFilterNotifier &s) { return s.setPin(QStringLiteral("1234")); })},
        {"PIN cleared", adultFilter, on<AdultFilterNotifier>([](AdultFilterNotifier &s) { return s.clearPin(); })},
        {"PIN checked", adultFilter, on<AdultFilterNotifier>([](AdultFilterNotifier &s) {
             // No PIN is set here. The check still has to wait for the settings file, and that is
             // the wait during which the store goes.
             return discard(s.verifyPin(QStringLiteral("1234")));
         })},
        {"TMDB key set", tmdbKey, on<TmdbApiKeyNotifier>([](TmdbApiKeyNotifier &s) { return s.setKey(QStringLiteral("k")); })},
        {"TMDB key cleared", tmdbKey, on<TmdbApiKeyNotifier>([](TmdbApiKeyNotifier &s) { return s.clear(); })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a store of its own, since the previous one has been deleted.
        QObject *store = c.make(db(), clock());
        QPointer<QObject> watched(store);
        // The order matters: a QCoro task starts at once and runs to its first wait, so the
        // operation is already under way, inside a member function of the store, when the next
        // line deletes that store.
        QCoro::Task<> operation = c.start(store);
        delete store;
        try {
            // Awaiting the task throws the operation's error here. A normal end is a failure,
            // because it would mean that the operation carried on without its store. An exception
            // of another type leaves the loop and fails the test.
            await(std::move(operation));
            ADD_FAILURE() << "the operation ended as if its store were still there";
        } catch (const AppError &e) {
            // An AppError alone is not enough: a write that failed for some other reason would
            // also throw one, so the text has to say that the store was closed.
            EXPECT_TRUE(e.message().contains(QLatin1String("closed"))) << e.message().toStdString();
        }
        // QPointer turns null when its object is destroyed, so this confirms that the store really
        // went.
        EXPECT_FALSE(watched);
        // Runs the events still queued by this row while its name is in the trace, so that they do
        // not surface in the next one.
        test::drainEvents();
    }
}

} // namespace
