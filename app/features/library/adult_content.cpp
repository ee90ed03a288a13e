#include "features/library/adult_content.h"

#include <QRegularExpression>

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

} // namespace

bool matchesAdultPattern(QStringView text) {
    if (text.isEmpty())
        return false;
    if (!hasFoldingOutlier(text))
        return adultRegex().match(text).hasMatch();
    QString copy = text.toString();
    copy.replace(QChar(kKelvinSign), QChar::ReplacementCharacter).replace(QChar(kLongS), QChar::ReplacementCharacter);
    return adultRegex().match(copy).hasMatch();
}

} // namespace morvet
