#include "features/library/adult_content.h"

#include <string_view>

namespace morvet {

// The pattern is matched by hand in one pass over the text: the same answers
// as PCRE2 gives for it (caseless, without Unicode properties), at a small
// part of the cost, and also for a text that is not valid UTF-16, which
// PCRE2 refuses to search. What PCRE2 would make of it:
//  - "\b" is a boundary between an ASCII word character and anything else;
//  - ASCII letters match either case; the only letters beyond ASCII that
//    Unicode case folding ties to the pattern's letters are the Kelvin sign
//    (k) and the long s (s), and simple upper-case folding, which this
//    pattern is defined with, ties neither; "ş" matches "Ş";
//  - no other character matches a letter, digit or "+" of the pattern.
// adult_content_test compares both on tables and on generated texts.

namespace {

bool isWordChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c; }

class Scan {
public:
    explicit Scan(QStringView text) : m_text(text) {}

    // The text at `at` spells `word` (lower-case ASCII), letters in either case.
    bool spells(qsizetype at, std::u16string_view word) const {
        if (m_text.size() - at < qsizetype(word.size()))
            return false;
        for (size_t k = 0; k < word.size(); ++k) {
            if (asciiLower(m_text[at + qsizetype(k)].unicode()) != word[k])
                return false;
        }
        return true;
    }
    // A word boundary before the word character at `at`.
    bool startsWord(qsizetype at) const { return at == 0 || !isWordChar(m_text[at - 1].unicode()); }
    // A word boundary after the word character before `end`.
    bool endsWord(qsizetype end) const { return end == m_text.size() || !isWordChar(m_text[end].unicode()); }
    bool word(qsizetype at, std::u16string_view w) const { return startsWord(at) && spells(at, w); }
    bool wholeWord(qsizetype at, std::u16string_view w) const {
        return word(at, w) && endsWord(at + qsizetype(w.size()));
    }

    // One of the pattern's alternatives starts at `at`.
    bool matchesAt(qsizetype at) const {
        switch (asciiLower(m_text[at].unicode())) {
        case u'x':
            return wholeWord(at, u"xxx");
        case u'a':
            return word(at, u"adult");
        case u'e':
            return word(at, u"erot");
        case u'p':
            return word(at, u"porn");
        case u'h':
            return wholeWord(at, u"hentai");
        case u'n':
            return wholeWord(at, u"nsfw") || wholeWord(at, u"naughty");
        case u'1':
            return word(at, u"18+");
        case u'2':
            return word(at, u"21+");
        case u'+':
            return ((spells(at, u"+18") || spells(at, u"+21")) && endsWord(at + 3)) || spells(at, u"+++");
        case u'y':
            return spells(at, u"yeti") && m_text.size() - at >= 8 && isS(m_text[at + 4].unicode()) &&
                   spells(at + 5, u"kin");
        case u'j':
            return wholeWord(at, u"jav");
        case u'b':
            return spells(at, u"brazzers");
        case u'o':
            return spells(at, u"onlyfans");
        default:
            return false;
        }
    }

private:
    static bool isS(char16_t c) { return c == u's' || c == u'S' || c == u'\u015F' || c == u'\u015E'; }

    QStringView m_text;
};

} // namespace

bool matchesAdultPattern(QStringView text) {
    const Scan scan(text);
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (scan.matchesAt(at))
            return true;
    }
    return false;
}

} // namespace morvet
