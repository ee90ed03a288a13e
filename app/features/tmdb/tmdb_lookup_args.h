#pragma once

#include "features/sources/media_kind.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace morvet {

class MediaItem;

// The key of tmdbDetailProvider. Two keys are equal when source, stream,
// kind and the adult flag are: the title and the year only feed the search,
// so two screens that pass slightly different names for one item share one
// lookup.
struct TmdbLookupArgs {
    QString sourceId;
    QString streamId;
    QString title;
    std::optional<int> year;
    MediaKind kind = MediaKind::Movie;
    bool isAdult = false;

    // The key of a catalogue item: its name, its year (else a year found in
    // the name), its kind and whether it is an adult title. Screens build
    // their keys only this way.
    static TmdbLookupArgs fromItem(const MediaItem &item);

    // "<source id>|<stream id>"
    QString itemId() const;

    friend bool operator==(const TmdbLookupArgs &a, const TmdbLookupArgs &b) {
        return a.sourceId == b.sourceId && a.streamId == b.streamId && a.kind == b.kind && a.isAdult == b.isAdult;
    }
    friend size_t qHash(const TmdbLookupArgs &args, size_t seed = 0) {
        return qHashMulti(seed, args.sourceId, args.streamId, int(args.kind), args.isAdult);
    }
};

} // namespace morvet
