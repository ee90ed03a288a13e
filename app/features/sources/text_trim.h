#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace morvet {

// White space as trimming of outside text understands it: the Unicode
// White_Space characters and the byte-order mark U+FEFF.
inline bool isTrimSpace(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == ' ' || (u >= 0x09 && u <= 0x0D);
    return u == 0xFEFF || c.isSpace();
}

inline QStringView trimmedView(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimSpace(text[begin]))
        ++begin;
    while (end > begin && isTrimSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The text without leading and trailing white space (byte-order marks
// included). A null text stays null; otherwise the result is never null.
inline QString trimmedText(const QString &text) {
    if (text.isNull())
        return {};
    const QStringView view = trimmedView(text);
    if (view.size() == text.size())
        return text;
    if (view.isEmpty())
        return QStringLiteral("");
    return view.toString();
}

} // namespace morvet
