/*
 * Keeps the watch history list in step with its table. A build reads the rows newest first. After
 * that, a change waits for its database work, checks that the store is still alive and then edits
 * or replaces the list in memory without reading the table again. An entry is matched by content
 * and source together, both in the table and in the list.
 */
#include "features/library/history_notifier.h"

#include "core/db/app_database.h"
#include "core/state/clock.h"

namespace morvet {

namespace {

// Takes the content identifier first, while getEntry takes the source first. Both are plain
// strings, so swapped arguments would still compile.
Filter<WatchHistoryData> entryKey(const QString &contentId, const QString &sourceId) {
    return eq(&WatchHistoryData::contentId, contentId) && eq(&WatchHistoryData::sourceId, sourceId);
}

qint64 msOr0(const std::optional<HistoryEntry::Duration> &d) { return d ? wholeMs(*d) : 0; }

} // namespace

HistoryNotifier::HistoryNotifier(AppDatabase &db, const Clock &clock, QObject *parent)
    : LibraryStore([this] { return build(); }, parent), m_db(db), m_clock(clock) {}

QCoro::Task<QList<HistoryEntry>> HistoryNotifier::build() {
    // The descending order matters beyond display: resolveContinueItems takes the first fitting
    // entry of a title as its newest.
    auto query = m_db.select<WatchHistoryData>({}, {desc(&WatchHistoryData::lastWatchedAt)});
    const std::vector<WatchHistoryData> rows = co_await query;
    QList<HistoryEntry> entries;
    entries.reserve(qsizetype(rows.size()));
    for (const WatchHistoryData &row : rows)
        entries.append(HistoryEntry::fromRow(row));
    co_return entries;
}

QCoro::Task<std::optional<HistoryEntry>> HistoryNotifier::getEntry(QString sourceId, QString contentId) {
    auto query = m_db.selectOne(entryKey(contentId, sourceId));
    const std::optional<WatchHistoryData> row = co_await query;
    if (!row)
        co_return std::nullopt;
    co_return HistoryEntry::fromRow(*row);
}

QCoro::Task<> HistoryNotifier::save(HistorySaveArgs args) {
    const Alive alive = this->alive();
    // Taken now: the block runs on after waits, when the store may be gone.
    const QDateTime now = m_clock.nowLocal();
    // The captures of a coroutine lambda live in the closure object, not in the coroutine's frame,
    // so the lambda is a named local that outlasts the wait below. The reference to args holds for
    // the same reason: args is a parameter kept in the frame of save.
    auto readAndAdd = [&args, now](Transaction &tx) -> QCoro::Task<WatchHistoryData> {
        auto query = tx.selectOne(entryKey(args.contentId, args.sourceId));
        const std::optional<WatchHistoryData> stored = co_await query;
        const WatchHistoryData old = stored.value_or(WatchHistoryData{});
        // Position, duration and parent are replaced, while the counters and times add up: 60000
        // ms stored and an increment of 5 s give an actualWatchMs of 65000. An absent increment
        // adds 0.
        WatchHistoryData row{
            .contentId = args.contentId,
            .sourceId = args.sourceId,
            .parentId = args.parentId,
            .positionMs = wholeMs(args.position),
            .durationMs = wholeMs(args.duration),
            .lastWatchedAt = now,
            .actualWatchMs = old.actualWatchMs + msOr0(args.actualWatch),
            .seekForwardCount = old.seekForwardCount + args.seekForwardCount.value_or(0),
            .seekBackwardCount = old.seekBackwardCount + args.seekBackwardCount.value_or(0),
            .seekForwardMs = old.seekForwardMs + msOr0(args.seekForwardJump),
            .seekBackwardMs = old.seekBackwardMs + msOr0(args.seekBackwardJump),
            .episodeLabel = args.episodeLabel ? args.episodeLabel : old.episodeLabel,
            .categoryName = args.categoryName ? args.categoryName : old.categoryName,
        };
        auto write = tx.insertOrUpdate(toCompanion(row));
        co_await write;
        co_return row;
    };
    auto saving = m_db.transaction(readAndAdd);
    const WatchHistoryData row = co_await saving;
    ensureAlive(alive);

    // The sums come from the row the transaction returned, not from the list, which may not show
    // an overlapping save yet. Position and duration keep their microseconds here, while the table
    // holds whole milliseconds; progress() truncates to milliseconds, so it gives the same result
    // before and after a rebuild.
    HistoryEntry entry{
        .contentId = args.contentId,
        .sourceId = args.sourceId,
        .parentId = args.parentId,
        .position = args.position,
        .duration = args.duration,
        .lastWatchedAt = now,
        .actualWatch = std::chrono::milliseconds(row.actualWatchMs),
        .seekForwardCount = row.seekForwardCount,
        .episodeLabel = row.episodeLabel,
        .categoryName = row.categoryName,
    };
    applyAfterWrite([&](const QList<HistoryEntry> &list) {
        QList<HistoryEntry> next;
        next.reserve(list.size() + 1);
        next.append(entry);
        for (const HistoryEntry &e : list) {
            // The older copy of this entry is left out, so the pair stays unique and its new entry
            // moves to the front.
            if (!(e.contentId == args.contentId && e.sourceId == args.sourceId))
                next.append(e);
        }
        return next;
    });
}

QCoro::Task<> HistoryNotifier::remove(QString contentId, QString sourceId) {
    const Alive alive = this->alive();
    auto removal = m_db.deleteWhere(entryKey(contentId, sourceId));
    co_await removal;
    ensureAlive(alive);
    applyAfterWrite([&](QList<HistoryEntry> list) {
        list.removeIf([&](const HistoryEntry &e) { return e.contentId == contentId && e.sourceId == sourceId; });
        return list;
    });
}

QCoro::Task<> HistoryNotifier::removeForContent(QString contentId, QString sourceId) {
    const Alive alive = this->alive();
    auto removal = m_db.deleteWhere(eq(&WatchHistoryData::sourceId, sourceId) &&
                                    (eq(&WatchHistoryData::contentId, contentId) ||
                                     eq(&WatchHistoryData::parentId, contentId)));
    co_await removal;
    ensureAlive(alive);
    applyAfterWrite([&](QList<HistoryEntry> list) {
        list.removeIf([&](const HistoryEntry &e) {
            // Must select the same entries as the delete statement above, or the list would differ
            // from the table until the next build. An entry without a parent never equals
            // contentId in the second comparison.
            return e.sourceId == sourceId && (e.contentId == contentId || e.parentId == contentId);
        });
        return list;
    });
}

QCoro::Task<> HistoryNotifier::clearAll() {
    const Alive alive = this->alive();
    auto removal = m_db.deleteAll<WatchHistoryData>();
    co_await removal;
    ensureAlive(alive);
    // The result does not depend on the list in memory, so it also replaces
    // a build still running.
    setData({});
}

} // namespace morvet
