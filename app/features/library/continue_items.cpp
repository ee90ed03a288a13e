/*
 * Joins the watch history to the catalogue by item identifier and gives back, in history order,
 * the titles that can be resumed.
 */
#include "features/library/continue_items.h"

#include "features/library/adult_content.h"

#include <QHash>
#include <QSet>

namespace morvet {

QList<ContinueEntry> resolveContinueItems(const MediaItemList &items, const QList<HistoryEntry> &history) {
    QList<ContinueEntry> result;
    if (history.isEmpty())
        return result;
    QHash<QString, qsizetype> byId;
    byId.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        byId.insert(items.at(i).id(), i);

    QSet<QString> used;
    for (const HistoryEntry &entry : history) {
        if (wholeMs(entry.duration) == 0)
            continue;
        const double progress = entry.progress();
        if (progress < 0.02 || progress > 0.97)
            continue;
        const QString &key = entry.parentId ? *entry.parentId : entry.contentId;
        if (used.contains(key))
            continue;
        // The key is taken only after the length and progress checks. If a series has its newest
        // episode at 0.99 and an older one at 0.40, the newest is skipped without using the key,
        // so the older one is listed.
        used.insert(key);
        const auto found = byId.constFind(key);
        if (found == byId.cend())
            continue;
        const MediaItem &item = items.at(*found);
        if (isAdult(item))
            continue;
        if (item.kind() == MediaKind::Movie || item.kind() == MediaKind::Series)
            result.append({item, entry});
    }
    return result;
}

} // namespace morvet
