// The rate sheet's stars and the cycle of a star's taps.
#include "features/library/star_row.h"

#include <gtest/gtest.h>

#include <string>

using namespace morvet;

namespace {

// One character for each star, counted from 1. The state's number picks it from "-h*": 0 is empty,
// 1 half, 2 full.
std::string row(double score) {
    std::string out;
    for (int star = 1; star <= 10; ++star)
        out += "-h*"[int(starStateOf(score, star))];
    return out;
}

} // namespace

TEST(StarRow, StatesOfAScore) {
    EXPECT_EQ(row(0), "----------");
    EXPECT_EQ(row(0.5), "h---------");
    EXPECT_EQ(row(7.5), "*******h--");
    EXPECT_EQ(row(10), "**********");
    EXPECT_EQ(row(7.25), "*******h--"); // 14.5 half steps round up
}

TEST(StarRow, TapCycles) {
    // A tap on another star sets the score to that star, up or down. At 7.5 the eighth star is the
    // half one, so tapping it gives 0 and not 8.
    struct Case {
        double score;
        int star;
        double after;
    } cases[] = {
        {0, 1, 1.0},   {1.0, 1, 0.5}, {0.5, 1, 0.0}, // i, i - 0.5, 0
        {8.0, 4, 4.0}, {4.0, 8, 8.0}, {8.0, 8, 7.5}, {7.5, 8, 0.0}, {0, 8, 8.0},
        {7.5, 3, 3.0}, {3.0, 10, 10.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(scoreAfterTap(c.score, c.star), c.after) << c.score << " tap " << c.star;
}
