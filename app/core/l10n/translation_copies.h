#pragma once

#include <QByteArray>
#include <QString>

namespace morvet {

// The copies of the built-in translation files that Morvet has written into
// the user's translation folder, known by their SHA-256: the versions that
// earlier releases copied in unchanged (a list kept with the program,
// ":/assets/locales/copies.txt"), today's built-in files, and every example
// this machine has been given since (a record in the data folder,
// "translation_copies.txt"). A file that is such a copy holds nothing of the
// user's own. Blocking file work; safe from any thread.
class TranslationCopies {
public:
    // True when bytes are a copy of a built-in file of code that Morvet wrote.
    static bool isCopy(const QString &code, const QByteArray &bytes);

    // Adds a copy of code that Morvet writes now to the record (once).
    // Returns the reason of a failure to keep it, or an empty text.
    static QString remember(const QString &code, const QByteArray &bytes);

    // "<data>/translation_copies.txt"
    static QString recordFile();
};

} // namespace morvet
