#pragma once

#include "core/router/router.h"
#include "features/sources/media_item.h"
#include "features/sources/media_kind.h"

#include <QString>

namespace morvet {

// "/movie/<sourceId>/<streamId>" or "/series/<sourceId>/<streamId>": the
// detail page of a title, empty for a live channel. Every place that pushes a
// detail page builds its location here, through Router::location, so each id
// is one encoded segment (an M3U entry's stream id is its address) that the
// page gets back as it was.
inline QString detailLocation(MediaKind kind, const QString &sourceId, const QString &streamId) {
    const QMap<QString, QString> params{{QStringLiteral("sourceId"), sourceId}, {QStringLiteral("id"), streamId}};
    switch (kind) {
    case MediaKind::Movie:
        return Router::location(QStringLiteral("movie-detail"), params);
    case MediaKind::Series:
        return Router::location(QStringLiteral("series-detail"), params);
    case MediaKind::Live:
        break;
    }
    return {};
}

inline QString detailLocation(const MediaItem &item) {
    return detailLocation(item.kind(), item.sourceId(), item.streamId());
}

} // namespace morvet
