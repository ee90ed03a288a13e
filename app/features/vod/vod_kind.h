#pragma once

#include "core/router/router.h"

#include "features/sources/media_kind.h"

#include <QString>

namespace morvet {

// What the movie and series browser shows: one screen serves both.
enum class VodKind { Movie, Series };

// "VodKind.movie", "VodKind.series".
inline QString vodKindText(VodKind kind) {
    return kind == VodKind::Movie ? QStringLiteral("VodKind.movie") : QStringLiteral("VodKind.series");
}

inline MediaKind mediaKindOf(VodKind kind) { return kind == VodKind::Movie ? MediaKind::Movie : MediaKind::Series; }

// "/movie/<sourceId>/<streamId>" or "/series/<sourceId>/<streamId>", each id
// one encoded segment (an M3U entry's stream id is its address).
inline QString vodDetailLocation(VodKind kind, const QString &sourceId, const QString &streamId) {
    return (kind == VodKind::Movie ? QStringLiteral("/movie/") : QStringLiteral("/series/")) +
           Router::segment(sourceId) + QLatin1Char('/') + Router::segment(streamId);
}

} // namespace morvet
