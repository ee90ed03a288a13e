/*
 * Stores watchlists and their items in the database and keeps the lists in memory in step with it.
 * Each writing operation takes an alive token, awaits its statement, checks the token, and then
 * either edits the lists in memory, emits itemsChanged, or does both. A throwing statement leaves
 * the coroutine before those last steps, so memory never runs ahead of the tables. Arguments are
 * taken by value because they must outlive the caller's expression while the coroutine is
 * suspended.
 */
#include "features/library/watchlists_notifier.h"

#include "core/db/app_database.h"
#include "core/state/clock.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <algorithm>

namespace morvet {

namespace {

// Turns a blank description into no value: "  " gives nullopt, " films " gives "films".
std::optional<QString> trimmedOrNone(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

QString newWatchlistId() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    // Four 32-bit words are 16 bytes, and toHex writes two digits for each, hence 32 digits. The
    // machine's byte order doesn't matter, as the bits are random.
    const QByteArray bytes(reinterpret_cast<const char *>(words), sizeof(words));
    return QString::fromLatin1(bytes.toHex());
}

// The base receives a callback, not a result: m_db and m_clock are initialised after it, so
// build() must not run while the base is being constructed. Both are held by reference and must
// outlive the notifier.
WatchlistsNotifier::WatchlistsNotifier(AppDatabase &db, const Clock &clock, QObject *parent)
    : LibraryStore([this] { return build(); }, parent), m_db(db), m_clock(clock) {}

QCoro::Task<QList<WatchlistInfo>> WatchlistsNotifier::build() {
    // Creation time settles the order of lists that share a position.
    auto query = m_db.select<WatchlistRow>({}, {asc(&WatchlistRow::position), asc(&WatchlistRow::createdAt)});
    const std::vector<WatchlistRow> rows = co_await query;
    QList<WatchlistInfo> lists;
    lists.reserve(qsizetype(rows.size()));
    for (const WatchlistRow &row : rows)
        lists.append(WatchlistInfo{row.id, row.name, row.description, row.position, row.createdAt});
    co_return lists;
}

QCoro::Task<QString> WatchlistsNotifier::create(WatchlistCreateArgs args) {
    const Alive alive = this->alive();
    const QString id = newWatchlistId();
    const QDateTime now = m_clock.nowLocal();
    qint64 position = 0;
    if (const QList<WatchlistInfo> *lists = current(); lists && !lists->isEmpty()) {
        // One above the highest position, not the number of lists, because deletions leave gaps:
        // with positions 0 and 2 left, the count would give 2 again, while this gives 3. With no
        // lists in memory the position is 0.
        position = std::max_element(lists->begin(), lists->end(), [](const auto &a, const auto &b) {
                       return a.position < b.position;
                   })->position + 1;
    }
    const std::optional<QString> description = trimmedOrNone(args.description);
    const QString name = args.name.trimmed();
    auto insertion = m_db.insert(WatchlistsCompanion{
        .id = id,
        .name = name,
        .description = description,
        .position = position,
        .createdAt = now,
        .updatedAt = now,
    });
    co_await insertion;
    ensureAlive(alive);
    applyAfterWrite([&](QList<WatchlistInfo> lists) {
        // Appending keeps the order of build(), since the new position is above those in memory.
        // The values are the trimmed ones just written, so a later read gives the same list.
        lists.append(WatchlistInfo{id, name, description, position, now});
        return lists;
    });
    co_return id;
}

QCoro::Task<> WatchlistsNotifier::updateList(WatchlistUpdateArgs args) {
    const Alive alive = this->alive();
    const QDateTime now = m_clock.nowLocal();
    const std::optional<QString> description = trimmedOrNone(args.description);
    const QString name = args.name.trimmed();
    auto update = m_db.update(WatchlistsCompanion{.name = name, .description = description, .updatedAt = now},
                              eq(&WatchlistRow::id, args.id));
    co_await update;
    ensureAlive(alive);
    // Edits the matching list in place; the position isn't touched, so no new sorting is needed.
    // An id that isn't in memory changes nothing here.
    applyAfterWrite([&](QList<WatchlistInfo> lists) {
        for (WatchlistInfo &list : lists) {
            if (list.id == args.id) {
                list.name = name;
                list.description = description;
            }
        }
        return lists;
    });
}

QCoro::Task<> WatchlistsNotifier::deleteList(QString id) {
    const Alive alive = this->alive();
    // A coroutine lambda keeps its captures in the closure, not in its own frame. Naming it here
    // keeps the closure and the captured id in this frame until the removal has been awaited.
    auto removeBoth = [&](Transaction &tx) -> QCoro::Task<> {
        auto items = tx.deleteWhere(eq(&WatchlistItem::watchlistId, id));
        co_await items;
        auto list = tx.deleteWhere(eq(&WatchlistRow::id, id));
        co_await list;
    };
    auto removal = m_db.transaction(removeBoth);
    co_await removal;
    ensureAlive(alive);
    applyAfterWrite([&](QList<WatchlistInfo> lists) {
        lists.removeIf([&](const WatchlistInfo &list) { return list.id == id; });
        return lists;
    });
    // Sent after the lists are updated, so a receiver that looks at them no longer finds the
    // deleted one.
    Q_EMIT itemsChanged();
}

QCoro::Task<> WatchlistsNotifier::addItem(WatchlistItemArgs args) {
    const Alive alive = this->alive();
    // For an item already there the new addedAt replaces the old one, which is what moves it to
    // the top in readItems().
    auto insertion = m_db.insertOrUpdate(WatchlistItemsCompanion{
        .watchlistId = args.watchlistId,
        .contentId = args.contentId,
        .sourceId = args.sourceId,
        .addedAt = m_clock.nowLocal(),
    });
    co_await insertion;
    ensureAlive(alive);
    Q_EMIT itemsChanged();
}

QCoro::Task<> WatchlistsNotifier::removeItem(WatchlistItemArgs args) {
    const Alive alive = this->alive();
    // All three columns must match, so the same content from another source stays in the list.
    auto removal = m_db.deleteWhere(eq(&WatchlistItem::watchlistId, args.watchlistId) &&
                                    eq(&WatchlistItem::contentId, args.contentId) &&
                                    eq(&WatchlistItem::sourceId, args.sourceId));
    co_await removal;
    ensureAlive(alive);
    Q_EMIT itemsChanged();
}

QCoro::Task<QSet<QString>> WatchlistsNotifier::readContaining(AppDatabase &db, QString contentId) {
    auto query = db.select(eq(&WatchlistItem::contentId, contentId));
    const std::vector<WatchlistItem> rows = co_await query;
    // A set, so a list that holds the content from two sources is named once.
    QSet<QString> ids;
    for (const WatchlistItem &row : rows)
        ids.insert(row.watchlistId);
    co_return ids;
}

// Works on the database passed in and touches no member, so it needs no alive token. The source is
// dropped from the entries.
QCoro::Task<QList<WatchlistEntry>> WatchlistsNotifier::readItems(AppDatabase &db, QString watchlistId) {
    auto query = db.select(eq(&WatchlistItem::watchlistId, watchlistId), {desc(&WatchlistItem::addedAt)});
    const std::vector<WatchlistItem> rows = co_await query;
    QList<WatchlistEntry> entries;
    entries.reserve(qsizetype(rows.size()));
    for (const WatchlistItem &row : rows)
        entries.append(WatchlistEntry{row.contentId});
    co_return entries;
}

} // namespace morvet
