/*
 * Chooses what the home page shows: the hero's items and an ordered list of rows, drawn from the
 * catalogue, the history, the favourites and the guide. buildRows is the main path; it finds the
 * items behind the stored identifiers, shares those lookups between the rows, and appends the rows
 * that have enough to show. Most row functions filter the catalogue, sort it with list order
 * settling ties, and cut it to a limit, and several drop repeats by name and year in between.
 * Nothing is kept from one call to the next, and time comes in as an argument, so the day key and
 * the salts alone vary the shuffled lists for the same input.
 */
#include "features/home/home_rows.h"

#include "features/library/adult_content.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace morvet::home {

namespace {

constexpr double kMinRating = 7.0;
constexpr int kHeroCount = 5;
constexpr int kContinueMax = 18;
constexpr int kHalfFinishedMax = 16;
constexpr int kLiveMax = 15;

// A quick first test that an identifier may be one of a small wanted set,
// by its length and its last two characters, so that a walk over the
// catalogue hashes only the few identifiers that pass it.
class WantedIds {
public:
    // Marks the bucket of each wanted identifier in a bit table. The set is held by reference, so
    // it has to outlive the filter.
    explicit WantedIds(const QSet<QString> &ids) : m_ids(ids) {
        for (const QString &id : ids)
            m_bits[bucket(id) / 64] |= quint64(1) << (bucket(id) % 64);
    }
    // A clear bit proves that the identifier is not wanted, since a wanted one has set its own
    // bucket. A set bit may come from another identifier in the same bucket, so the set has the
    // last word.
    bool contains(const QString &id) const {
        const quint32 b = bucket(id);
        return (m_bits[b / 64] >> (b % 64) & 1) && m_ids.contains(id);
    }

private:
    static quint32 bucket(const QString &id) {
        const qsizetype n = id.size();
        quint32 h = quint32(n);
        if (n > 0)
            h = h * 131 + id[n - 1].unicode();
        if (n > 1)
            h = h * 131 + id[n - 2].unicode();
        // The multiplication carries the differences into the high bits, and the shift by 18 keeps
        // the top 14 of 32. That gives 16384 buckets, as many as m_bits has bits: 256 words of 64.
        return (h * 2654435761u) >> 18; // 14 bits
    }
    const QSet<QString> &m_ids;
    std::array<quint64, (1u << 14) / 64> m_bits{};
};

// The items of the lists under the wanted identifiers (a later item with
// the same identifier replaces an earlier one). The wanted set is small (a
// history, the favourites), so the catalogue is walked once without making
// an index of it.
using ItemIndex = QHash<QString, MediaItem>;
// Lists are read in the order given, so with movies before series a series replaces a movie of the
// same identifier. An identifier that no list has is absent from the result.
ItemIndex indexOf(const QSet<QString> &wanted, std::initializer_list<const MediaItemList *> lists) {
    ItemIndex index;
    if (wanted.isEmpty())
        return index;
    const WantedIds filter(wanted);
    for (const MediaItemList *list : lists) {
        for (const MediaItem &item : *list) {
            if (filter.contains(item.id()))
                index.insert(item.id(), item);
        }
    }
    return index;
}

// The parent's identifier stands for the entry where there is one, so entries that share a parent
// count as one title. The reference points into the entry and is valid as long as the entry is.
const QString &keyOf(const HistoryEntry &entry) { return entry.parentId ? *entry.parentId : entry.contentId; }

QSet<QString> historyKeys(const QList<HistoryEntry> &history) {
    QSet<QString> keys;
    for (const HistoryEntry &entry : history)
        keys.insert(keyOf(entry));
    return keys;
}

// The history walk of the continue and half-finished rows.
MediaItemList walkHistory(const QList<HistoryEntry> &history, const QHash<QString, MediaItem> &index, double low,
                          double high, int max, bool moviesAndSeriesOnly) {
    // The result keeps the order of the history. A title is placed by its first entry whose
    // progress lies within the bounds.
    MediaItemList out;
    QSet<QString> taken;
    for (const HistoryEntry &entry : history) {
        // Entries shorter than one whole millisecond have no usable progress and are passed over
        // before it is asked for.
        if (wholeMs(entry.duration) == 0)
            continue;
        const double progress = entry.progress();
        // Both bounds are included. The key is not marked as taken here, so with bounds 0.02 and
        // 0.97 an entry at 0.99 is skipped, and a later entry of the same title at 0.50 still
        // brings it in.
        if (progress < low || progress > high)
            continue;
        const QString &key = keyOf(entry);
        if (taken.contains(key))
            continue;
        // Marked before the lookup and the tests below: a title that is missing or unsuitable
        // stays so, and its further entries need not be tried.
        taken.insert(key);
        const auto it = index.constFind(key);
        if (it == index.constEnd())
            continue;
        // Needed although most callers index lists without adult items, as the continue row may be
        // given an index of the full lists.
        if (isAdult(*it))
            continue;
        if (moviesAndSeriesOnly && it->kind() != MediaKind::Movie && it->kind() != MediaKind::Series)
            continue;
        out.append(*it);
        if (out.size() >= max)
            break;
    }
    return out;
}

MediaItemList firstN(const MediaItemList &items, qsizetype n) { return items.size() <= n ? items : items.first(n); }

// Unused places in words are null pointers, which readers have to skip.
struct TokenWords {
    const char *token;
    std::array<const char16_t *, 4> words;
};

// The words are looked for in lower-cased names, so they must be in lower case themselves. A
// token's position is its bit number in ThemeCache and its place in the counts of forYouFrom,
// whose array has the same size of 12.
const std::array<TokenWords, 12> &tokenTable() {
    static const std::array<TokenWords, 12> table = {{
        {"spor", {u"spor", u"sport"}},
        {"haber", {u"haber", u"news"}},
        {"film", {u"film", u"movie", u"cinema"}},
        {"belgesel", {u"belgesel", u"document"}},
        {"cocuk", {u"\u00e7ocuk", u"cocuk", u"kids", u"cartoon"}},
        {"muzik", {u"m\u00fczik", u"muzik", u"music"}},
        {"dizi", {u"dizi", u"series", u"drama"}},
        {"aksiyon", {u"aksiyon", u"action"}},
        {"komedi", {u"komedi", u"comedy"}},
        {"romantik", {u"romantik", u"romance", u"a\u015fk", u"ask"}},
        {"korku", {u"korku", u"horror"}},
        {"animasyon", {u"animasyon", u"animation", u"anime"}},
    }};
    return table;
}

bool containsAny(const QString &text, std::initializer_list<const char16_t *> words) {
    for (const char16_t *word : words) {
        if (text.contains(QStringView(word)))
            return true;
    }
    return false;
}

// The rating for sorting, absent as 0.
double ratingOf(const MediaItem &item) { return item.rating().value_or(0); }

} // namespace

// A day of the year has at most three digits, so the factor 1000 keeps different days apart: day
// 32 of 2030 gives 2030032.
int dayKey(const QDateTime &nowLocal) {
    const QDate date = nowLocal.toLocalTime().date();
    return date.year() * 1000 + date.dayOfYear();
}

// A year carried by the item is returned as it is; the range test below applies to a year read
// from the name.
std::optional<int> extractYear(const MediaItem &item) {
    if (item.year())
        return item.year();
    // The first "(dddd)" in the name.
    const QString &name = item.name();
    // The bound makes sure that the closing bracket at i + 5 can be read. In "Film (1999)" the
    // bracket is at 5 and the length is 11, so the last character read is at 10.
    for (qsizetype i = name.indexOf(QLatin1Char('(')); i >= 0 && i + 5 < name.size();
         i = name.indexOf(QLatin1Char('('), i + 1)) {
        int year = 0;
        bool digits = true;
        for (qsizetype k = 1; k <= 4 && digits; ++k) {
            const QChar c = name.at(i + k);
            digits = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            year = year * 10 + (c.unicode() - u'0');
        }
        // Goes on to the next bracket: "Film (HD) (2012)" fails at the H and then gives 2012. The
        // year summed up from other characters is not used.
        if (!digits || name.at(i + 5) != QLatin1Char(')'))
            continue;
        // Four digits in brackets end the search even when out of range: "Film (3000) (2012)" has
        // no year.
        if (year < 1900 || year > 2100)
            return std::nullopt;
        return year;
    }
    return std::nullopt;
}

// Both ends are excluded, so a rating of exactly 0 or exactly 10 counts as none.
bool validRating(const MediaItem &item) {
    const std::optional<double> rating = item.rating();
    return rating && *rating > 0 && *rating < 10;
}

namespace {

// Keeps the first item of every name-and-year key, up to a limit.
class NameDedup {
public:
    explicit NameDedup(qsizetype limit) : m_limit(limit) {}

    // A limit of 0 is full from the start and gives an empty list.
    bool full() const { return m_out.size() >= m_limit; }
    void offer(const MediaItem &item) {
        if (full())
            return;
        const std::optional<int> year = extractYear(item);
        // The year keeps namesakes apart: "Dune" with the years 1984 and 2021 makes two keys, and
        // one without a year makes a third. Case and outer blanks make no difference.
        QString key = lowerTrimmed(item.displayName());
        key += QLatin1Char('|');
        if (year) {
            // Sixteen characters hold a 32-bit int with its sign, so to_chars cannot run out of
            // room.
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, *year).ptr;
            key += QLatin1StringView(digits, end - digits);
        }
        // A set that grew means a new key. This answers the question with one lookup instead of a
        // contains followed by an insert.
        const qsizetype before = m_seen.size();
        m_seen.insert(key);
        if (m_seen.size() != before)
            m_out.append(item);
    }
    // Moves the list out, so it is to be called once, at the end.
    MediaItemList take() { return std::move(m_out); }

private:
    // text.toLower().trimmed(), by hand for plain ASCII.
    static QString lowerTrimmed(const QString &text) {
        const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
        qsizetype begin = 0;
        qsizetype end = text.size();
        // These are the ASCII characters that trimmed() strips, so the short way and the fallback
        // agree.
        const auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
        while (begin < end && blank(units[begin]))
            ++begin;
        while (end > begin && blank(units[end - 1]))
            --end;
        // The six spare places let offer append the bar and a year of up to five characters
        // without growing the string.
        QString out(end - begin + 6, Qt::Uninitialized);
        char16_t *to = reinterpret_cast<char16_t *>(out.data());
        for (qsizetype i = begin; i < end; ++i) {
            const char16_t c = units[i];
            // One character outside ASCII hands the whole text over to Qt, and the part copied so
            // far is dropped. Such blanks at the ends land here too, as the loops above stop at
            // them.
            if (c >= 0x80)
                return text.toLower().trimmed();
            *to++ = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        }
        out.resize(end - begin);
        return out;
    }

    qsizetype m_limit;
    QSet<QString> m_seen;
    MediaItemList m_out;
};

// The items sorted by `before` (equal ones in list order), then
// de-duplicated by name, the first `limit` of them. Only as much of the
// order is worked out as the de-duplication reads: first a few times the
// limit, the rest when that was not enough.
template <class Before>
MediaItemList sortedDedup(const MediaItemList &items, Before before, qsizetype limit) {
    // Sorts positions instead of items, so the list itself is not copied or reordered. The
    // caller's comparison gets positions in items, which lets it read values worked out
    // beforehand.
    const size_t n = size_t(items.size());
    std::vector<qsizetype> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = qsizetype(i);
    // With the position as the last key the order is total, so any sort
    // gives what a stable one would.
    const auto total = [&](qsizetype a, qsizetype b) {
        if (before(a, b))
            return true;
        if (before(b, a))
            return false;
        return a < b;
    };
    NameDedup dedup(limit);
    // For 10000 items and a limit of 60 the first 240 are sorted; for 200 items the limit is above
    // a quarter, so all are. Testing the quarter first also keeps limit * 4 from overflowing when
    // the limit is huge.
    const size_t first = limit >= qsizetype(n) / 4 ? n : std::min(n, size_t(std::max<qsizetype>(64, limit * 4)));
    if (first == n)
        std::sort(order.begin(), order.end(), total);
    else
        std::partial_sort(order.begin(), order.begin() + qsizetype(first), order.end(), total);
    size_t i = 0;
    for (; i < first && !dedup.full(); ++i)
        dedup.offer(items.at(order[i]));
    if (!dedup.full() && first < n) {
        // The partial sort left nothing here that belongs before first, so sorting the tail alone
        // completes the order, and i carries on where it stopped.
        std::sort(order.begin() + qsizetype(first), order.end(), total);
        for (; i < n && !dedup.full(); ++i)
            dedup.offer(items.at(order[i]));
    }
    return dedup.take();
}

} // namespace

MediaItemList dedupByName(const MediaItemList &items, qsizetype limit) {
    NameDedup dedup(limit);
    for (const MediaItem &item : items) {
        if (dedup.full())
            break;
        dedup.offer(item);
    }
    return dedup.take();
}

// With no adult item the same list is returned, still sharing its data with the argument;
// buildRows relies on this to see that nothing was removed.
MediaItemList withoutAdult(const MediaItemList &items) {
    qsizetype first = 0;
    while (first < items.size() && !isAdult(items.at(first)))
        ++first;
    if (first == items.size())
        return items;
    MediaItemList out;
    out.reserve(items.size());
    out.append(items.first(first));
    // Everything before first has been copied in one piece, and the item at first is the adult one
    // found above.
    for (qsizetype i = first + 1; i < items.size(); ++i) {
        if (!isAdult(items.at(i)))
            out.append(items.at(i));
    }
    return out;
}

// Takes movies and series that have a rating from 7 to below 10, a year from 2010 on, and a
// backdrop or a logo to show. An empty result means that nothing qualified.
MediaItemList buildHero(const MediaItemList &movies, const MediaItemList &series, quint32 seed) {
    MediaItemList candidates;
    for (const MediaItemList *list : {&movies, &series}) {
        for (const MediaItem &item : *list) {
            if (!validRating(item) || *item.rating() < kMinRating)
                continue;
            const std::optional<int> year = extractYear(item);
            if (!year || *year < 2010)
                continue;
            if (item.backdropUrl().isEmpty() && item.logoUrl().isEmpty())
                continue;
            candidates.append(item);
        }
    }
    // Repeats go before the shuffle, so which copy stays depends on list order and not on the
    // seed; a movie wins over a series of the same name and year.
    candidates = dedupByName(candidates);
    if (candidates.isEmpty())
        return {};
    return firstN(shuffleSeeded(candidates, seed), kHeroCount);
}

namespace {

// Takes titles between 2 and 97 percent seen. Fewer than three give no row at all, not a short
// one.
MediaItemList continueFrom(const QList<HistoryEntry> &history, const ItemIndex &index) {
    const MediaItemList out = walkHistory(history, index, 0.02, 0.97, kContinueMax, true);
    return out.size() < 3 ? MediaItemList() : out;
}

// The narrower range of 15 to 70 percent, with at least four titles. No test on the kind is made,
// so what the index holds decides.
MediaItemList halfFinishedFrom(const QList<HistoryEntry> &history, const ItemIndex &index) {
    const MediaItemList out = walkHistory(history, index, 0.15, 0.70, kHalfFinishedMax, false);
    return out.size() < 4 ? MediaItemList() : out;
}

// The theme tokens as bits in table order, each category name worked out
// once.
class ThemeCache {
public:
    // Neighbouring items often share a category, so the last answer is tried before the hash.
    unsigned operator()(const QString &categoryName) {
        if (m_known && categoryName == m_last)
            return m_lastBits;
        auto found = m_byName.constFind(categoryName);
        if (found == m_byName.cend())
            found = m_byName.insert(categoryName, tokenBits(categoryName));
        m_last = categoryName;
        m_lastBits = *found;
        m_known = true;
        return m_lastBits;
    }

private:
    static unsigned tokenBits(const QString &categoryName) {
        if (categoryName.isNull())
            return 0;
        const QString name = categoryName.toLower();
        unsigned bits = 0;
        for (size_t t = 0; t < tokenTable().size(); ++t) {
            for (const char16_t *word : tokenTable()[t].words) {
                // One matching word sets the token's bit, and the rest of its words are skipped. A
                // name with "spor" and "haber" in it sets bits 0 and 1, which makes 3.
                if (word && name.contains(QStringView(word))) {
                    bits |= 1u << t;
                    break;
                }
            }
        }
        return bits;
    }

    QHash<QString, unsigned> m_byName;
    QString m_last;
    unsigned m_lastBits = 0;
    bool m_known = false;
};

MediaItemList forYouFrom(const QList<HistoryEntry> &history, const ItemIndex &index, const MediaItemList &movies,
                         const MediaItemList &series) {
    ThemeCache themesOf;
    // Tokens in the order first counted, with their counts.
    std::array<int, 12> counts{};
    std::vector<int> order;
    QSet<QString> watched;
    // Counts entries, not titles: three episodes of one series add three to each of its tokens.
    // Titles no longer in the catalogue add nothing, but their keys are still noted as watched.
    for (const HistoryEntry &entry : history) {
        watched.insert(keyOf(entry));
        const auto it = index.constFind(keyOf(entry));
        if (it == index.constEnd())
            continue;
        const unsigned bits = themesOf(it->categoryName());
        for (int t = 0; t < int(counts.size()); ++t) {
            if (!(bits & (1u << t)))
                continue;
            // The count is read before it is raised, so a token enters order once, at its first
            // appearance.
            if (counts[size_t(t)]++ == 0)
                order.push_back(t);
        }
    }
    if (order.empty())
        return {};
    // Stable, so tokens with equal counts stay in the order first met. With "spor" 2, "dizi" 5 and
    // "film" 2 met in that order, "dizi" and "spor" lead, and the mask is 64 + 1 = 65.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[size_t(a)] > counts[size_t(b)]; });
    unsigned themes = 0;
    for (size_t i = 0; i < order.size() && i < 2; ++i)
        themes |= 1u << order[i];

    MediaItemList candidates;
    for (const MediaItemList *list : {&movies, &series}) {
        for (const MediaItem &item : *list) {
            if (!validRating(item) || *item.rating() < kMinRating)
                continue;
            // One shared theme is enough. A title in the history is left out whatever its
            // progress.
            if ((themesOf(item.categoryName()) & themes) && !watched.contains(item.id()))
                candidates.append(item);
        }
    }
    // Fewer than six candidates give no row.
    if (candidates.size() < 6)
        return {};
    // Equal ratings keep list order, with movies before series.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const MediaItem &a, const MediaItem &b) { return ratingOf(a) > ratingOf(b); });
    return firstN(candidates, kRowLimit);
}

// Follows the order of the favourites. A live channel is preferred when both indexes know the
// identifier, and an identifier in neither is left out.
MediaItemList favoritesFrom(const FavoriteSet &favourites, const ItemIndex &moviesAndSeries, const ItemIndex &live) {
    MediaItemList out;
    for (const QString &id : favourites.ids()) {
        if (const auto it = live.constFind(id); it != live.constEnd())
            out.append(*it);
        else if (const auto at = moviesAndSeries.constFind(id); at != moviesAndSeries.constEnd())
            out.append(*at);
    }
    return out;
}

QSet<QString> favouriteIds(const FavoriteSet &favourites) {
    const QStringList &ids = favourites.ids();
    return QSet<QString>(ids.begin(), ids.end());
}

} // namespace

MediaItemList continueRow(const QList<HistoryEntry> &history, const MediaItemList &movies,
                          const MediaItemList &series) {
    if (history.isEmpty())
        return {};
    return continueFrom(history, indexOf(historyKeys(history), {&movies, &series}));
}

MediaItemList halfFinishedRow(const QList<HistoryEntry> &history, const MediaItemList &movies,
                              const MediaItemList &series) {
    // An entry gives at most one title, so fewer than four entries cannot reach the four that
    // halfFinishedFrom asks for; the walk over the catalogue is saved.
    if (history.size() < 4)
        return {};
    return halfFinishedFrom(history, indexOf(historyKeys(history), {&movies, &series}));
}

MediaItemList forYouRow(const QList<HistoryEntry> &history, const MediaItemList &movies,
                        const MediaItemList &series) {
    // A threshold on the entries, not on different titles; buildRows applies the same one.
    if (history.size() < 5)
        return {};
    return forYouFrom(history, indexOf(historyKeys(history), {&movies, &series}), movies, series);
}

MediaItemList favoritesRow(const FavoriteSet &favourites, const MediaItemList &movies, const MediaItemList &series,
                           const MediaItemList &live) {
    if (favourites.isEmpty())
        return {};
    const QSet<QString> wanted = favouriteIds(favourites);
    // Live channels get an index of their own, so that favoritesFrom can prefer them.
    return favoritesFrom(favourites, indexOf(wanted, {&movies, &series}), indexOf(wanted, {&live}));
}

MediaItemList latestYears(const MediaItemList &movies, const QDateTime &now) {
    const int year = now.toLocalTime().date().year();
    MediaItemList kept;
    std::vector<int> years;
    for (const MediaItem &item : movies) {
        const std::optional<int> y = extractYear(item);
        // Covers four calendar years: in 2030, the years 2027 to 2030. A movie without a known
        // year is left out.
        if (!y || *y < year - 3 || *y > year)
            continue;
        // An addition time in the future is refused, while a missing one is accepted and sorted to
        // the back.
        if (item.addedAt().isValid() && item.addedAt() > now)
            continue;
        kept.append(item);
        // Runs in step with kept, which saves reading the year from the name again in each
        // comparison.
        years.push_back(*y);
    }
    // Newer additions come first and movies without an addition time last. The year decides
    // between equal times and between two movies without one.
    const auto before = [&](qsizetype a, qsizetype b) {
        const QDateTime &x = kept.at(a).addedAt();
        const QDateTime &y = kept.at(b).addedAt();
        const bool aHas = x.isValid();
        const bool bHas = y.isValid();
        if (aHas && bHas && x != y)
            return x > y;
        if (aHas != bHas)
            return aHas;
        return years[size_t(a)] > years[size_t(b)];
    };
    // The first 40 in that order (equal ones in list order), then the
    // de-duplication.
    std::vector<qsizetype> order(size_t(kept.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    // The cut comes before the repeats are removed, so 40 movies with 5 repeats among them give
    // 35.
    const size_t first = std::min(order.size(), size_t(40));
    std::partial_sort(order.begin(), order.begin() + qsizetype(first), order.end(), [&](qsizetype a, qsizetype b) {
        if (before(a, b))
            return true;
        if (before(b, a))
            return false;
        return a < b;
    });
    // The limit is out of reach; the loop below sets the bound.
    NameDedup dedup(std::numeric_limits<qsizetype>::max());
    for (size_t i = 0; i < first; ++i)
        dedup.offer(kept.at(order[i]));
    return dedup.take();
}

MediaItemList sortByAddedAt(const MediaItemList &items, const QDateTime &now, bool requireRecentYear,
                            qsizetype limit) {
    // The start of the window is excluded and now is included: an item added exactly at
    // windowStart is too old.
    const QDateTime windowStart = now.addSecs(-kRecentWindowSecs);
    const int year = now.toLocalTime().date().year();
    MediaItemList kept;
    for (const MediaItem &item : items) {
        const QDateTime &added = item.addedAt();
        if (!added.isValid() || added <= windowStart || added > now)
            continue;
        const std::optional<int> y = extractYear(item);
        // A year still to come is refused in both modes. An unknown year passes here and fails
        // just when a recent year is required.
        if (y && *y > year)
            continue;
        // Recent means this year or the one before: in 2030, the years 2029 and 2030.
        if (requireRecentYear && (!y || *y < year - 1))
            continue;
        kept.append(item);
    }
    return sortedDedup(
        kept, [&](qsizetype a, qsizetype b) { return kept.at(a).addedAt() > kept.at(b).addedAt(); }, limit);
}

// Gives up to 60 titles and leaves the cut to the caller. As the shuffle comes before that cut,
// the day decides which of the best 60 are seen.
MediaItemList topRated(const MediaItemList &items, int dayKey, quint32 salt) {
    MediaItemList kept;
    std::vector<double> ratings;
    for (const MediaItem &item : items) {
        const double rating = ratingOf(item);
        if (rating >= kMinRating && rating < 10.0) {
            kept.append(item);
            ratings.push_back(rating);
        }
    }
    // The comparison reads ratings by position in the old kept. After the assignment the two no
    // longer line up, so ratings must not be used below.
    kept = sortedDedup(
        kept, [&](qsizetype a, qsizetype b) { return ratings[size_t(a)] > ratings[size_t(b)]; }, 60);
    // When all of them fit in a row, the order by rating stays.
    if (kept.size() <= kRowLimit)
        return kept;
    return shuffleSeeded(kept, quint32(dayKey) ^ salt);
}

// Takes movies up to the year 2000 with a rating from 7.5 to below 10, best first and the later
// year first among equals.
MediaItemList classics(const MediaItemList &movies, int dayKey) {
    MediaItemList kept;
    std::vector<std::pair<double, int>> keys; // rating, year
    for (const MediaItem &item : movies) {
        const std::optional<int> year = extractYear(item);
        if (year && *year <= 2000 && validRating(item) && *item.rating() >= 7.5) {
            kept.append(item);
            keys.emplace_back(*item.rating(), *year);
        }
    }
    kept = sortedDedup(
        kept,
        [&](qsizetype a, qsizetype b) {
            const auto &x = keys[size_t(a)];
            const auto &y = keys[size_t(b)];
            if (x.first != y.first)
                return x.first > y.first;
            return x.second > y.second;
        },
        30);
    if (kept.size() <= kRowLimit)
        return kept;
    // Mixing in a constant gives this shuffle another seed than rotatedOrder, which uses the bare
    // day key.
    return shuffleSeeded(kept, quint32(dayKey) ^ 0xC1A5u);
}

std::optional<EpgProgram> programOnAir(const EpgSnapshot *guide, const MediaItem &channel, qint64 nowMs) {
    if (!guide)
        return std::nullopt;
    // A channel without a guide identifier is looked up by its stream identifier, within its own
    // source.
    const QString &channelId = channel.epgChannelId().isNull() ? channel.streamId() : channel.epgChannelId();
    return guide->nowPlaying(channel.sourceId(), channelId, nowMs);
}

MediaItemList smartLiveChannels(const MediaItemList &live, const FavoriteSet &favourites,
                                const QList<HistoryEntry> &history, const EpgSnapshot *guide,
                                const QDateTime &now) {
    if (live.isEmpty())
        return {};
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Counted by the entry's own content identifier, not by keyOf, as it is compared with channel
    // identifiers.
    QHash<QString, int> watchCount;
    for (const HistoryEntry &entry : history)
        ++watchCount[entry.contentId];

    MediaItemList out;
    QSet<QString> taken;
    // Holds both the limit and the uniqueness, so the passes below may offer a channel twice or
    // offer too many.
    const auto add = [&](const MediaItem &channel) {
        if (out.size() >= kLiveMax || taken.contains(channel.id()))
            return;
        taken.insert(channel.id());
        out.append(channel);
    };

    // Whether a channel is on air, asked at most once per channel and only
    // when a pass gets to it.
    const bool haveGuide = guide && !guide->isEmpty();
    // -1 means not asked yet, 0 off air and 1 on air. Without a guide the table is empty, and
    // isOnAir returns before it would read it.
    std::vector<qint8> onAir(haveGuide ? size_t(live.size()) : 0, -1);
    const auto isOnAir = [&](qsizetype i) {
        if (!haveGuide)
            return false;
        qint8 &known = onAir[size_t(i)];
        if (known < 0)
            known = programOnAir(guide, live.at(i), nowMs).has_value() ? 1 : 0;
        return known == 1;
    };

    // The passes run from the strongest reason to the weakest, each in list order except the
    // second, and stop at 15. The cheap tests stand before isOnAir, so the guide is asked about
    // few channels.
    for (qsizetype i = 0; i < live.size() && out.size() < kLiveMax; ++i) {
        if (favourites.contains(live.at(i).id()) && isOnAir(i))
            add(live.at(i));
    }
    if (out.size() < kLiveMax) {
        QList<qsizetype> watched;
        // Has to see the whole list, unlike the other passes, because a channel near the end may
        // have the highest count.
        for (qsizetype i = 0; i < live.size(); ++i) {
            if (watchCount.contains(live.at(i).id()) && isOnAir(i))
                watched.append(i);
        }
        std::stable_sort(watched.begin(), watched.end(), [&](qsizetype a, qsizetype b) {
            return watchCount.value(live.at(a).id()) > watchCount.value(live.at(b).id());
        });
        for (qsizetype i : watched)
            add(live.at(i));
    }
    for (qsizetype i = 0; i < live.size() && out.size() < kLiveMax; ++i) {
        if (!taken.contains(live.at(i).id()) && isPopularTr(live.at(i)) && isOnAir(i))
            add(live.at(i));
    }
    for (qsizetype i = 0; i < live.size() && out.size() < kLiveMax; ++i) {
        if (!taken.contains(live.at(i).id()) && isOnAir(i))
            add(live.at(i));
    }
    // One channel on air is enough to end here, so the row may be short. The passes below run when
    // nothing is known to be on air, as without a guide.
    if (!out.isEmpty())
        return out;

    // Favourites, watched and popular channels form one group here, in list order; the next loop
    // fills up with the others.
    for (qsizetype i = 0; i < live.size() && out.size() < kLiveMax; ++i) {
        const MediaItem &channel = live.at(i);
        if (favourites.contains(channel.id()) || watchCount.contains(channel.id()) || isPopularTr(channel))
            add(channel);
    }
    for (qsizetype i = 0; i < live.size() && out.size() < kLiveMax; ++i)
        add(live.at(i));
    return out;
}

// The name is tried first, as a part of the text and not as a whole word; the category decides
// when no name matches.
bool isPopularTr(const MediaItem &channel) {
    const QString name = channel.name().toLower();
    if (containsAny(name, {u"trt 1", u"trt1", u"atv", u"show tv"}) ||
        containsAny(name, {u"star tv", u"fox", u"kanal d", u"tv8"}) ||
        containsAny(name, {u"ntv", u"cnn t\u00fcrk", u"cnnturk", u"beyaz tv"}) || containsAny(name, {u"now tv"}))
        return true;
    const QString category = channel.categoryName().toLower();
    return category.startsWith(QLatin1String("tr")) || category.contains(QStringView(u"t\u00fcrk")) ||
           category.contains(QLatin1String("turk"));
}

// Matches the same words in the same way as ThemeCache::tokenBits, but gives names in table order
// instead of bits. A change to the matching has to be made in both.
QStringList categoryTokens(const QString &categoryName) {
    if (categoryName.isNull())
        return {};
    const QString name = categoryName.toLower();
    QStringList tokens;
    for (const TokenWords &entry : tokenTable()) {
        for (const char16_t *word : entry.words) {
            if (word && name.contains(QStringView(word))) {
                tokens.append(QLatin1String(entry.token));
                break;
            }
        }
    }
    return tokens;
}

// Shuffles the five kinds with the day key as the seed. A kind listed here is not sure to appear,
// as rotatedRow may find too few items for it.
QList<RotatedRow> rotatedOrder(int dayKey) {
    return shuffleSeeded(QList<RotatedRow>{RotatedRow::NewMovies, RotatedRow::NewSeries, RotatedRow::TopMovies,
                                           RotatedRow::TopSeries, RotatedRow::Classics},
                         quint32(dayKey));
}

// The first match wins, so the order of the tests is part of the result: a category with both
// "spor" and "haber" gets the first colour. The values are ARGB and fully opaque.
QRgb livePalette(const QString &categoryName) {
    if (categoryName.isEmpty())
        return 0xFF1F1F27;
    const QString name = categoryName.toLower();
    if (containsAny(name, {u"spor", u"sport"}))
        return 0xFF1F4A3F;
    if (containsAny(name, {u"haber", u"news"}))
        return 0xFF1F344A;
    if (containsAny(name, {u"film", u"cinema", u"movie"}))
        return 0xFF3D2A4A;
    if (containsAny(name, {u"belgesel", u"document"}))
        return 0xFF3D331F;
    if (containsAny(name, {u"\u00e7ocuk", u"cocuk", u"kids", u"cartoon"}))
        return 0xFF4A2A38;
    if (containsAny(name, {u"m\u00fczik", u"muzik", u"music"}))
        return 0xFF3F1F4A;
    return 0xFF1F1F27;
}

std::optional<SeriesEpisode> newestEpisode(const QList<SeriesEpisode> &episodes, const QDateTime &now) {
    const QDateTime windowStart = now.addSecs(-kRecentWindowSecs);
    const SeriesEpisode *chosen = nullptr;
    for (const SeriesEpisode &episode : episodes) {
        const QDateTime &added = episode.addedAt;
        if (!added.isValid() || added <= windowStart || added > now)
            continue;
        // A strict comparison, so the first of several episodes added at the same time stays.
        if (!chosen || added > chosen->addedAt)
            chosen = &episode;
    }
    // Copies the episode, so the result does not depend on the list it was found in.
    return chosen ? std::optional<SeriesEpisode>(*chosen) : std::nullopt;
}

namespace {

// Judges the whole list by its first item.
bool isDemo(const MediaItemList &items) {
    return !items.isEmpty() && items.first().sourceId() == QLatin1String("demo");
}

// Needs six items to make a row and keeps at most kRowLimit. The order is the caller's, and the
// cut takes the front of it.
std::optional<Row> carouselFor(QString id, QString titleKey, const MediaItemList &items) {
    if (items.size() < 6)
        return std::nullopt;
    return Row{std::move(id), std::move(titleKey), RowView::Poster, firstN(items, kRowLimit)};
}

// The same thresholds as carouselFor, but with wide cards, unless the list comes from the demo
// source, which is shown as posters.
std::optional<Row> backdropFor(QString id, QString titleKey, const MediaItemList &items) {
    if (items.size() < 6)
        return std::nullopt;
    return Row{std::move(id), std::move(titleKey), isDemo(items) ? RowView::Poster : RowView::Backdrop,
               firstN(items, kRowLimit)};
}

// The lists the rows share within one build.
struct Shared {
    // Used twice: all of it for the new-episodes row, and its front for the rotated new-series
    // row. The length of 30 matches what NewEpisodesModel::setSeries takes.
    MediaItemList newSeries; // sortByAddedAt(series, requireRecentYear), the first 30
};

// Works out the list of the asked kind when called, and gives nothing when it has fewer than six
// items.
std::optional<Row> rotatedRow(RotatedRow kind, const Inputs &in, const Shared &shared, int day) {
    switch (kind) {
    case RotatedRow::NewMovies:
        // Movies without a known year are let in here, unlike series in the shared list.
        return backdropFor(QStringLiteral("newMovies"), QStringLiteral("home.newMovies"),
                           sortByAddedAt(in.safeMovies, in.now, false, kRowLimit));
    case RotatedRow::NewSeries:
        return carouselFor(QStringLiteral("newSeries"), QStringLiteral("home.newSeries"),
                           firstN(shared.newSeries, kRowLimit));
    case RotatedRow::TopMovies:
        return backdropFor(QStringLiteral("topMovies"), QStringLiteral("home.topMovies"),
                           topRated(in.safeMovies, day, in.movieSalt));
    case RotatedRow::TopSeries:
        return carouselFor(QStringLiteral("topSeries"), QStringLiteral("home.topSeries"),
                           topRated(in.safeSeries, day, in.seriesSalt));
    case RotatedRow::Classics:
        return carouselFor(QStringLiteral("classics"), QStringLiteral("home.classics"), classics(in.safeMovies, day));
    }
    return std::nullopt;
}

} // namespace

// The order of the appends is the order on the page. The rows before the rotated ones have fixed
// places, and a row without enough items is missing, not empty.
QList<Row> buildRows(const Inputs &in) {
    QList<Row> rows;
    const auto poster = [&](const char *id, const char *titleKey, const MediaItemList &items) {
        if (!items.isEmpty())
            rows.append(Row{QLatin1String(id), QLatin1String(titleKey), RowView::Poster, items});
    };
    const int day = dayKey(in.now);

    // One walk over the catalogue finds the items of the history and of the
    // favourites for every row that needs them.
    const QSet<QString> keys = historyKeys(in.history);
    // Holds more identifiers than either group needs. That does no harm, as each row looks up its
    // own identifiers in the index.
    QSet<QString> wanted = keys;
    const QSet<QString> favourites = favouriteIds(in.favourites);
    wanted.unite(favourites);
    const ItemIndex safeIndex = indexOf(wanted, {&in.safeMovies, &in.safeSeries});
    // The continue row reads the lists before the adult removal; when that
    // removed nothing they are the same lists.
    const bool sameLists = in.movies.isSharedWith(in.safeMovies) && in.series.isSharedWith(in.safeSeries);
    Shared shared;
    shared.newSeries = sortByAddedAt(in.safeSeries, in.now, true, 30);

    if (!in.history.isEmpty()) {
        // walkHistory does the adult test for this row itself, so the full lists may be used.
        poster("continue", "home.continueWatching",
               continueFrom(in.history, sameLists ? safeIndex : indexOf(keys, {&in.movies, &in.series})));
    }
    if (in.history.size() >= 5)
        poster("forYou", "home.forYou", forYouFrom(in.history, safeIndex, in.safeMovies, in.safeSeries));
    if (!in.recommendations.isEmpty()) {
        rows.append(Row{QStringLiteral("personalized"), QStringLiteral("home.personalized"), RowView::Poster,
                        firstN(in.recommendations, kRowLimit), 12});
    }
    if (std::optional<Row> row =
            backdropFor(QStringLiteral("latestYears"), QStringLiteral("home.latestYears"),
                        latestYears(in.safeMovies, in.now)))
        rows.append(*row);
    if (!shared.newSeries.isEmpty())
        rows.append(Row{QStringLiteral("newEpisodes"), QStringLiteral("home.newEpisodes"), RowView::NewEpisodes,
                        shared.newSeries});
    // Reads a copy-free pointer to the guide, null when there is none; the channels are then
    // chosen without regard to what is on air.
    const MediaItemList live =
        smartLiveChannels(in.safeLive, in.favourites, in.history, in.guide ? &*in.guide : nullptr, in.now);
    if (!live.isEmpty())
        rows.append(Row{QStringLiteral("liveNow"), QStringLiteral("home.liveNow"), RowView::Live, live});
    // The favourites among movies and series are in safeIndex already, so just the live list is
    // walked here.
    if (!in.favourites.isEmpty())
        poster("favorites", "home.favorites", favoritesFrom(in.favourites, safeIndex, indexOf(favourites, {&in.safeLive})));
    if (in.history.size() >= 4)
        poster("halfFinished", "home.halfFinished", halfFinishedFrom(in.history, safeIndex));
    // Last on the page, so a new day's order moves these rows among themselves and leaves the
    // places above alone.
    for (RotatedRow kind : rotatedOrder(day)) {
        if (std::optional<Row> row = rotatedRow(kind, in, shared, day))
            rows.append(*row);
    }
    return rows;
}

} // namespace morvet::home
