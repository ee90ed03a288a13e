#include "features/library/adult_content.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace morvet;

namespace {

// The pattern as PCRE2 reads it, with the two letters that Unicode case
// folding ties to "k" and "s" (and simple upper-case folding does not) put
// out of reach. Defined for valid UTF-16 only.
bool referenceMatch(const QString &text) {
    static const QRegularExpression regex(QString::fromUtf16(kAdultPattern), QRegularExpression::CaseInsensitiveOption);
    QString copy = text;
    copy.replace(QChar(0x212A), QChar::ReplacementCharacter).replace(QChar(0x017F), QChar::ReplacementCharacter);
    return regex.match(copy).hasMatch();
}

TEST(AdultPatternTest, EdgesOfWordsAndLetters) {
    const struct {
        const char16_t *text;
        bool adult;
    } cases[] = {
        {u"", false},
        {u"xxx", true},
        {u"a xxx", true},
        {u"xxx1", false},
        {u"1xxx", false},
        {u"-xxx-", true},
        {u"ErOtIc", true},
        {u"theadult", false},
        {u"_adult", false},
        {u"18+", true},
        {u"a18+", false},
        {u"+18", true},
        {u"+18_", false},
        {u"+21.", true},
        {u"21+x", true},
        {u"++", false},
        {u"a+++b", true},
        {u"YET\u0130\u015EK\u0130N", false},
        {u"yeti\u015Ekin", true},
        {u"YETI\u015Ekin", true},
        {u"yetikin", false},
        {u"yetis", false},
        {u"hentai_", false},
        {u"nsfw9", false},
        {u"naughty!", true},
        {u"brazzer", false},
        {u"ONLYFANS", true},
        {u"jav.", true},
        {u"\U0001F51E xxx", true}, // a character outside the BMP, then the word
        {u"\u00E9xxx\u00E9", true},
        {u"\uFF58\uFF58\uFF58", false}, // full-width letters are other letters
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(matchesAdultPattern(text), c.adult) << text.toStdString();
        EXPECT_EQ(referenceMatch(text), c.adult) << text.toStdString() << " (reference)";
    }
}

// PCRE2 cannot search a text that is not valid UTF-16 (it answers "no
// match"); a stray half of a surrogate pair hides nothing here.
TEST(AdultPatternTest, ATextWithABrokenCharacterIsStillSearched) {
    const QString broken = QStringLiteral("XXX ") + QChar(0xD800);
    EXPECT_TRUE(matchesAdultPattern(broken));
    EXPECT_FALSE(matchesAdultPattern(QStringLiteral("News ") + QChar(0xDC00)));
}

// Texts put together from pieces of the pattern, look-alike letters and
// separators give the same answers as PCRE2.
TEST(AdultPatternTest, GeneratedTextsAnswerAsThePattern) {
    const std::vector<QString> pieces = {
        "xxx", "XxX", "adult", "AdUl", "erot", "porn", "hentai", "nsfw", "naughty", "jav", "brazzers", "onlyfans",
        "18", "21", "+", "++", "+18", "21+", "yeti", "YETI", "s", "S", "kin", "KIN", "_", " ", "-", "9", "a", "x",
        QString(QChar(0x015F)), QString(QChar(0x015E)), QString(QChar(0x0130)), QString(QChar(0x0131)),
        QString(QChar(0x212A)), QString(QChar(0x017F)), QString(QChar(0x00E9)), QString(QChar(0x1E9E)),
        QString(QChar(0xFF41)), QStringLiteral("\U0001F51E")};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 6);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += pieces[pick(random)];
        ASSERT_EQ(matchesAdultPattern(text), referenceMatch(text)) << text.toStdString();
    }
}

} // namespace
