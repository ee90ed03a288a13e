/*
 * Turns a catalogue snapshot into an index and answers browse choices from it. buildBrowseIndex
 * sorts the items into categories, learns the decomposer from their names, and then derives
 * buckets, groups and the normalised search text. computeBrowseShown takes a base from that index,
 * narrows it by the search tokens and, if asked, arranges the rows in groups. Both work with
 * positions in the snapshot, so an index and its rows belong together. When the stop flag is seen,
 * the first gives null and the second a result marked as cancelled.
 */
#include "shared/widgets/browse/category_browse_data.h"

#include "core/utils/similarity.h"
#include "features/sources/category_grouping.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace morvet {

namespace {

// How often a long loop looks at its stop flag.
constexpr qsizetype kStopCheckEvery = 4096;

// A null flag means the loop cannot be stopped. Index 0 is checked too, so a flag set beforehand
// ends the work at once. Relaxed order is enough because no other data is read on the strength of
// the flag.
bool stopped(const std::atomic<bool> *stop, qsizetype i) {
    return stop && (i % kStopCheckEvery) == 0 && stop->load(std::memory_order_relaxed);
}

bool isSearchSeparator(QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-');
}

// Fuzzy comparison needs at least this many code units in both the token and the word; a shorter
// token has to occur literally.
constexpr int kMinFuzzyLength = 4;
constexpr int kMinSimilarity = 85;

char32_t lowered(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    // The full lower case of this letter is an i with a combining dot; a plain i keeps it to one
    // code unit and lets it match an ordinary i.
    if (c == 0x130) // capital I with dot above
        return U'i';
    return QChar::toLower(c);
}

// Writes the normalised text at out (room for text.size() code units:
// lowering one letter never takes more room here); gives where it begins
// and ends there (leading and trailing white space left outside).
std::pair<qsizetype, qsizetype> writeNormalised(char16_t *out, QStringView text) {
    qsizetype n = 0;
    bool inRun = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isSearchSeparator(c)) {
            // A run of separators becomes one space, so "a._-b" gives "a b". Real white space is
            // copied as it is and ends the run: "a - b" keeps three spaces, which the word
            // splitting later skips.
            if (!inRun)
                out[n++] = u' ';
            inRun = true;
            continue;
        }
        inRun = false;
        // A surrogate pair has to be lowered as one code point. A lone half falls through to the
        // other branch and is copied as a single unit.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t lower = lowered(QChar::surrogateToUcs4(c, text.at(i + 1)));
            if (QChar::requiresSurrogates(lower)) {
                out[n++] = QChar::highSurrogate(lower);
                out[n++] = QChar::lowSurrogate(lower);
            } else {
                out[n++] = static_cast<char16_t>(lower);
            }
            ++i;
        } else {
            out[n++] = static_cast<char16_t>(lowered(c.unicode()));
        }
    }
    // Trimming only moves the two bounds; the text stays where it was written, so the caller must
    // use both.
    qsizetype begin = 0;
    while (begin < n && QChar(out[begin]).isSpace())
        ++begin;
    while (n > begin && QChar(out[n - 1]).isSpace())
        --n;
    return {begin, n};
}

} // namespace

std::pair<QString, QString> BrowseIndex::parseCategory(const QString &name) const {
    // With a learned separator the decomposer splits the name; without one the general grouping
    // does.
    if (decomposer.separator()) {
        const CategoryDecomposition parsed = decomposer.parse(name);
        return {parsed.prefix, parsed.label};
    }
    const CategoryGroup group = CategoryGrouping::parse(name);
    return {group.code, group.label};
}

int BrowseIndex::bucketOf(const QString &prefix) const {
    for (qsizetype i = 0; i < buckets.size(); ++i) {
        if (buckets.at(i).prefix == prefix)
            return static_cast<int>(i);
    }
    return -1;
}

// The index keeps the list it was built from, as all its positions refer to that list.
std::shared_ptr<const BrowseIndex> buildBrowseIndex(MediaItemList items, QString otherLabel,
                                                    const std::atomic<bool> *stop) {
    auto index = std::make_shared<BrowseIndex>();
    index->items = std::move(items);
    index->otherLabel = std::move(otherLabel);
    const MediaItemList &list = index->items;
    const qsizetype n = list.size();

    // 1. The category map, in order of first appearance. Lists mostly come
    // category by category, so the previous item's category is tried first.
    struct Seen {
        qint32 firstNamed = -1;   // first item that carries the name itself
        qint32 firstUnnamed = -1; // first item without a category name
    };
    // Runs parallel to the categories. A category really named like otherLabel shares its entry
    // with the items that have no name, so the two kinds of first item are kept apart.
    std::vector<Seen> seen;
    index->categoryOfItem.resize(static_cast<std::size_t>(n));
    QString lastName;
    int lastCategory = -1;
    for (qsizetype p = 0; p < n; ++p) {
        if (stopped(stop, p))
            return nullptr;
        const QString &name = list.at(p).categoryName();
        const bool unnamed = name.isEmpty();
        const QString &key = unnamed ? index->otherLabel : name;
        int category = lastCategory;
        // The test for a negative category covers the first item, whose key could equal the still
        // empty lastName.
        if (category < 0 || key != lastName) {
            auto it = index->categoryOf.constFind(key);
            if (it == index->categoryOf.cend()) {
                category = static_cast<int>(index->categories.size());
                index->categories.append(BrowseCategory{key, {}, {}, {}});
                index->categoryOf.insert(key, category);
                seen.push_back({});
            } else {
                category = it.value();
            }
            lastName = key;
            lastCategory = category;
        }
        index->categories[category].rows.append(static_cast<qint32>(p));
        index->categoryOfItem[static_cast<std::size_t>(p)] = category;
        Seen &s = seen[static_cast<std::size_t>(category)];
        qint32 &first = unnamed ? s.firstUnnamed : s.firstNamed;
        if (first < 0)
            first = static_cast<qint32>(p);
    }

    // 2. The decomposer, learned from the distinct names the items carry.
    QStringList names;
    // A category made only of unnamed items is left out, so that the substitute label does not
    // influence the separator learned.
    for (qsizetype c = 0; c < index->categories.size(); ++c) {
        if (seen[static_cast<std::size_t>(c)].firstNamed >= 0)
            names.append(index->categories.at(c).raw);
    }
    index->decomposer = CategoryDecomposer::analyze(names);

    // 3. Prefixes, labels and buckets; each bucket remembers its first item
    // (items without a category name count for the bucket without prefix).
    QHash<QString, qint32> firstOfPrefix;
    // Keeps the smallest position for each prefix; -1 stands for no such item and is ignored.
    const auto record = [&firstOfPrefix](const QString &prefix, qint32 position) {
        if (position < 0)
            return;
        auto it = firstOfPrefix.find(prefix);
        if (it == firstOfPrefix.end())
            firstOfPrefix.insert(prefix, position);
        else
            it.value() = std::min(it.value(), position);
    };
    for (qsizetype c = 0; c < index->categories.size(); ++c) {
        BrowseCategory &category = index->categories[c];
        auto [prefix, label] = index->parseCategory(category.raw);
        category.prefix = prefix.isNull() ? QStringLiteral("") : prefix;
        category.label = label;
        record(category.prefix, seen[static_cast<std::size_t>(c)].firstNamed);
        record(QStringLiteral(""), seen[static_cast<std::size_t>(c)].firstUnnamed);
        int bucket = index->bucketOf(category.prefix);
        if (bucket < 0) {
            bucket = static_cast<int>(index->buckets.size());
            index->buckets.append(BrowseBucket{category.prefix, {}, 0});
        }
        index->buckets[bucket].categories.append(static_cast<int>(c));
        index->buckets[bucket].count += static_cast<int>(category.rows.size());
    }
    // Buckets with a prefix come in order of their first item and the empty prefix goes last:
    // first positions of 0 for the empty prefix, 40 for A and 7 for B give B, A, empty. Bucket
    // numbers taken before this sort are no longer valid after it.
    std::stable_sort(index->buckets.begin(), index->buckets.end(),
                     [&firstOfPrefix](const BrowseBucket &a, const BrowseBucket &b) {
                         if (a.prefix.isEmpty() != b.prefix.isEmpty())
                             return b.prefix.isEmpty();
                         return firstOfPrefix.value(a.prefix, BrowseIndex::kUnrecordedPosition) <
                                firstOfPrefix.value(b.prefix, BrowseIndex::kUnrecordedPosition);
                     });

    // 4. The grouped view's group of each category: always by the grouping.
    QHash<QString, qint32> codeIndex;
    index->groupOfCategory.reserve(static_cast<std::size_t>(index->categories.size()));
    for (qsizetype c = 0; c < index->categories.size(); ++c) {
        // The substitute label must not be parsed for a code, so a category without a named item
        // goes straight to the other group. One entry is pushed for each category either way,
        // which keeps the vector parallel to the categories.
        const bool named = seen[static_cast<std::size_t>(c)].firstNamed >= 0;
        const QString code = named ? CategoryGrouping::parse(index->categories.at(c).raw).code : QString();
        if (code.isEmpty()) {
            index->groupOfCategory.push_back(BrowseIndex::kOtherGroup);
            continue;
        }
        auto it = codeIndex.constFind(code);
        if (it == codeIndex.cend()) {
            // The size is read before the append, so it is the index the new code is about to get.
            it = codeIndex.insert(code, static_cast<qint32>(index->groupCodes.size()));
            index->groupCodes.append(code);
        }
        index->groupOfCategory.push_back(it.value());
    }

    // 5. The names as the search compares them.
    qsizetype total = 0;
    // Normalising never lengthens a name, so the sum of the original sizes is room enough. The raw
    // pointer taken below depends on that: the text must not be resized while it is being written.
    for (qsizetype p = 0; p < n; ++p)
        total += list.at(p).name().size();
    index->searchText.resize(total);
    index->searchBounds.resize(static_cast<std::size_t>(2 * n));
    char16_t *buffer = reinterpret_cast<char16_t *>(index->searchText.data());
    qsizetype used = 0;
    for (qsizetype p = 0; p < n; ++p) {
        if (stopped(stop, p))
            return nullptr;
        const auto [begin, end] = writeNormalised(buffer + used, list.at(p).name());
        index->searchBounds[static_cast<std::size_t>(2 * p)] = static_cast<qint32>(used + begin);
        index->searchBounds[static_cast<std::size_t>(2 * p + 1)] = static_cast<qint32>(used + end);
        // Advances to the trimmed end, so the next name overwrites trailing space while leading
        // space stays as an unused gap. " Ab-" written at 10 gets the bounds 11 and 13, and the
        // next name starts at 13.
        used += end;
    }
    index->searchText.truncate(used);
    return index;
}

QString normaliseForSearch(QStringView text) {
    // The buffer starts uninitialised; only the part between the returned bounds has been written
    // for certain and is copied out.
    QString out(text.size(), Qt::Uninitialized);
    const auto [begin, end] = writeNormalised(reinterpret_cast<char16_t *>(out.data()), text);
    return out.mid(begin, end - begin);
}

QStringList searchTokens(const QString &query) {
    const QString q = normaliseForSearch(query);
    QStringList tokens;
    qsizetype start = -1;
    // Runs one step past the end, which counts as a space and closes the last token. "Star-Wars 2"
    // gives "star", "wars" and "2"; a blank query gives no tokens, which computeBrowseShown treats
    // as no search.
    for (qsizetype i = 0; i <= q.size(); ++i) {
        const bool space = i == q.size() || q.at(i).isSpace();
        if (space && start >= 0) {
            tokens.append(q.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return tokens;
}

namespace {

bool tokenMatches(const QString &token, QStringView name) {
    // A literal hit may lie anywhere in the name, even across part of a word, and spares the
    // costlier fuzzy comparison below.
    if (name.contains(token))
        return true;
    if (token.size() < kMinFuzzyLength)
        return false;
    qsizetype start = -1;
    // As in searchTokens, the extra step at the end closes the last word; here the words are views
    // into the name, so nothing is copied.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        const bool space = i == name.size() || name.at(i).isSpace();
        if (space && start >= 0) {
            const QStringView word = name.sliced(start, i - start);
            if (word.size() >= kMinFuzzyLength && partialRatioAtLeast(token, word, kMinSimilarity))
                return true;
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return false;
}

} // namespace

bool matchesSearch(const QStringList &tokens, QStringView normalisedName) {
    // Each token has to match, in any order, and two tokens may match the same word. No tokens at
    // all match every name.
    return std::all_of(tokens.cbegin(), tokens.cend(),
                       [normalisedName](const QString &token) { return tokenMatches(token, normalisedName); });
}

BrowseShown computeBrowseShown(const BrowseIndex &index, const BrowseBase &base, const QStringList &tokens,
                               bool grouped, const std::atomic<bool> *stop) {
    BrowseShown shown;
    const MediaItemList &items = index.items;
    const qsizetype n = items.size();

    // The base of the choice.
    switch (base.kind) {
    case BrowseBase::Kind::All:
        shown.baseIsAll = true;
        break;
    case BrowseBase::Kind::Rows:
        shown.baseIsAll = false;
        shown.baseRows = base.rows;
        break;
    case BrowseBase::Kind::Prefix: {
        shown.baseIsAll = false;
        // The prefix is compared once per category here, leaving the loop over the items a plain
        // table lookup.
        std::vector<char> inPrefix(static_cast<std::size_t>(index.categories.size()), 0);
        for (qsizetype c = 0; c < index.categories.size(); ++c)
            inPrefix[static_cast<std::size_t>(c)] = index.categories.at(c).prefix == base.prefix;
        for (qsizetype p = 0; p < n; ++p) {
            if (stopped(stop, p)) {
                shown.cancelled = true;
                return shown;
            }
            // Items without a category name are left out even when their substitute label yields
            // this prefix.
            if (inPrefix[static_cast<std::size_t>(index.categoryOfItem[static_cast<std::size_t>(p)])] &&
                !items.at(p).categoryName().isEmpty())
                shown.baseRows.append(static_cast<qint32>(p));
        }
        break;
    }
    }
    const qsizetype baseSize = shown.baseIsAll ? n : shown.baseRows.size();
    // Reads the base without building a list of all positions when everything is the base.
    const auto baseAt = [&](qsizetype i) { return shown.baseIsAll ? static_cast<qint32>(i) : shown.baseRows.at(i); };

    // The search.
    BrowseRows rows;
    if (tokens.isEmpty()) {
        if (shown.baseIsAll) {
            rows.resize(n);
            std::iota(rows.begin(), rows.end(), 0);
        } else {
            rows = shown.baseRows;
        }
    } else {
        for (qsizetype i = 0; i < baseSize; ++i) {
            if (stopped(stop, i)) {
                shown.cancelled = true;
                return shown;
            }
            const qint32 p = baseAt(i);
            // The range check comes first because searchName needs a position inside the snapshot.
            if (p >= 0 && p < n && matchesSearch(tokens, index.searchName(p)))
                rows.append(p);
        }
    }
    if (!grouped) {
        shown.rows = std::move(rows);
        return shown;
    }

    // The groups: ordered by their first shown item, "other" last.
    const std::size_t otherSlot = static_cast<std::size_t>(index.groupCodes.size());
    std::vector<qint32> groupOfRow(static_cast<std::size_t>(rows.size()));
    std::vector<int> counts(otherSlot + 1, 0);
    std::vector<qint32> order;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qint32 p = rows.at(i);
        // The item's own name is checked again since one category can hold named and unnamed
        // items, and only the named ones belong to its group.
        const qint32 group = items.at(p).categoryName().isEmpty()
                                 ? BrowseIndex::kOtherGroup
                                 : index.groupOfCategory[static_cast<std::size_t>(
                                       index.categoryOfItem[static_cast<std::size_t>(p)])];
        const std::size_t slot = group == BrowseIndex::kOtherGroup ? otherSlot : static_cast<std::size_t>(group);
        groupOfRow[static_cast<std::size_t>(i)] = static_cast<qint32>(slot);
        // The count is still 0 at a group's first row, so each group enters the order once; the
        // other slot is held back and added after the loop.
        if (counts[slot]++ == 0 && slot != otherSlot)
            order.push_back(static_cast<qint32>(slot));
    }
    if (counts[otherSlot] > 0)
        order.push_back(static_cast<qint32>(otherSlot));
    // Gives each group a stretch of the result, one after another in the order found. The start
    // values then serve as write cursors, which is why the groups record their offset before any
    // row is placed.
    std::vector<int> start(otherSlot + 1, 0);
    int at = 0;
    for (const qint32 slot : order) {
        start[static_cast<std::size_t>(slot)] = at;
        const int count = counts[static_cast<std::size_t>(slot)];
        shown.groups.append({slot == static_cast<qint32>(otherSlot) ? BrowseIndex::kOtherGroup : slot, at, count});
        at += count;
    }
    shown.rows.resize(rows.size());
    // Rows keep their relative order inside a group: rows 4, 7, 9 in slots 1, 0, 1 get the starts
    // 0 for slot 1 and 2 for slot 0, and come out as 4, 9, 7.
    for (qsizetype i = 0; i < rows.size(); ++i)
        shown.rows[start[static_cast<std::size_t>(groupOfRow[static_cast<std::size_t>(i)])]++] = rows.at(i);
    return shown;
}

GridCells gridCells(double width, double maxExtent, double spacing, double aspectRatio) {
    GridCells cells;
    // A view without a size yet gets the default cells, which also avoids dividing by zero.
    if (width <= 0 || maxExtent <= 0 || aspectRatio <= 0)
        return cells;
    // Rounds up, preferring one more column to wider cells. A width of 1000 with extent 200 and
    // spacing 10 gives 4.76, so 5 columns of (1000 - 40) / 5 = 192; an aspect ratio of 0.5 makes
    // them 384 high.
    cells.columns = std::max(1, static_cast<int>(std::ceil(width / (maxExtent + spacing))));
    cells.cellWidth = std::max(0.0, width - spacing * (cells.columns - 1)) / cells.columns;
    cells.cellHeight = cells.cellWidth / aspectRatio;
    return cells;
}

} // namespace morvet
