#pragma once

#include "features/sources/media_kind.h"
#include "shared/detail_location.h"

#include <QString>

namespace morvet {

// What the movie and series browser shows: one screen serves both.
enum class VodKind { Movie, Series };

// "VodKind.movie", "VodKind.series".
inline QString vodKindText(VodKind kind) {
    return kind == VodKind::Movie ? QStringLiteral("VodKind.movie") : QStringLiteral("VodKind.series");
}

inline MediaKind mediaKindOf(VodKind kind) { return kind == VodKind::Movie ? MediaKind::Movie : MediaKind::Series; }

// The detail page of a movie or series of this browser's kind.
inline QString vodDetailLocation(VodKind kind, const QString &sourceId, const QString &streamId) {
    return detailLocation(mediaKindOf(kind), sourceId, streamId);
}

} // namespace morvet
