#pragma once

#include <QStringView>

namespace morvet {

// Fuzzy text similarity from 0 to 100, compared character by character
// (UTF-16 code units, exactly as given: no case folding, no trimming).
//
// ratio(a, b): the Levenshtein ratio in which a substitution costs two
// edits (a deletion and an insertion), that is 2 * LCS / (|a| + |b|) with
// LCS the longest common subsequence, times 100 and rounded half away from
// zero. Two empty texts, or one, give 0.
int similarityRatio(QStringView a, QStringView b);

// partialRatio(a, b): the ratio of the shorter text against the best-aligned
// window of the longer one, the windows being every run of the longer text
// as long as the shorter (both equally long: the ratio of the two). A
// shorter text found whole inside the longer gives 100; an empty text 0.
int partialRatio(QStringView a, QStringView b);

// partialRatio(a, b) >= threshold, answered without computing the exact
// value where a bound settles it (the common case when searching).
bool partialRatioAtLeast(QStringView a, QStringView b, int threshold);

} // namespace morvet
