#pragma once

// The catalogue in memory: one immutable snapshot of every cached item of
// every source (all kinds), in the order a fresh read of cached_channels by
// position gives, with stream templates completed as
// SourceRepository::cachedItems completes them. It is read from the table
// once, then replaced after each load and each removal from what that
// operation just wrote, without reading the table back.
//
// The order: rows of several sources interleave by position, and rows with
// equal positions come as SQLite's sort gives them, in the order they were
// written (the table's row ids), so the source loaded last comes last among
// equals. The first read scans the table in that written order and sorts it
// by position itself (stably; a table of one source is in order already).
// The snapshot keeps that order when it takes a new load: the source's old
// items leave, its new ones are merged in by position, after the others at
// equal positions.
//
// The repository hands each change in right after its transaction commits,
// so changes arrive in commit order, which is the order their rows reached
// the table (of two overlapping loads of one source, the one that commits
// last wins here too); a failed load hands in nothing. A load's items are
// made ready (templates completed, the adult test) on workers while the load
// is being written; merging runs off the UI thread too, each change after
// the ones before it.

#include "core/db/tables.h"
#include "features/sources/media_item.h"

#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace morvet {

class AppDatabase;
class Completion;

// The account that completes a source's stored stream templates.
struct StreamAccount {
    QString username;
    QString password;
    bool logoTemplates = false; // a playlist's logos may be templates too
    bool operator==(const StreamAccount &) const = default;
};
// By source id.
using StreamAccounts = QHash<QString, StreamAccount>;

// A stored row holds a template (its stream or logo address spells the
// password as a placeholder).
bool holdsTemplate(const CachedChannel &row);
// The item of a stored row, its templates completed with its source's
// account (a row of a source without one stays as stored).
MediaItem itemFromRow(const CachedChannel &row, const StreamAccounts &accounts);

// One state of the catalogue. Never changed once published.
struct CatalogueSnapshot {
    MediaItemList items;           // every kind, position order
    std::vector<qint64> positions; // of each item
    std::vector<quint8> adult;     // isAdult(item) of each item, 0 or 1
};
using CatalogueSnapshotPtr = std::shared_ptr<const CatalogueSnapshot>;

class Catalogue {
public:
    // The accounts of the stored sources (SourceRepository: listSources and
    // the key store).
    using AccountsReader = std::function<QCoro::Task<StreamAccounts>()>;

    // A load's items on their way into the snapshot (made ready on workers).
    struct Prepared;
    using PreparedLoad = QFuture<std::shared_ptr<const Prepared>>;

    Catalogue(AppDatabase &db, AccountsReader readAccounts);
    ~Catalogue();
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;

    // Starts the first read of the table unless it has started.
    void start();

    // The snapshot after the first read and every change handed in so far;
    // starts the read when needed. Fails when the table or the accounts
    // cannot be read (a later call tries again).
    QCoro::Task<CatalogueSnapshotPtr> snapshot();

    // Whether a snapshot is kept (read, or being read): only then do loads
    // need to hand their items in.
    bool isActive() const;

    // Starts making a load's items ready, before its transaction: what is
    // written, in list order (position = index). Nothing while inactive.
    PreparedLoad prepare(const QString &sourceId, MediaItemList items);

    // The changes, each at once after its transaction committed (in commit
    // order). For a load: its items and what prepare() gave for them;
    // idsCollapsed when the table holds fewer new rows than items (an id
    // repeated in the list, or one that replaced another source's row).
    void sourceWritten(const QString &sourceId, MediaItemList items, PreparedLoad prepared, bool idsCollapsed);
    void sourceDeleted(const QString &sourceId);
    // The source was saved with this account (none: it has none).
    void accountSaved(const QString &sourceId, std::optional<StreamAccount> account);

    struct Change;
    struct State;

private:
    QCoro::Task<> read();
    QCoro::Task<> drain();
    QCoro::Task<> makeReady(QString sourceId, MediaItemList items,
                            std::shared_ptr<QPromise<std::shared_ptr<const Prepared>>> promise);
    StreamAccounts accounts() const;
    void add(Change change);
    void busy();
    void settleIfIdle();
    bool idle() const;

    AppDatabase &m_db;
    AccountsReader m_readAccounts;
    std::shared_ptr<const State> m_state;     // null before the first read
    std::vector<Change> m_pending;            // handed in, not applied yet
    std::optional<StreamAccounts> m_readAccountsResult;          // as read, once needed
    QHash<QString, std::optional<StreamAccount>> m_savedAccounts; // saved or deleted since
    bool m_reading = false;
    bool m_draining = false;
    bool m_stale = false; // the snapshot must be read again (a read failed)
    QString m_error;      // why the last read failed
    std::shared_ptr<Completion> m_settled;    // finished while nothing is pending
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace morvet
