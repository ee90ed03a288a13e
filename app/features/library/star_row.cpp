/*
 * Both functions turn the score into a whole number of half steps, so they compare integers.
 */
#include "features/library/star_row.h"

#include <cmath>

namespace morvet {

namespace {
// 7.5 gives 15: star 7 (14) is full, star 8 (15) half, star 9 empty.
long halfSteps(double score) { return std::lround(score * 2.0); }
} // namespace

StarState starStateOf(double score, int star) {
    const long h = halfSteps(score);
    if (h >= 2L * star)
        return StarState::Full;
    if (h == 2L * star - 1)
        return StarState::Half;
    return StarState::Empty;
}

double scoreAfterTap(double score, int star) {
    const long h = halfSteps(score);
    if (h == 2L * star)
        return star - 0.5;
    if (h == 2L * star - 1)
        return 0.0;
    return star;
}

} // namespace morvet
