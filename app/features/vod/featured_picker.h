#pragma once

#include "features/sources/media_item.h"

#include <QDate>
#include <QDateTime>
#include <QStringView>

#include <cstdint>

namespace morvet {

// The featured titles of a category hero: up to five of the best-scored
// candidates, drawn anew each week and differently per category, the same
// all week long.
class FeaturedPicker {
public:
    static constexpr int kPicks = 5;
    static constexpr int kPool = 15;

    // At most five of the items (possibly none); now gives the week key and
    // the age of the items.
    static MediaItemList pick(const MediaItemList &items, QStringView seedKey, const QDateTime &now);

    // The candidates' rank: rating x 10, the year's recency, artwork, a plot
    // and a recent addition.
    static int score(const MediaItem &item, const QDateTime &now);

    // Year x 100 + the week of the Thursday of that Monday-to-Sunday week,
    // counted from 4 January (a Thursday on 1 to 3 January gives week 0).
    static int weekKey(const QDate &date);

    // FNV-1a over the UTF-16 code units: the same text gives the same value
    // in every run.
    static std::uint32_t textHash(QStringView text);

    // Fisher-Yates with a 32-bit Mersenne twister, stable from run to run.
    static void shuffle(MediaItemList &items, std::uint32_t seed);
};

} // namespace morvet
