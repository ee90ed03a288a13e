#pragma once

#include "features/library/history_entry.h"
#include "features/sources/media_item.h"

#include <QList>

namespace morvet {

// One title to go on with: its catalogue item (a movie or a series) and the
// history entry whose progress it shows (for a series, its most recently
// watched episode that is neither barely started nor finished).
struct ContinueEntry {
    MediaItem item;
    HistoryEntry entry;
};

// The continue-watching list from the catalogue (all kinds) and the history
// (newest first): entries with a length, between 2 % and 97 % watched, one
// per title (an episode counts for its series), the title still in the
// catalogue, never an adult title, only movies and series. A title's key is
// used up by its newest entry even when that entry is not listed, so a
// finished newer episode does not hide an older unfinished one, but a newer
// unfinished one shadows every older entry of the series.
QList<ContinueEntry> resolveContinueItems(const MediaItemList &items, const QList<HistoryEntry> &history);

} // namespace morvet
