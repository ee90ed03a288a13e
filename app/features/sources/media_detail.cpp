/*
 * Cuts a delimited text into its trimmed, non-empty pieces in a single pass.
 */
#include "features/sources/media_detail.h"

#include "features/sources/text_trim.h"

namespace morvet {

QStringList MediaDetail::splitCsv(const QString &text) {
    QStringList pieces;
    if (text.isNull())
        return pieces;
    qsizetype start = 0;
    const qsizetype size = text.size();
    // Runs one step past the last character, so the end of the text closes the final piece as a
    // separator would: "a, b" yields "b" at i = 4.
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size) {
            const char16_t c = text[i].unicode();
            if (c != u',' && c != u'/' && c != u';')
                continue;
        }
        const QStringView piece = trimmedView(QStringView(text).sliced(start, i - start));
        if (!piece.isEmpty())
            pieces.append(piece.toString());
        start = i + 1;
    }
    return pieces;
}

} // namespace morvet
