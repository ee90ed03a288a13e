#include "features/library/adult_content.h"

#include <QRegularExpression>

#include <array>
#include <bit>
#include <string_view>

namespace morvet {

namespace {

const QRegularExpression &adultRegex() {
    static const QRegularExpression regex = [] {
        QRegularExpression r(QString::fromUtf16(kAdultPattern), QRegularExpression::CaseInsensitiveOption);
        r.optimize();
        return r;
    }();
    return regex;
}

// PCRE2 folds letters by Unicode case folding; simple upper-case folding
// differs from it on the pattern's letters in two characters only: the
// Kelvin sign (folds to k) and the long s (folds to s). Neither is an ASCII
// word character, so putting a replacement character in their place keeps
// every word boundary and only drops those two matches.
constexpr char16_t kKelvinSign = 0x212A;
constexpr char16_t kLongS = 0x017F;

bool hasFoldingOutlier(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() == kKelvinSign || c.unicode() == kLongS)
            return true;
    }
    return false;
}

// Every alternative of the pattern holds one of these pieces of ASCII
// text (a letter in either case), and no letter of the text other than an
// ASCII one matches an ASCII letter of the pattern once the two outliers
// above are set aside. A text without any of them cannot match, which is
// what nearly every name and category is; only the rest go to the regular
// expression, which decides.
constexpr std::array<std::string_view, 16> kPieces = {
    "xxx", "adult", "erot", "porn", "hentai", "nsfw", "18+", "+18",
    "21+", "+21", "yeti", "jav", "brazzers", "onlyfans", "naughty", "+++"};

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }

// The pieces by their first two characters: bit p of at(a, b) is set when
// piece p starts with a and b (both ASCII, in either case).
class PieceStarts {
public:
    PieceStarts() {
        for (size_t p = 0; p < kPieces.size(); ++p) {
            const char16_t a = char16_t(kPieces[p][0]);
            const char16_t b = char16_t(kPieces[p][1]);
            for (const char16_t x : {a, asciiUpper(a)})
                for (const char16_t y : {b, asciiUpper(b)})
                    m_pieces[index(x, y)] |= quint16(1u << p);
        }
    }
    quint16 at(char16_t a, char16_t b) const { return m_pieces[index(a, b)]; }

private:
    static size_t index(char16_t a, char16_t b) { return size_t(a) * 128 + size_t(b); }
    std::array<quint16, 128 * 128> m_pieces{};
};

bool mayMatch(QStringView text) {
    static const PieceStarts starts;
    const qsizetype n = text.size();
    const char16_t *units = text.utf16();
    char16_t a = units[0];
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const char16_t b = units[i + 1];
        if ((a | b) < 0x80) {
            for (quint16 pieces = starts.at(a, b); pieces; pieces &= quint16(pieces - 1)) {
                const std::string_view piece = kPieces[size_t(std::countr_zero(pieces))];
                if (n - i < qsizetype(piece.size()))
                    continue;
                size_t k = 2;
                while (k < piece.size() && asciiLower(units[i + qsizetype(k)]) == char16_t(piece[k]))
                    ++k;
                if (k == piece.size())
                    return true;
            }
        }
        a = b;
    }
    return false;
}

} // namespace

bool matchesAdultPattern(QStringView text) {
    if (text.isEmpty() || !mayMatch(text))
        return false;
    if (!hasFoldingOutlier(text))
        return adultRegex().match(text).hasMatch();
    QString copy = text.toString();
    copy.replace(QChar(kKelvinSign), QChar::ReplacementCharacter).replace(QChar(kLongS), QChar::ReplacementCharacter);
    return adultRegex().match(copy).hasMatch();
}

} // namespace morvet
