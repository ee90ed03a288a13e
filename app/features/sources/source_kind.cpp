/*
 * Maps each source kind to its stored type text and back; a spelling changed in one function must
 * change in the other, and texts already stored would no longer match.
 */
#include "features/sources/source_kind.h"

namespace morvet {

QString sourceKindName(SourceKind kind) {
    switch (kind) {
    case SourceKind::Xtream:
        return QStringLiteral("xtream");
    case SourceKind::M3u:
        return QStringLiteral("m3u");
    case SourceKind::Direct:
        return QStringLiteral("direct");
    }
    return QStringLiteral("direct");
}

std::optional<SourceKind> sourceKindFromName(QStringView name) {
    if (name == u"xtream")
        return SourceKind::Xtream;
    if (name == u"m3u")
        return SourceKind::M3u;
    if (name == u"direct")
        return SourceKind::Direct;
    return std::nullopt;
}

} // namespace morvet
