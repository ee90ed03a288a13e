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

// A character that sets the direction of the text around it (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069). A name made from a
// title drops them: a right-to-left override in "Film\u202Egnp.exe" shows a
// false extension.
bool isBidiControl(QChar c);

// The text without its direction controls.
QString withoutBidiControls(const QString &text);

// The text cut to at most maxBytes of UTF-8, never inside a character.
QString cutToUtf8(const QString &text, int maxBytes);

} // namespace morvet
