#pragma once

// Saving a gallery image: where it goes ("<documents>/<slug>/Photos/<title>/
// <title>_<position>.<extension>") and the download itself.

#include "core/utils/file_names.h"

#include <QString>

#include <QCoroTask>

namespace morvet {

// The title as a file and folder name: the direction controls dropped
// (isBidiControl), trimmed; each of \ / : * ? " < > | and every other
// control character replaced by "_", each run of two or more dots by "_"; white space runs
// made one space; dots removed at both ends; "image" when nothing is left.
// Cut to at most kMaxBaseNameBytes of UTF-8 (whole characters), so the file
// name stays within what file systems take.
QString photoBaseName(const QString &title);

// The extension of the address's last path segment, in lower case, when it
// is one of jpg, jpeg, png, webp, gif, bmp and avif; "jpg" otherwise.
QString photoExtension(const QString &address);

// "<documents>/<slug>/Photos", joined with the title's base name when the
// title is not blank.
QString photoFolder(const QString &documents, const QString &slug, const QString &title);

// "<base name>_<position + 1>.<extension>"
QString photoFileName(const QString &title, int position, const QString &address);

// Whether target lies inside folder, or its parent is the folder once both
// are resolved.
bool photoTargetInside(const QString &target, const QString &folder);

// Downloads address (http or https) with a client of its own and writes the
// body to target through a temporary file renamed into place. A status
// outside 2xx, a time-out, a connection closed before the whole body came,
// an empty body or a web page, or a write that fails throws AppError and
// leaves no file behind (a file already at target stays as it was).
QCoro::Task<> downloadPhoto(QString address, QString target, int timeoutMs = 30'000);

// The largest body downloadPhoto accepts.
inline constexpr qint64 kMaxPhotoBytes = 100ll * 1024 * 1024;

} // namespace morvet
