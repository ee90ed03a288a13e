/*
 * Builds a lookup key from a catalogue item and derives the item's id back from the key.
 */
#include "features/tmdb/tmdb_lookup_args.h"

#include "features/library/adult_content.h"
#include "features/sources/media_item.h"
#include "features/tmdb/title_cleaning.h"

namespace morvet {

TmdbLookupArgs TmdbLookupArgs::fromItem(const MediaItem &item) {
    TmdbLookupArgs args;
    args.sourceId = item.sourceId();
    args.streamId = item.streamId();
    args.title = item.name();
    // The item's own year wins; a name without a usable one leaves the year empty.
    args.year = item.year() ? item.year() : extractYear(item.name());
    args.kind = item.kind();
    args.isAdult = morvet::isAdult(item);
    return args;
}

QString TmdbLookupArgs::itemId() const { return MediaItem::makeId(sourceId, streamId, kind); }

} // namespace morvet
