#include "core/utils/similarity.h"

#include <QString>

#include <gtest/gtest.h>

using namespace morvet;

namespace {

struct Case {
    const char *a;
    const char *b;
    int ratio;
    int partial;
};

// Worked values, counted by hand (LCS over the aligned window); the first
// four are the classic examples of these two measures.
TEST(Similarity, RatioAndPartialRatioWorkedValues) {
    const Case cases[] = {
        {"this is a test", "this is a test!", 97, 100},
        {"NEW YORK METS", "NEW YORK MEATS", 96, 92}, // partial: "NEW YORK MEAT" keeps 12 of 13
        {"NEW YORK METS", "NEW YORK YANKEES", 76, 69},
        {"YANKEES", "NEW YORK YANKEES", 61, 100},
        {"matrix", "matrix", 100, 100},
        {"matrix", "matirx", 83, 83},          // equal lengths: LCS 5 of 6
        {"avengers", "avenger", 93, 100},      // the shorter inside the longer
        {"avengrs", "theavengersx", 74, 86},   // window "avenger": LCS 6 of 7
        {"ab", "ba", 50, 50},
        {"abc", "xyz", 0, 0},
        {"", "abc", 0, 0},
        {"", "", 0, 0},
        {"şehir", "ŞEHİR", 0, 0},              // code units as given: no case folding
        {"kırmızı", "kirmizi", 57, 57},        // dotless ı is a letter of its own
        {"東京物語", "東京物語 4K", 73, 100},
    };
    for (const Case &c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(similarityRatio(a, b), c.ratio);
        EXPECT_EQ(similarityRatio(b, a), c.ratio);
        EXPECT_EQ(partialRatio(a, b), c.partial);
        EXPECT_EQ(partialRatio(b, a), c.partial);
        for (const int threshold : {0, 50, 69, 70, 85, 86, 100}) {
            EXPECT_EQ(partialRatioAtLeast(a, b, threshold), c.partial >= threshold) << threshold;
        }
    }
}

TEST(Similarity, EdgeOfTheThresholdFollowsTheRoundedValue) {
    // A 20-character window sharing 17 characters is exactly 85; 16 is 80.
    const QString word = QStringLiteral("abcdefghijklmnopqrst");
    EXPECT_EQ(partialRatio(word, QStringLiteral("abcdefghijklmnopqXYZ")), 85);
    EXPECT_TRUE(partialRatioAtLeast(word, QStringLiteral("abcdefghijklmnopqXYZ"), 85));
    EXPECT_EQ(partialRatio(word, QStringLiteral("abcdefghijklmnopWXYZ")), 80);
    EXPECT_FALSE(partialRatioAtLeast(word, QStringLiteral("abcdefghijklmnopWXYZ"), 85));
    // 6 of 7 is 85.7, rounded to 86.
    EXPECT_EQ(partialRatio(QStringLiteral("bridges"), QStringLiteral("bridgxs")), 86);
}

TEST(Similarity, LongTextsBeyondOneMachineWord) {
    const QString a = QString(70, QLatin1Char('a')) + QStringLiteral("bc");
    const QString b = QString(70, QLatin1Char('a')) + QStringLiteral("cb");
    EXPECT_EQ(similarityRatio(a, b), 99);            // LCS 71 of 72
    EXPECT_EQ(partialRatio(a, b + QStringLiteral("zz")), 99);
    EXPECT_EQ(partialRatio(a, QStringLiteral("x") + a + QStringLiteral("y")), 100);
}

} // namespace
