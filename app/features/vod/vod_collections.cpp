/*
 * Builds the browser's own collections by scanning the item list once and collecting row numbers,
 * so no item is copied or moved. The rated and dated collections first filter into small records
 * holding just the sort keys and the row, then order those and return the rows. Dates are compared
 * as plain numbers from localMs, with the current time passed in by the caller, so a result
 * depends on the arguments and the local time zone.
 */
#include "features/vod/vod_collections.h"

#include "features/library/adult_content.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace morvet {

BrowseRows VodCollections::favourites(const MediaItemList &items, const FavoriteSet &favourites) {
    BrowseRows rows;
    // With no favourites the whole scan can be skipped.
    if (favourites.isEmpty())
        return rows;
    for (qint32 i = 0; i < items.size(); ++i) {
        if (favourites.contains(items.at(i).id()))
            rows.append(i);
    }
    return rows;
}

BrowseRows VodCollections::topRated(const MediaItemList &items) {
    std::vector<std::pair<double, qint32>> rated;
    for (qint32 i = 0; i < items.size(); ++i) {
        const MediaItem &item = items.at(i);
        const double rating = item.rating().value_or(0.0);
        // A missing rating became 0 and fails the first test. The adult check comes last, so it
        // runs just for titles whose rating is in range.
        if (rating >= 7.0 && rating < 10.0 && !isAdult(item))
            rated.emplace_back(rating, i);
    }
    // Compares ratings alone and relies on the stable sort to keep list order among equals:
    // ratings 8.1, 9.0 and 8.1 in rows 0, 1 and 2 give rows 1, 0, 2.
    std::stable_sort(rated.begin(), rated.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    BrowseRows rows;
    rows.reserve(static_cast<qsizetype>(rated.size()));
    for (const auto &entry : rated)
        rows.append(entry.second);
    return rows;
}

qint64 VodCollections::localMs(const QDateTime &time) {
    // Recurses at most once, since toLocalTime() returns a value whose spec is LocalTime.
    if (time.timeSpec() != Qt::LocalTime)
        return localMs(time.toLocalTime());
    // Whole days times 86,400,000 plus the milliseconds of the day: 23:00 and 01:00 the next day
    // lie 7,200,000 apart. It follows the wall clock, so across a clock change the difference is
    // not the elapsed time.
    return time.date().toJulianDay() * 86400000 + time.time().msecsSinceStartOfDay();
}

std::optional<int> VodCollections::extractYear(const MediaItem &item) {
    // The item's own year is returned as it is; the range check below applies to a year found in
    // the name.
    if (item.year())
        return item.year();
    static const QRegularExpression inParentheses(QStringLiteral("\\(([0-9]{4})\\)"));
    const QRegularExpressionMatch match = inParentheses.match(item.name());
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.captured(1).toInt();
    // A name with "(1850) (1999)" yields no year: the first match is out of range and the second
    // is not tried.
    if (year < 1900 || year > 2100)
        return std::nullopt;
    return year;
}

namespace {

struct Dated {
    qint32 row;
    int year;
    qint64 addedMs; // valid only when added
    bool added;
};

// Expects the leading entries, up to limit, to be in final order already; it just copies their
// rows.
BrowseRows firstRows(std::vector<Dated> &dated, int limit) {
    BrowseRows rows;
    const auto count = std::min<std::size_t>(dated.size(), static_cast<std::size_t>(limit));
    rows.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i)
        rows.append(dated[i].row);
    return rows;
}

} // namespace

BrowseRows VodCollections::newest(const MediaItemList &items, const QDateTime &now) {
    const int thisYear = now.date().year();
    const qint64 nowMs = localMs(now);
    std::vector<Dated> dated;
    for (qint32 i = 0; i < items.size(); ++i) {
        const MediaItem &item = items.at(i);
        const std::optional<int> year = extractYear(item);
        // Titles without a year are dropped, as are those from a later year: in 2024 a 2025 title
        // is left out.
        if (!year || *year > thisYear)
            continue;
        const bool added = item.addedAt().isValid();
        const qint64 addedMs = added ? localMs(item.addedAt()) : 0;
        // A title with no added date stays in, and so does one added at exactly this moment.
        if (added && addedMs > nowMs)
            continue;
        dated.push_back({i, *year, addedMs, added});
    }
    // Later year first, then titles with an added date ahead of those without, then the later
    // date. Two titles of one year without dates are equal here.
    const auto before = [](const Dated &a, const Dated &b) {
        if (a.year != b.year)
            return a.year > b.year;
        if (a.added != b.added)
            return a.added;
        return a.added && a.addedMs > b.addedMs;
    };
    const auto limit = std::min<std::size_t>(dated.size(), kNewestLimit);
    // Orders just the part that will be shown. std::partial_sort is not stable, so equal entries
    // are settled by row, which keeps list order.
    std::partial_sort(dated.begin(), dated.begin() + static_cast<std::ptrdiff_t>(limit), dated.end(),
                      [&](const Dated &a, const Dated &b) { return before(a, b) || (!before(b, a) && a.row < b.row); });
    return firstRows(dated, kNewestLimit);
}

BrowseRows VodCollections::recentlyAdded(const MediaItemList &items, const QDateTime &now) {
    const int thisYear = now.date().year();
    const qint64 nowMs = localMs(now);
    std::vector<Dated> dated;
    for (qint32 i = 0; i < items.size(); ++i) {
        const MediaItem &item = items.at(i);
        const bool added = item.addedAt().isValid();
        // Needs an added date or a year field to place the title; a year in the name is not
        // consulted here.
        if (!added && !item.year())
            continue;
        const qint64 addedMs = added ? localMs(item.addedAt()) : 0;
        // A later year rules a title out even when its added date has passed.
        if ((added && addedMs > nowMs) || (item.year() && *item.year() > thisYear))
            continue;
        // A missing year becomes 0 and so sorts behind known years when the added times are equal.
        dated.push_back({i, item.year().value_or(0), addedMs, added});
    }
    // Any title with an added date precedes all those without one, however old the date. The year
    // decides between equal times and among titles without a date.
    const auto before = [](const Dated &a, const Dated &b) {
        if (a.added != b.added)
            return a.added;
        if (a.added && a.addedMs != b.addedMs)
            return a.addedMs > b.addedMs;
        return a.year > b.year;
    };
    const auto limit = std::min<std::size_t>(dated.size(), kRecentlyAddedLimit);
    std::partial_sort(dated.begin(), dated.begin() + static_cast<std::ptrdiff_t>(limit), dated.end(),
                      [&](const Dated &a, const Dated &b) { return before(a, b) || (!before(b, a) && a.row < b.row); });
    return firstRows(dated, kRecentlyAddedLimit);
}

} // namespace morvet
