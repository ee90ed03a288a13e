/*
 * Turns titles' descriptive text into the normalised tokens that the index stores and tag lookups
 * search for. Text is first lower-cased into a reusable buffer and then filtered character by
 * character, with one set of characters for tags and another for plot words. Tag lookup and
 * indexing share the same normalising routine, so a change to it affects both sides and needs a
 * rebuilt index.
 */
#include "features/recommendations/related_tokens.h"

#include <QChar>

namespace morvet {

namespace related_detail {

// Works on single UTF-16 units. Surrogate halves pass through unchanged and are rejected by both
// character filters.
void lowerInto(QStringView text, std::u16string &out) {
    out.clear();
    out.reserve(size_t(text.size()) + 8);
    for (const QChar c : text) {
        // The one code point of the Basic Multilingual Plane whose default
        // lower case is two characters.
        if (c.unicode() == 0x0130) {
            // The combining dot is not a tag character, so the tag "İzmir" still normalises to
            // "izmir".
            out += u'i';
            out += char16_t(0x0307);
        } else {
            out += c.toLower().unicode();
        }
    }
}

bool isWordChar(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'\'')
        return true;
    switch (c) {
    case u'Ç': case u'ç': case u'Ğ': case u'ğ': case u'İ': case u'ı':
    case u'Ö': case u'ö': case u'Ş': case u'ş': case u'Ü': case u'ü':
        return true;
    default:
        return false;
    }
}

bool isStopWord(std::u16string_view word) {
    // The stop words of three letters or more (shorter words are dropped
    // before this test): "the", "and", "with", "ile", "bir", "için".
    static constexpr std::u16string_view kWords[] = {u"and", u"the", u"with", u"ile", u"bir", u"için"};
    for (const std::u16string_view stop : kWords) {
        if (word == stop)
            return true;
    }
    return false;
}

bool isTagChar(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u' ')
        return true;
    switch (c) {
    case u'ç': case u'ğ': case u'ı': case u'ö': case u'ş': case u'ü':
        return true;
    default:
        return false;
    }
}

// Appends, so a prefix already in out survives. The two buffers must be distinct, as scratch is
// cleared first.
void appendNormalized(QStringView text, std::u16string &out, std::u16string &scratch) {
    lowerInto(text, scratch);
    bool inSpace = false;
    for (const char16_t c : scratch) {
        // A dropped character does not end a run of spaces: "Sci & Fi" gives "sci_fi", not
        // "sci__fi".
        if (!isTagChar(c))
            continue;
        if (c == u' ') {
            if (!inSpace)
                out += u'_';
            inSpace = true;
            continue;
        }
        inSpace = false;
        out += c;
    }
}

} // namespace related_detail

// Overwrites the previous token, which is why a view handed to a sink lasts only for that call.
void RelatedTokenizer::begin(QStringView prefix) {
    m_token.assign(reinterpret_cast<const char16_t *>(prefix.utf16()), size_t(prefix.size()));
}

void RelatedTokenizer::appendNormalized(QStringView text) { related_detail::appendNormalized(text, m_token, m_lower); }

QString normalizeRelatedTag(QStringView text) {
    std::u16string out;
    std::u16string scratch;
    related_detail::appendNormalized(text, out, scratch);
    return QString::fromStdU16String(out);
}

// Runs the real tokenizer over a throwaway item, so the words match the indexed ones. With no
// detail the item's plot is read, and the prefix test discards its kind token.
QStringList relatedPlotWords(QStringView text) {
    QStringList words;
    RelatedTokenizer tokenizer;
    MediaItem::Fields f;
    f.plot = text.toString();
    f.kind = MediaKind::Live;
    tokenizer.tokens(MediaItem(std::move(f)), nullptr, [&words](QStringView token, int) {
        if (token.startsWith(u"plot:"))
            words.append(token.mid(5).toString());
    });
    return words;
}

} // namespace morvet
