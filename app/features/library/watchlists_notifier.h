#pragma once

#include "features/library/library_store.h"
#include "features/library/watchlist_info.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <QCoroTask>

#include <memory>

namespace morvet {

class AppDatabase;
class Clock;

struct WatchlistCreateArgs {
    QString description; // may be empty
    QString name;
};

struct WatchlistUpdateArgs {
    QString description; // may be empty
    QString id;
    QString name;
};

struct WatchlistItemArgs {
    QString contentId;
    QString sourceId;
    QString watchlistId;
};

// The watchlists (tables watchlists and watchlist_items): the lists ordered by
// position, then creation time. Operations write the tables first and then
// set the lists from the ones in memory; a failed statement fails the
// operation and leaves the lists as they were. Nothing is caught or logged
// here.
class WatchlistsNotifier : public LibraryStore<QList<WatchlistInfo>> {
    Q_OBJECT
public:
    WatchlistsNotifier(AppDatabase &db, const Clock &clock, QObject *parent = nullptr);

    // Appends a new list after the last position; gives its identifier.
    QCoro::Task<QString> create(WatchlistCreateArgs args);
    // Renames and redescribes a list; its position and creation time stay.
    QCoro::Task<> updateList(WatchlistUpdateArgs args);
    // Deletes a list with its items, in one transaction. The positions of the
    // other lists stay as they are.
    QCoro::Task<> deleteList(QString id);
    // Puts an item into a list; an item already there moves to the top.
    QCoro::Task<> addItem(WatchlistItemArgs args);
    QCoro::Task<> removeItem(WatchlistItemArgs args);

    // The item reads (watchlistsContainingProvider, watchlistItemsProvider).
    static QCoro::Task<QSet<QString>> readContaining(AppDatabase &db, QString contentId);
    static QCoro::Task<QList<WatchlistEntry>> readItems(AppDatabase &db, QString watchlistId);

Q_SIGNALS:
    // The items of some lists have changed (deleteList, addItem, removeItem).
    void itemsChanged();

private:
    QCoro::Task<QList<WatchlistInfo>> build();

    AppDatabase &m_db;
    const Clock &m_clock;
};

// 32 lower-case hexadecimal digits: 16 bytes from the system's secure random
// source.
QString newWatchlistId();

WatchlistsNotifier &watchlistsProvider();

// The identifiers of the lists holding a content (of any source), kept per
// content identifier while someone holds it and read again after a change of the items.
std::shared_ptr<AsyncProvider<QSet<QString>>> watchlistsContainingProvider(const QString &contentId);

// A list's items, most recently added first, kept per list while someone
// holds it and read again after a change of the items.
std::shared_ptr<AsyncProvider<QList<WatchlistEntry>>> watchlistItemsProvider(const WatchlistItemsArgs &args);

// Marks both item reads for every argument for reading again (the items
// changed outside this store: a source was removed with its entries).
void invalidateWatchlistItems();

} // namespace morvet
