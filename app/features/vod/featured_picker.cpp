/*
 * Narrows a list through ever looser filters until at least kPicks candidates remain, scores them
 * and keeps the best kPool. When more than kPicks are left, a shuffle seeded by the week and the
 * key decides which of them are returned. Nothing is stored between calls, so the outcome rests on
 * the arguments alone.
 */
#include "features/vod/featured_picker.h"

#include "features/vod/vod_collections.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace morvet {

namespace {

// A rating of exactly 10.0 is refused, as is an item without a rating or a year.
bool firstPass(const MediaItem &item, double lowest) {
    const std::optional<double> rating = item.rating();
    return rating && *rating >= lowest && *rating < 10.0 && item.year();
}

// An unrated item passes here, while one rated 0 or 10 does not.
bool thirdPass(const MediaItem &item) {
    const std::optional<double> rating = item.rating();
    const bool rated = !rating || (*rating > 0.0 && *rating < 10.0);
    // A present address counts, even an empty one.
    return rated && (!item.logoUrl().isNull() || !item.backdropUrl().isNull());
}

// C++ division rounds towards zero: -3 / 7 is 0, but the week count needs -1. With that, Thursday
// 1 January 2026 gives -1 + 1 = week 0, key 202600.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

int FeaturedPicker::score(const MediaItem &item, const QDateTime &now) {
    int total = static_cast<int>(std::lround(item.rating().value_or(0.0) * 10.0));
    if (item.year())
        total += std::clamp(*item.year() - 2000, 0, 25);
    if (!item.backdropUrl().isNull())
        total += 8;
    if (!item.plot().trimmed().isEmpty())
        total += 35;
    // Whole days are compared: 29 days and 23 hours counts as 29 and still earns the points. A
    // date later than now gives a negative age and earns them too.
    if (item.addedAt().isValid() && (VodCollections::localMs(now) - VodCollections::localMs(item.addedAt())) / 86400000 < 30)
        total += 5;
    return total;
}

int FeaturedPicker::weekKey(const QDate &date) {
    const QDate thursday = date.addDays(4 - date.dayOfWeek());
    const int year = thursday.year();
    const qint64 days = QDate(year, 1, 4).daysTo(thursday);
    return year * 100 + static_cast<int>(floorDiv(days, 7)) + 1;
}

std::uint32_t FeaturedPicker::textHash(QStringView text) {
    std::uint32_t hash = 2166136261u;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // The low byte goes in before the high one; swapping them changes every seed. The
        // multiplication wraps modulo 2^32.
        hash = (hash ^ (unit & 0xFFu)) * 16777619u;
        hash = (hash ^ (unit >> 8)) * 16777619u;
    }
    return hash;
}

void FeaturedPicker::shuffle(MediaItemList &items, std::uint32_t seed) {
    std::mt19937 generator(seed);
    for (qsizetype i = items.size() - 1; i > 0; --i) {
        // Plain modulo on the generator's output, because the sequence of std::shuffle may differ
        // between standard libraries.
        const auto j = static_cast<qsizetype>(generator() % static_cast<std::uint32_t>(i + 1));
        items.swapItemsAt(i, j);
    }
}

MediaItemList FeaturedPicker::pick(const MediaItemList &items, QStringView seedKey, const QDateTime &now) {
    if (items.isEmpty())
        return {};
    std::vector<qsizetype> candidates;
    const auto collect = [&](auto &&keep) {
        candidates.clear();
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (keep(items.at(i)))
                candidates.push_back(i);
        }
    };
    collect([](const MediaItem &item) { return firstPass(item, 7.0); });
    if (candidates.size() < kPicks)
        collect([](const MediaItem &item) { return firstPass(item, 6.0); });
    // Each pass replaces the earlier candidates, so a title rated 7.5 without artwork drops out
    // here.
    if (candidates.size() < kPicks)
        collect(thirdPass);
    if (candidates.empty())
        return {};

    std::vector<std::pair<int, qsizetype>> scored;
    scored.reserve(candidates.size());
    for (const qsizetype i : candidates)
        scored.emplace_back(score(items.at(i), now), i);
    const auto pool = std::min<std::size_t>(scored.size(), kPool);
    // Equal scores fall back to list position, since partial_sort does not keep their order.
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(pool), scored.end(),
                      [](const auto &a, const auto &b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    MediaItemList picks;
    picks.reserve(static_cast<qsizetype>(pool));
    for (std::size_t i = 0; i < pool; ++i)
        picks.append(items.at(scored[i].second));
    if (picks.size() <= kPicks)
        return picks;
    const auto seed = static_cast<std::uint32_t>(weekKey(now.date())) ^ textHash(seedKey);
    shuffle(picks, seed);
    picks.resize(kPicks);
    return picks;
}

} // namespace morvet
