#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace morvet {

// What a catalogue entry is. Stored and compared as its name.
enum class MediaKind { Live, Movie, Series };

// "live", "movie" or "series".
QString mediaKindName(MediaKind kind);

// The kind of a stored name (exact letter case); unset for any other text.
std::optional<MediaKind> mediaKindFromName(QStringView name);

} // namespace morvet
