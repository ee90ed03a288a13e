/*
 * Maps each kind to its stored text and back; both functions must use the same spellings, or a
 * name written by one is not recognised by the other.
 */
#include "features/sources/media_kind.h"

namespace morvet {

QString mediaKindName(MediaKind kind) {
    switch (kind) {
    case MediaKind::Live:
        return QStringLiteral("live");
    case MediaKind::Movie:
        return QStringLiteral("movie");
    case MediaKind::Series:
        return QStringLiteral("series");
    }
    return QStringLiteral("live");
}

std::optional<MediaKind> mediaKindFromName(QStringView name) {
    if (name == u"live")
        return MediaKind::Live;
    if (name == u"movie")
        return MediaKind::Movie;
    if (name == u"series")
        return MediaKind::Series;
    return std::nullopt;
}

} // namespace morvet
