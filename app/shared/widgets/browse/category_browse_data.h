#pragma once

// The pure work behind CategoryBrowseLayout: what one catalogue list says
// about its categories (computed once per list and "other" label, off the UI
// thread for big lists), and what the panel shows for a choice and a search
// text. Positions are rows of the list (qint32), as MediaListModel takes them.

#include "features/sources/category_decomposer.h"
#include "features/sources/media_item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace morvet {

using BrowseRows = QList<qint32>;

// One category of the list, in order of first appearance.
struct BrowseCategory {
    QString raw;    // as the items carry it; the "other" label for items without one
    QString label;  // the decomposer's label, else the grouping's
    QString prefix; // the bucket it stands in; empty when none
    BrowseRows rows; // its items, in list order
};

// The categories that share one prefix.
struct BrowseBucket {
    QString prefix;          // empty: the bucket without a prefix
    QList<int> categories;   // indexes into BrowseIndex::categories, in map order
    int count = 0;           // items of all its categories
};

// The derived data of one list.
struct BrowseIndex {
    MediaItemList items;
    QString otherLabel;
    CategoryDecomposer decomposer = CategoryDecomposer::empty();
    QList<BrowseCategory> categories;
    QHash<QString, int> categoryOf; // raw name -> index
    QList<BrowseBucket> buckets;    // sorted: by first item, the one without prefix last
    std::vector<qint32> categoryOfItem; // per item: index into categories
    // Per category: its group in the grouped view (index into groupCodes);
    // the group of items without a code is kOtherGroup.
    std::vector<qint32> groupOfCategory;
    QStringList groupCodes;
    // The names normalised for the search, one after the other in one
    // buffer (one allocation for the whole list, not one per item).
    QString searchText;
    std::vector<qint32> searchBounds; // per item: begin and end in searchText

    QStringView searchName(qsizetype item) const {
        const qint32 begin = searchBounds[static_cast<std::size_t>(2 * item)];
        return QStringView(searchText).sliced(begin, searchBounds[static_cast<std::size_t>(2 * item + 1)] - begin);
    }

    static constexpr qint32 kOtherGroup = -1;
    // A bucket with no recorded first item sorts as if it had one here.
    static constexpr qint32 kUnrecordedPosition = 1073741824;

    // The prefix and label of a category name (the decomposer when it
    // learned a separator, else the grouping).
    std::pair<QString, QString> parseCategory(const QString &name) const;
    int bucketOf(const QString &prefix) const;
};

// Builds the index of a list. The "other" label names the category of items
// without a category name. Cancelled (returns null) when stop becomes true.
std::shared_ptr<const BrowseIndex> buildBrowseIndex(MediaItemList items, QString otherLabel,
                                                    const std::atomic<bool> *stop = nullptr);

// Lower case, every run of ".", "_" and "-" turned into one space, trimmed.
// Letters are lowered one by one (the capital dotted I becomes "i"), so a
// name keeps its length and "İstanbul" is found by "istanbul".
QString normaliseForSearch(QStringView text);

// The search tokens of a query: the normalised text split at runs of white
// space. Empty when the query is blank.
QStringList searchTokens(const QString &query);

// Whether every token matches the normalised name: as a substring, or, for
// a token of 4 characters or more, by a partial-ratio similarity of at least
// 85 to a word of the name that has 4 characters or more.
bool matchesSearch(const QStringList &tokens, QStringView normalisedName);

// The base of the panel for a choice.
struct BrowseBase {
    enum class Kind { All, Rows, Prefix };
    Kind kind = Kind::All;
    BrowseRows rows;  // Kind::Rows: a collection's or a category's items
    QString prefix;   // Kind::Prefix
};

// What the panel shows: the rows in display order and, for the grouped view,
// its groups (consecutive runs of those rows).
struct BrowseShown {
    struct Group {
        qint32 group = BrowseIndex::kOtherGroup; // index into groupCodes, or kOtherGroup
        int first = 0;
        int count = 0;
    };
    BrowseRows baseRows; // the choice before the search
    bool baseIsAll = true;
    BrowseRows rows;     // after the search, grouped when asked
    QList<Group> groups; // empty unless grouped
    bool cancelled = false;
};

// The base, then the search, then (grouped) the groups: by the first shown
// item, "other" last, items in shown order within each.
BrowseShown computeBrowseShown(const BrowseIndex &index, const BrowseBase &base, const QStringList &tokens,
                               bool grouped, const std::atomic<bool> *stop = nullptr);

// Grid cells of at most maxExtent wide filling width, with spacing between
// columns; the height follows the aspect (width / height).
struct GridCells {
    int columns = 1;
    double cellWidth = 0;
    double cellHeight = 0;
};
GridCells gridCells(double width, double maxExtent, double spacing, double aspectRatio);

} // namespace morvet
