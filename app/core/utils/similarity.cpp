#include "core/utils/similarity.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace morvet {

namespace {

int percent(int common, int length) {
    return length == 0 ? 0 : static_cast<int>(std::lround(100.0 * common / length));
}

// The positions of each distinct character of a pattern of at most 64 code
// units, as bit masks, for the bit-parallel LCS below.
class PatternMasks {
public:
    explicit PatternMasks(QStringView pattern) {
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const char16_t c = pattern.at(i).unicode();
            const qsizetype at = indexOf(c);
            if (at < 0) {
                m_chars.append(c);
                m_masks.append(quint64(1) << i);
            } else {
                m_masks[at] |= quint64(1) << i;
            }
        }
    }
    quint64 mask(char16_t c) const {
        const qsizetype at = indexOf(c);
        return at < 0 ? 0 : m_masks.at(at);
    }

private:
    qsizetype indexOf(char16_t c) const {
        for (qsizetype i = 0; i < m_chars.size(); ++i) {
            if (m_chars.at(i) == c)
                return i;
        }
        return -1;
    }
    QVarLengthArray<char16_t, 32> m_chars;
    QVarLengthArray<quint64, 32> m_masks;
};

// Longest common subsequence of the pattern (k <= 64 code units) and text,
// one machine word per text character (Hyyrö's bit-vector method).
int lcsBits(const PatternMasks &pattern, int k, QStringView text) {
    const quint64 all = k == 64 ? ~quint64(0) : (quint64(1) << k) - 1;
    quint64 s = all;
    for (const QChar c : text) {
        const quint64 u = s & pattern.mask(c.unicode());
        s = ((s + u) | (s - u)) & all;
    }
    return k - std::popcount(s);
}

// The same for long texts: the classic table, two rows at a time.
int lcsTable(QStringView a, QStringView b) {
    std::vector<int> previous(b.size() + 1, 0);
    std::vector<int> current(b.size() + 1, 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j) {
            current[j] = a.at(i - 1) == b.at(j - 1) ? previous[j - 1] + 1 : std::max(previous[j], current[j - 1]);
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

int lcs(QStringView a, QStringView b) {
    if (a.size() > b.size())
        std::swap(a, b);
    if (a.isEmpty())
        return 0;
    if (a.size() <= 64)
        return lcsBits(PatternMasks(a), static_cast<int>(a.size()), b);
    return lcsTable(a, b);
}

// A bound on the LCS of a and b: the characters of a that may occur in b,
// judged by a 64-bit summary of b's characters (it may say "maybe" for a
// character b lacks, never "no" for one it has). Stops counting at enough.
int possiblyShared(QStringView a, QStringView b, int enough) {
    quint64 present = 0;
    for (const QChar c : b)
        present |= quint64(1) << (c.unicode() & 63);
    int shared = 0;
    int missing = 0;
    const int tolerable = static_cast<int>(a.size()) - enough;
    for (const QChar c : a) {
        if (present & (quint64(1) << (c.unicode() & 63))) {
            if (++shared >= enough)
                return shared;
        } else if (++missing > tolerable) {
            return shared;
        }
    }
    return shared;
}

// The best LCS of the shorter text against the windows of the longer one,
// stopping as soon as one window reaches enough.
int bestWindow(QStringView shorter, QStringView longer, int enough) {
    const int k = static_cast<int>(shorter.size());
    int best = 0;
    if (k <= 64) {
        const PatternMasks masks(shorter);
        for (qsizetype start = 0; start + k <= longer.size() && best < enough; ++start)
            best = std::max(best, lcsBits(masks, k, longer.mid(start, k)));
    } else {
        for (qsizetype start = 0; start + k <= longer.size() && best < enough; ++start)
            best = std::max(best, lcsTable(shorter, longer.mid(start, k)));
    }
    return best;
}

} // namespace

int similarityRatio(QStringView a, QStringView b) {
    if (a.isEmpty() || b.isEmpty())
        return 0;
    return percent(2 * lcs(a, b), static_cast<int>(a.size() + b.size()));
}

int partialRatio(QStringView a, QStringView b) {
    QStringView shorter = a.size() <= b.size() ? a : b;
    QStringView longer = a.size() <= b.size() ? b : a;
    if (shorter.isEmpty())
        return 0;
    if (longer.contains(shorter))
        return 100;
    const int k = static_cast<int>(shorter.size());
    return percent(bestWindow(shorter, longer, k), k);
}

bool partialRatioAtLeast(QStringView a, QStringView b, int threshold) {
    if (threshold <= 0)
        return true;
    QStringView shorter = a.size() <= b.size() ? a : b;
    QStringView longer = a.size() <= b.size() ? b : a;
    if (shorter.isEmpty())
        return false;
    const int k = static_cast<int>(shorter.size());
    // Each window is exactly k long, so the ratio of a window is LCS / k,
    // and round(100 * LCS / k) >= threshold when 200 * LCS >= (2 * threshold - 1) * k.
    const int needed = ((2 * threshold - 1) * k + 199) / 200;
    if (needed > k)
        return false;
    if (possiblyShared(shorter, longer, needed) < needed)
        return false;
    if (longer.contains(shorter))
        return true;
    return bestWindow(shorter, longer, needed) >= needed;
}

} // namespace morvet
