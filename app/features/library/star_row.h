#pragma once

namespace morvet {

// The ten stars of the rate sheet over a score of 0 to 10 in half steps.
enum class StarState { Empty, Half, Full };

// Star i (1 to 10) for a score: full up to the score, half for the half step
// (the score's half steps rounded, halves away from zero).
StarState starStateOf(double score, int star);

// The score after a tap on star i: the last full star turns half, the half
// star clears the score, any other star makes the score i. Repeated taps on
// one star go i, i - 0.5, 0, i.
double scoreAfterTap(double score, int star);

} // namespace morvet
