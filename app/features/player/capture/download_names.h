#pragma once

// How a downloaded video and a player screenshot are named: the extension
// taken from the stream address, the title made safe as a file name, and the
// first free name in the target folder.

#include "core/utils/file_names.h"

#include <QString>

namespace morvet {

// The extension of the address's last path segment: the part after its last
// ".", in lower case, when that is 1 to 4 letters or digits; "mp4" otherwise
// (no dot, a dot at the end, a longer or odd extension, an address that does
// not parse).
QString extensionFromUrl(const QString &url);

// The title as a file name: the direction controls go (isBidiControl), each
// of \ / : * ? " < > | and every other control character becomes "_", every
// run of white space one space; trimmed, dots
// at the start removed; cut to kMaxBaseNameBytes of UTF-8 on a character
// boundary. The slug when nothing is left.
QString sanitize(const QString &title, const QString &slug);

// Whether path names an entry directly inside folder, both resolved on
// their canonical paths (path itself need not exist yet).
bool isDirectlyInside(const QString &path, const QString &folder);

// folder/base.extension, or base (1).extension, base (2).extension, ... :
// the first name for which neither the file nor "<name>.part" exists.
QString firstFreeName(const QString &folder, const QString &base, const QString &extension);

} // namespace morvet
