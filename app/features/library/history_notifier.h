#pragma once

#include "features/library/history_entry.h"
#include "features/library/library_store.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

namespace morvet {

class AppDatabase;
class Clock;

// One save of the player. The counters and jumps are increments since the
// caller's previous save of the same entry; the store adds them up.
struct HistorySaveArgs {
    QString contentId;
    HistoryEntry::Duration duration{0};
    HistoryEntry::Duration position{0};
    QString sourceId;
    std::optional<QString> parentId; // absent: the stored parent is cleared
    std::optional<HistoryEntry::Duration> actualWatch;
    std::optional<qint64> seekForwardCount;
    std::optional<qint64> seekBackwardCount;
    std::optional<HistoryEntry::Duration> seekForwardJump;
    std::optional<HistoryEntry::Duration> seekBackwardJump;
    std::optional<QString> episodeLabel; // absent: the stored label stays
    std::optional<QString> categoryName; // absent: the stored name stays
};

// The watch history (table watch_history): the list of entries, newest first.
// Every operation writes the table first and then sets the list from the one
// in memory; a failed statement fails the operation and leaves the list as it
// was. Nothing is caught or logged here.
class HistoryNotifier : public LibraryStore<QList<HistoryEntry>> {
    Q_OBJECT
public:
    HistoryNotifier(AppDatabase &db, const Clock &clock, QObject *parent = nullptr);

    // The stored entry of the pair (source identifier first), read from the
    // table; the list is not touched.
    QCoro::Task<std::optional<HistoryEntry>> getEntry(QString sourceId, QString contentId);

    // Writes the entry's row, adding the increments to the stored sums, and
    // puts the new entry first. Reading the stored sums and writing the new
    // ones is one transaction, so saves of one entry that overlap (the timer
    // and an episode change) each add their part.
    QCoro::Task<> save(HistorySaveArgs args);

    QCoro::Task<> remove(QString contentId, QString sourceId);
    // The entry and every entry whose parent it is (a series and its
    // episodes), of that source only.
    QCoro::Task<> removeForContent(QString contentId, QString sourceId);
    QCoro::Task<> clearAll();


private:
    QCoro::Task<QList<HistoryEntry>> build();

    AppDatabase &m_db;
    const Clock &m_clock;
};

// The process-wide history store. Rebuilt when the demo mode changes and when
// the source store invalidates it after a source is refreshed or removed.
HistoryNotifier &historyProvider();

} // namespace morvet
