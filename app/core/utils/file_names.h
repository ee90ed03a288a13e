#pragma once

#include <QChar>
#include <QString>

namespace morvet {

// What names made from titles (downloads, screenshots, saved photos) share.

// Room for " (n)", an extension and ".part" within the 255 bytes a file name
// may take.
inline constexpr int kMaxBaseNameBytes = 200;

// One of \ / : * ? " < > |, which no file name made from a title keeps.
bool isReservedInFileName(QChar c);

// The text cut to at most maxBytes of UTF-8, never inside a character.
QString cutToUtf8(const QString &text, int maxBytes);

} // namespace morvet
