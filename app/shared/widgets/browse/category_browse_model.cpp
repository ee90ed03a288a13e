/*
 * Drives a catalogue browsing panel: it turns a media list into a sidebar, a chip row and a grid
 * of items, narrowed by one choice and a search text. Data moves in two stages: prepare() derives
 * the index and the collections' rows, then recompute() applies choice and search to that index.
 * Each stage runs inline for small lists and on a worker for large ones, and a generation counter
 * drops results that were overtaken. installPrepared() and installShown() put results in place on
 * the model's own thread. Strings that hold the choice use null for "not chosen" and empty for
 * "chosen, with an empty name", so the two must not be mixed up.
 */
#include "shared/widgets/browse/category_browse_model.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "features/sources/country_names.h"

#include <QLocale>
#include <QtConcurrent>

#include <algorithm>

namespace morvet {

namespace {

// Constant-time identity test: copies of a QList share one buffer until one of them is modified,
// so equal size and address mean the same snapshot. A list with equal items in another buffer
// counts as different and causes a rebuild.
bool sameSnapshot(const MediaItemList &a, const MediaItemList &b) {
    return a.size() == b.size() && a.constData() == b.constData();
}

QString withCount(const QString &label, int count) {
    return label + QStringLiteral(" \u00B7 ") + LocaleFormat::current().integer(count);
}

// Sidebar sections: the part above the buckets, one per bucket with a
// prefix (its header is pinned while its entries scroll), and the rest.
const QString kTopSection = QStringLiteral("top");
const QString kRestSection = QStringLiteral("rest");
// The number is a position in the current index's buckets (bucket 3 gives "b3"), so a section
// string has meaning only with the index its entries were built from.
QString bucketSection(int bucket) { return QStringLiteral("b") + QString::number(bucket); }
// Reverses bucketSection(): "b3" gives 3, while "top", "rest" and "bx" give -1. There is no upper
// bound here, so callers check the result against the bucket count.
int bucketOfSection(const QString &section) {
    if (!section.startsWith(QLatin1Char('b')))
        return -1;
    bool ok = false;
    const int bucket = section.mid(1).toInt(&ok);
    return ok ? bucket : -1;
}

QString kindName(BrowseEntriesModel::Kind kind) {
    switch (kind) {
    case BrowseEntriesModel::Kind::Heading:
        return QStringLiteral("heading");
    case BrowseEntriesModel::Kind::Smart:
        return QStringLiteral("smart");
    case BrowseEntriesModel::Kind::Divider:
        return QStringLiteral("divider");
    case BrowseEntriesModel::Kind::All:
        return QStringLiteral("all");
    case BrowseEntriesModel::Kind::Country:
        return QStringLiteral("country");
    case BrowseEntriesModel::Kind::Category:
        return QStringLiteral("category");
    case BrowseEntriesModel::Kind::Spacer:
        return QStringLiteral("spacer");
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new kind is not handled.
    return {};
}

} // namespace

// ---------------------------------------------------------------- entries

void BrowseEntriesModel::setEntries(QList<Entry> entries) {
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    // Raised after the reset is complete, so whoever reacts to the revision reads the new rows.
    ++m_revision;
    Q_EMIT revisionChanged();
}

// Re-evaluates the predicate for every entry but reports only rows whose flag flips, which lets a
// view keep its delegates and scroll position instead of going through a reset. The revision rises
// even when no row changed, because headers computed outside the rows depend on the choice too.
void BrowseEntriesModel::select(const std::function<bool(const Entry &)> &isSelected) {
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const bool selected = isSelected(m_entries.at(i));
        if (selected != m_entries.at(i).selected) {
            m_entries[i].selected = selected;
            const QModelIndex at = index(static_cast<int>(i));
            Q_EMIT dataChanged(at, at, {SelectedRole});
        }
    }
    ++m_revision;
    Q_EMIT revisionChanged();
}

int BrowseEntriesModel::rowCount(const QModelIndex &parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant BrowseEntriesModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &e = m_entries.at(index.row());
    switch (role) {
    case KindRole:
        return kindName(e.kind);
    case LabelRole:
        return e.label;
    case IconRole:
        return e.icon;
    case CountRole:
        return e.count;
    case SelectedRole:
        return e.selected;
    case IndentedRole:
        return e.indented;
    case SectionRole:
        return e.section;
    case TextRole:
        return e.text;
    default:
        return {};
    }
}

QHash<int, QByteArray> BrowseEntriesModel::roleNames() const {
    return {{KindRole, "kind"},         {LabelRole, "label"},       {IconRole, "icon"},
            {CountRole, "count"},       {SelectedRole, "selected"}, {IndentedRole, "indented"},
            {SectionRole, "section"},   {TextRole, "text"}};
}

// ---------------------------------------------------------------- lines

void BrowseLinesModel::setGroups(QList<Group> groups, int columns, bool headers) {
    // Lays the groups out as lines of at most m_columns items. m_firstLine holds running totals
    // with one extra entry at the end: groups of 5 and 3 items in 4 columns take 2 and 1 lines,
    // giving {0, 2, 3}. The last entry is therefore the total line count, and neighbouring entries
    // give the line count of a group.
    beginResetModel();
    m_groups = std::move(groups);
    // The column count is a divisor below, so it must not be zero.
    m_columns = std::max(1, columns);
    m_headers = headers;
    m_firstLine.assign(static_cast<std::size_t>(m_groups.size()) + 1, 0);
    for (qsizetype g = 0; g < m_groups.size(); ++g) {
        // Division rounded up: 5 items in 4 columns give (5 + 3) / 4 = 2 lines. A group with no
        // items takes no line.
        const int lines = (m_groups.at(g).count + m_columns - 1) / m_columns;
        m_firstLine[static_cast<std::size_t>(g) + 1] = m_firstLine[static_cast<std::size_t>(g)] + lines;
    }
    endResetModel();
}

// Reads back the "g" plus number that SectionRole hands out. The empty section used without
// headers gives -1, as does a number left over from a longer set of groups, and both title and
// count then come back empty.
int BrowseLinesModel::groupAt(const QString &section) const {
    if (!section.startsWith(QLatin1Char('g')))
        return -1;
    bool ok = false;
    const int group = section.mid(1).toInt(&ok);
    return ok && group >= 0 && group < m_groups.size() ? group : -1;
}

QString BrowseLinesModel::groupTitle(const QString &section) const {
    const int group = groupAt(section);
    return group < 0 ? QString() : m_groups.at(group).title;
}

QString BrowseLinesModel::groupCount(const QString &section) const {
    const int group = groupAt(section);
    return group < 0 ? QString() : m_groups.at(group).countText;
}

int BrowseLinesModel::rowCount(const QModelIndex &parent) const {
    // back() needs at least one entry, so a model whose line table is still empty reports no rows.
    return parent.isValid() || m_firstLine.empty() ? 0 : m_firstLine.back();
}

QVariant BrowseLinesModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int line = index.row();
    // The group whose lines hold this one.
    const auto after = std::upper_bound(m_firstLine.cbegin(), m_firstLine.cend(), line);
    const int group = static_cast<int>(after - m_firstLine.cbegin()) - 1;
    const Group &g = m_groups.at(group);
    const int lineInGroup = line - m_firstLine[static_cast<std::size_t>(group)];
    const int lines = m_firstLine[static_cast<std::size_t>(group) + 1] - m_firstLine[static_cast<std::size_t>(group)];
    switch (role) {
    case SectionRole:
        return m_headers ? QStringLiteral("g") + QString::number(group) : QString();
    case FirstRole:
        // A position in the shown rows, not in the whole list: a group starting at 10 with 4
        // columns has its second line at 14.
        return g.first + lineInGroup * m_columns;
    case CountRole:
        // The last line of a group may be short: 5 items in 4 columns give 4, then min(4, 5 - 4) =
        // 1.
        return std::min(m_columns, g.count - lineInGroup * m_columns);
    case TopPaddingRole:
        // The outer padding goes to the first and last line of a group; lines in between are
        // parted by the row spacing alone. A group of a single line gets the padding on both
        // sides.
        return lineInGroup == 0 ? kPadding : 0.0;
    case BottomPaddingRole:
        return lineInGroup == lines - 1 ? kPadding : kRowSpacing;
    default:
        return {};
    }
}

QHash<int, QByteArray> BrowseLinesModel::roleNames() const {
    return {{SectionRole, "section"},
            {FirstRole, "first"},
            {CountRole, "count"},
            {TopPaddingRole, "topPadding"},
            {BottomPaddingRole, "bottomPadding"}};
}

// ---------------------------------------------------------------- browse model

CategoryBrowseModel::CategoryBrowseModel(QObject *parent)
    : QObject(parent), m_sidebar(new BrowseEntriesModel(this)), m_chips(new BrowseEntriesModel(this)),
      m_shownModel(new MediaListModel(this)), m_lines(new BrowseLinesModel(this)) {
    m_language = language();
    connect(&localeProvider(), &LocaleNotifier::changed, this, &CategoryBrowseModel::onLanguageChanged);
    // The heading line contains the number of shown items, so a new count is a new heading.
    connect(m_shownModel, &MediaListModel::countChanged, this, &CategoryBrowseModel::headingChanged);
    updateGrid();
}

CategoryBrowseModel::~CategoryBrowseModel() {
    // Asks running workers to end early without waiting for them. Their functions hold copies and
    // shared pointers rather than this object, so they may finish after it is gone.
    if (m_prepareStop)
        m_prepareStop->store(true);
    if (m_shownStop)
        m_shownStop->store(true);
}

// True until the installed index belongs to the current list. The old index stays in use
// meanwhile, so the panel keeps its earlier content while a new list is worked through.
bool CategoryBrowseModel::loading() const { return !m_index || !sameSnapshot(m_index->items, m_items); }

QString CategoryBrowseModel::otherLabel() const { return morvet::tr(QStringLiteral("common.other")); }

QString CategoryBrowseModel::language() const {
    const LocaleState *state = localeProvider().state().valueOrNull();
    // Without a locale state the model falls back to Turkish.
    return state ? state->code : QStringLiteral("tr");
}

void CategoryBrowseModel::setItems(MediaItemList items) {
    if (sameSnapshot(items, m_items))
        return;
    const bool hadItems = !m_items.isEmpty();
    m_items = std::move(items);
    // Signals only a change between empty and not empty; replacing one filled list by another is
    // announced through loadingChanged and the later results.
    if (hadItems != !m_items.isEmpty())
        Q_EMIT itemsChanged();
    Q_EMIT loadingChanged();
    prepare(true);
}

void CategoryBrowseModel::setSmartCategories(QList<SmartCategoryDef> defs) {
    // The categories do not depend on the collections, so the index is kept and only the
    // collections' rows are derived again.
    m_defs = std::move(defs);
    prepare(false);
}

void CategoryBrowseModel::refreshCollections() { prepare(false); }

// Starts the first stage: derives or reuses the index, runs the collection filters and hands both
// to installPrepared(). Each call supersedes the one before it.
void CategoryBrowseModel::prepare(bool rebuildIndex) {
    // The stop flag merely saves work, since a worker may already be done when it is set. The
    // generation decides whether a result still counts.
    const quint64 generation = ++m_prepareGeneration;
    if (m_prepareStop)
        m_prepareStop->store(true);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_prepareStop = stop;

    const MediaItemList items = m_items;
    const QString other = otherLabel();
    std::shared_ptr<const BrowseIndex> reuse = rebuildIndex ? nullptr : m_index;
    // Reuse needs both the same list and the same "other" label. If collections are refreshed
    // while a new list is still being worked through, m_index belongs to the old list, and the
    // index must be built after all.
    if (reuse && !(sameSnapshot(reuse->items, items) && reuse->otherLabel == other))
        reuse = nullptr;
    const QList<SmartCategoryDef> defs = m_defs;
    // Captures values instead of this: the function may run on a worker thread while the members
    // change. The list copies share their buffers, so capturing them is cheap.
    auto work = [items, other, reuse, defs, stop]() {
        Prepared prepared;
        prepared.index = reuse ? reuse : buildBrowseIndex(items, other, stop.get());
        if (!prepared.index) {
            prepared.cancelled = true;
            return prepared;
        }
        const qint32 size = static_cast<qint32>(items.size());
        for (const SmartCategoryDef &def : defs) {
            // Checked between filters; a filter that has started runs to its end.
            if (stop->load()) {
                prepared.cancelled = true;
                return prepared;
            }
            // A definition without a filter still adds an empty entry, which keeps the collections
            // at the same positions as their ids.
            BrowseRows rows = def.filter ? def.filter(items) : BrowseRows();
            // Positions outside the list are the filter's mistake: left out.
            rows.removeIf([size](qint32 p) { return p < 0 || p >= size; });
            prepared.collections.append(std::move(rows));
        }
        return prepared;
    };
    // Taken from the same definitions the filters come from. m_defs may be replaced before a
    // worker finishes, so reading the ids later could pair them with the wrong rows.
    QStringList ids;
    for (const SmartCategoryDef &def : defs)
        ids.append(def.id);

    // Small lists are done on the spot: entries are up to date when the call returns, and no
    // watcher is needed.
    if (items.size() < kWorkerFrom) {
        Prepared prepared = work();
        m_collectionIds = ids;
        installPrepared(std::move(prepared));
        return;
    }
    auto *watcher = new QFutureWatcher<Prepared>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, ids] {
        // Deferred deletion, because the watcher is still emitting the signal being handled; done
        // before the check so that overtaken watchers go away too.
        watcher->deleteLater();
        if (generation != m_prepareGeneration)
            return; // a newer list, label or set of collections overtook it
        // Must come before installPrepared(), which looks up collection rows by id while it builds
        // the entries and the shown rows.
        m_collectionIds = ids;
        installPrepared(watcher->result());
    });
    // Set after connecting, so that a quickly finished future cannot be missed.
    watcher->setFuture(QtConcurrent::run(work));
}

void CategoryBrowseModel::installPrepared(Prepared prepared) {
    if (prepared.cancelled || !prepared.index)
        return;
    // Index and collections are replaced together, since the collections' rows are positions in
    // that index's list. Entries and shown rows are then derived from both.
    m_index = std::move(prepared.index);
    m_collections = std::move(prepared.collections);
    rebuildEntries();
    recompute();
    Q_EMIT loadingChanged();
    Q_EMIT headingChanged();
}

// Starts the second stage: turns the current choice and search text into the shown rows. Without
// an index it does nothing; choice and text are kept, and installPrepared() calls it again once
// there is one.
void CategoryBrowseModel::recompute() {
    if (!m_index)
        return;
    const quint64 generation = ++m_shownGeneration;
    if (m_shownStop)
        m_shownStop->store(true);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_shownStop = stop;

    BrowseBase base;
    // The order matters: a collection wins over a category, and a category over its prefix,
    // because selectSub() stores the prefix along with the category. With all three null the base
    // stays the whole list.
    if (!m_smartId.isNull()) {
        base.kind = BrowseBase::Kind::Rows;
        base.rows = collectionRows(m_smartId);
    } else if (!m_category.isNull()) {
        base.kind = BrowseBase::Kind::Rows;
        const auto it = m_index->categoryOf.constFind(m_category);
        // A chosen category that the new list lacks leaves the rows empty; the panel then shows
        // nothing rather than everything.
        if (it != m_index->categoryOf.cend())
            base.rows = m_index->categories.at(it.value()).rows;
    } else if (!m_prefix.isNull()) {
        base.kind = BrowseBase::Kind::Prefix;
        base.prefix = m_prefix;
    }
    const QStringList tokens = searchTokens(m_searchText);
    const bool groupedView = grouped();
    // The shared pointer keeps the index alive for the worker even if m_index is replaced
    // meanwhile.
    const std::shared_ptr<const BrowseIndex> index = m_index;
    auto work = [index, base, tokens, groupedView, stop] {
        return computeBrowseShown(*index, base, tokens, groupedView, stop.get());
    };
    if (index->items.size() < kWorkerFrom) {
        installShown(work());
        return;
    }
    auto *watcher = new QFutureWatcher<BrowseShown>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, index] {
        watcher->deleteLater();
        // Rows are positions in the index they were computed from, so a result for another index
        // must not be installed.
        if (generation != m_shownGeneration || index != m_index)
            return; // a newer choice, search text or list overtook it
        installShown(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(work));
}

void CategoryBrowseModel::installShown(BrowseShown shown) {
    if (shown.cancelled)
        return;
    m_shown = std::move(shown);
    // m_shown's rows and group numbers refer to this index. After a new list arrives, m_index can
    // be ahead of m_shown until the worker finishes, so code that reads m_shown has to go through
    // m_shownIndex.
    m_shownIndex = m_index;
    m_shownReady = true;
    m_shownModel->setItems(m_shownIndex->items, m_shown.rows);
    rebuildLines();
    Q_EMIT headingChanged();
    Q_EMIT selectionChanged();
    Q_EMIT shownUpdated();
}

// Builds both navigation lists from the index. The sidebar lists categories bucket by bucket and
// gets its prefix headers through the section names and bucketHeader(); the chips have no sections
// to scroll through, so prefixes appear there as entries of their own.
void CategoryBrowseModel::rebuildEntries() {
    using Entry = BrowseEntriesModel::Entry;
    using Kind = BrowseEntriesModel::Kind;
    QList<Entry> side;
    QList<Entry> chips;
    if (!m_index) {
        m_sidebar->setEntries({});
        m_chips->setEntries({});
        return;
    }
    if (!m_defs.isEmpty()) {
        side.append({Kind::Heading, morvet::tr(QStringLiteral("common.collections")), {}, 0, false, false, kTopSection});
        for (const SmartCategoryDef &def : m_defs) {
            // An id whose rows are not worked out yet counts as 0.
            const int count = static_cast<int>(collectionRows(def.id).size());
            Entry entry{Kind::Smart, def.label, def.icon, count, false, false, kTopSection};
            entry.key = def.id;
            entry.text = withCount(def.label, count);
            side.append(entry);
            chips.append(entry);
        }
        side.append({Kind::Divider, {}, {}, 0, false, false, kTopSection});
    }
    side.append({Kind::Heading, morvet::tr(QStringLiteral("common.categories")), {}, 0, false, false, kTopSection});
    const int all = static_cast<int>(m_index->items.size());
    side.append({Kind::All, morvet::tr(QStringLiteral("common.all")), {}, all, false, false, kTopSection});
    const QString allChip = morvet::tr(QStringLiteral("common.all"));
    chips.append({Kind::All, allChip, {}, all, false, false, {}, withCount(allChip, all)});

    // Collected apart so that the category chips of all buckets follow the last prefix chip.
    QList<Entry> categoryChips;
    for (qsizetype b = 0; b < m_index->buckets.size(); ++b) {
        const BrowseBucket &bucket = m_index->buckets.at(b);
        const bool prefixed = !bucket.prefix.isEmpty();
        const QString section = prefixed ? bucketSection(static_cast<int>(b)) : kRestSection;
        if (prefixed) {
            const QString label = CountryNames::labelWithCode(bucket.prefix, m_language);
            Entry country{Kind::Country, label, {}, bucket.count, false, false, section, withCount(label, bucket.count)};
            country.prefix = bucket.prefix;
            chips.append(country);
        }
        for (const int c : bucket.categories) {
            const BrowseCategory &category = m_index->categories.at(c);
            const int count = static_cast<int>(category.rows.size());
            Entry entry{Kind::Category, category.label, {}, count, false, prefixed, section,
                        withCount(category.label, count)};
            // The raw name is the identity: the choice stores it and categoryOf is keyed by it.
            // Labels are for display, and two categories from different buckets may share one.
            entry.key = category.raw;
            entry.prefix = bucket.prefix;
            side.append(entry);
            categoryChips.append(entry);
        }
    }
    // Carries the rest section even when every bucket has a prefix, so the list ends in a section
    // for which bucketHeader() shows nothing.
    side.append({Kind::Spacer, {}, {}, 0, false, false, kRestSection});
    chips.append(categoryChips);

    m_sidebar->setEntries(std::move(side));
    m_chips->setEntries(std::move(chips));
    // Fresh entries start unselected, so the current choice has to be applied again.
    updateSelectedEntries();
}

void CategoryBrowseModel::updateSelectedEntries() {
    using Entry = BrowseEntriesModel::Entry;
    using Kind = BrowseEntriesModel::Kind;
    const auto isSelected = [this](const Entry &e) {
        switch (e.kind) {
        case Kind::Smart:
            return !m_smartId.isNull() && e.key == m_smartId;
        case Kind::All:
            return grouped();
        case Kind::Country:
            // A category chosen inside a bucket also sets m_prefix; the test for a null category
            // keeps the prefix from being marked along with it.
            return m_category.isNull() && !m_prefix.isNull() && e.prefix == m_prefix;
        case Kind::Category:
            return !m_category.isNull() && e.key == m_category;
        default:
            return false;
        }
    };
    m_sidebar->select(isSelected);
    m_chips->select(isSelected);
}

// Turns the shown groups into line groups for the current column count. Runs after new rows, a new
// column count or a new language, none of which needs the search to be repeated.
void CategoryBrowseModel::rebuildLines() {
    QList<BrowseLinesModel::Group> groups;
    if (!m_shown.groups.isEmpty()) {
        // Upper-casing goes through the panel's language, as case rules differ: Turkish pairs "i"
        // with a dotted capital.
        const QLocale locale(m_language);
        const LocaleFormat format = LocaleFormat::current();
        for (const BrowseShown::Group &g : m_shown.groups) {
            const QString title = g.group == BrowseIndex::kOtherGroup
                                      ? locale.toUpper(m_shownIndex->otherLabel)
                                      : CountryNames::labelWithCode(m_shownIndex->groupCodes.at(g.group), m_language);
            groups.append({title, QStringLiteral("\u00B7 ") + format.integer(g.count), g.first, g.count});
        }
    } else if (!m_shown.rows.isEmpty()) {
        // Ungrouped rows form one untitled group over everything, and the header flag below turns
        // its section off. With no rows there is no group and hence no line.
        groups.append({{}, {}, 0, static_cast<int>(m_shown.rows.size())});
    }
    m_lines->setGroups(std::move(groups), m_cells.columns, !m_shown.groups.isEmpty());
}

void CategoryBrowseModel::updateGrid() {
    // The grid is padded left and right, so the cells share the width without both paddings.
    const GridCells cells = gridCells(m_gridWidth - 2 * BrowseLinesModel::kPadding, m_maxExtent,
                                      BrowseLinesModel::kColumnSpacing, m_aspect);
    const bool columnsChanged = cells.columns != m_cells.columns;
    m_cells = cells;
    // Lines depend on the column count alone; a resize that only stretches the cells leaves them
    // as they are and is announced by gridChanged.
    if (columnsChanged && m_shownReady)
        rebuildLines();
    Q_EMIT gridChanged();
}

BrowseRows CategoryBrowseModel::collectionRows(const QString &id) const {
    const qsizetype at = m_collectionIds.indexOf(id);
    // An unknown id gives no rows.
    return at >= 0 && at < m_collections.size() ? m_collections.at(at) : BrowseRows();
}

CategorySelection CategoryBrowseModel::selection() const {
    CategorySelection selection{m_smartId, m_prefix, selectedLabel(), m_category, {}};
    if (!m_shownIndex)
        return selection;
    // The selection holds the choice before the search, so typing does not narrow it. The whole
    // list is shared rather than copied item by item; other choices are gathered through their
    // positions in the shown index.
    if (m_shown.baseIsAll) {
        selection.items = m_shownIndex->items;
    } else {
        selection.items.reserve(m_shown.baseRows.size());
        for (const qint32 p : m_shown.baseRows)
            selection.items.append(m_shownIndex->items.at(p));
    }
    return selection;
}

void CategoryBrowseModel::setTitle(const QString &title) {
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
    Q_EMIT headingChanged();
}

void CategoryBrowseModel::setWindowWidth(qreal width) {
    // qFuzzyCompare is relative and does not work against zero, so both sides are shifted by one;
    // a width may well be 0 before layout.
    if (qFuzzyCompare(width + 1, m_windowWidth + 1))
        return;
    m_windowWidth = width;
    Q_EMIT windowWidthChanged();
}

void CategoryBrowseModel::setGridWidth(qreal width) {
    if (qFuzzyCompare(width + 1, m_gridWidth + 1))
        return;
    m_gridWidth = width;
    updateGrid();
}

void CategoryBrowseModel::setMaxCrossAxisExtent(qreal extent) {
    if (qFuzzyCompare(extent, m_maxExtent))
        return;
    m_maxExtent = extent;
    updateGrid();
}

void CategoryBrowseModel::setChildAspectRatio(qreal aspect) {
    if (qFuzzyCompare(aspect, m_aspect))
        return;
    m_aspect = aspect;
    updateGrid();
}

void CategoryBrowseModel::setSearchText(const QString &text) {
    if (text == m_searchText)
        return;
    // Different text can mean the same search: a trailing space after "news" changes the text but
    // not the tokens, so the rows are left alone.
    const bool tokensChanged = searchTokens(text) != searchTokens(m_searchText);
    m_searchText = text;
    Q_EMIT searchTextChanged();
    if (tokensChanged)
        recompute();
}

QString CategoryBrowseModel::selectedLabel() const {
    if (m_category.isNull())
        return {};
    if (!m_index)
        return m_category;
    const auto it = m_index->categoryOf.constFind(m_category);
    if (it != m_index->categoryOf.cend())
        return m_index->categories.at(it.value()).label;
    // The category is not in this list, but its label can still be derived from the name, which
    // keeps the heading readable.
    return m_index->parseCategory(m_category).second;
}

QString CategoryBrowseModel::heading() const {
    // Same precedence as in recompute(). A collection whose definition is gone falls back to the
    // title.
    if (!m_smartId.isNull()) {
        for (const SmartCategoryDef &def : m_defs) {
            if (def.id == m_smartId)
                return def.label;
        }
        return m_title;
    }
    if (!m_category.isNull())
        return selectedLabel();
    if (!m_prefix.isNull())
        return m_prefix;
    return m_title;
}

QString CategoryBrowseModel::headingLine() const { return heading() + QStringLiteral("  ") + countLine(); }

QString CategoryBrowseModel::countLine() const {
    return QStringLiteral("\u00B7  ") + LocaleFormat::current().integer(shownCount());
}

// The single place where the choice changes. Null and empty strings compare equal in Qt, so
// isNull() is compared as well; otherwise going from "nothing chosen" to a category with an empty
// name would be taken for no change.
void CategoryBrowseModel::choose(QString smartId, QString category, QString prefix) {
    if (smartId == m_smartId && smartId.isNull() == m_smartId.isNull() && category == m_category &&
        category.isNull() == m_category.isNull() && prefix == m_prefix && prefix.isNull() == m_prefix.isNull())
        return;
    m_smartId = std::move(smartId);
    m_category = std::move(category);
    m_prefix = std::move(prefix);
    Q_EMIT choiceChanged();
    Q_EMIT headingChanged();
    // Marks the entries at once, while the rows may follow later from a worker.
    updateSelectedEntries();
    recompute();
}

// A null id would mean "no collection", so it is turned into an empty one and still counts as a
// choice. selectCountry() and selectSub() do the same for their main argument.
void CategoryBrowseModel::selectSmart(const QString &id) { choose(id.isNull() ? QStringLiteral("") : id, {}, {}); }

void CategoryBrowseModel::selectAll() { choose({}, {}, {}); }

void CategoryBrowseModel::selectCountry(const QString &prefix) {
    choose({}, {}, prefix.isNull() ? QStringLiteral("") : prefix);
}

void CategoryBrowseModel::selectSub(const QString &rawCategory, const QString &bucketPrefix) {
    // The reverse for the prefix: the bucket without a prefix passes an empty string, which has to
    // become null, or it would count as a chosen prefix.
    choose({}, rawCategory.isNull() ? QStringLiteral("") : rawCategory,
           bucketPrefix.isEmpty() ? QString() : bucketPrefix);
}

void CategoryBrowseModel::pickSidebar(int row) {
    const QList<BrowseEntriesModel::Entry> &entries = m_sidebar->entries();
    if (row < 0 || row >= entries.size())
        return;
    const BrowseEntriesModel::Entry &e = entries.at(row);
    switch (e.kind) {
    case BrowseEntriesModel::Kind::Smart:
        selectSmart(e.key);
        break;
    case BrowseEntriesModel::Kind::All:
        selectAll();
        break;
    case BrowseEntriesModel::Kind::Country:
        selectCountry(e.prefix);
        break;
    case BrowseEntriesModel::Kind::Category:
        selectSub(e.key, e.prefix);
        break;
    // Headings, dividers and spacers choose nothing.
    default:
        break;
    }
}

void CategoryBrowseModel::pickChip(int row) {
    // Chip rows count in the chips' own order, so a row number cannot be exchanged with the
    // sidebar's.
    const QList<BrowseEntriesModel::Entry> &entries = m_chips->entries();
    if (row < 0 || row >= entries.size())
        return;
    const BrowseEntriesModel::Entry &e = entries.at(row);
    switch (e.kind) {
    case BrowseEntriesModel::Kind::Smart:
        selectSmart(e.key);
        break;
    case BrowseEntriesModel::Kind::All:
        selectAll();
        break;
    case BrowseEntriesModel::Kind::Country:
        selectCountry(e.prefix);
        break;
    case BrowseEntriesModel::Kind::Category:
        selectSub(e.key, e.prefix);
        break;
    default:
        break;
    }
}

void CategoryBrowseModel::pickBucket(const QString &section) {
    const int bucket = bucketOfSection(section);
    // Sections such as "top" and "rest" give -1 and are ignored, as is a number beyond the current
    // buckets.
    if (m_index && bucket >= 0 && bucket < m_index->buckets.size())
        selectCountry(m_index->buckets.at(bucket).prefix);
}

QVariantMap CategoryBrowseModel::bucketHeader(const QString &section, int revision) const {
    // The value is not needed, but a binding that passes the entries' revision is evaluated again
    // whenever it rises, and so picks up new counts and a new choice.
    Q_UNUSED(revision);
    const int bucket = bucketOfSection(section);
    if (!m_index || bucket < 0 || bucket >= m_index->buckets.size())
        return {{QStringLiteral("visible"), false}};
    const BrowseBucket &b = m_index->buckets.at(bucket);
    return {{QStringLiteral("visible"), true},
            {QStringLiteral("label"), CountryNames::labelWithCode(b.prefix, m_language)},
            {QStringLiteral("count"), b.count},
            {QStringLiteral("selected"), m_category.isNull() && !m_prefix.isNull() && m_prefix == b.prefix}};
}

QVariant CategoryBrowseModel::item(int row) const { return QVariant::fromValue(m_shownModel->itemAt(row)); }

void CategoryBrowseModel::activate(int row) {
    const MediaItem item = m_shownModel->itemAt(row);
    // A null item is not reported as activated.
    if (!item.isNull())
        Q_EMIT itemActivated(item);
}

void CategoryBrowseModel::onLanguageChanged() {
    const QString language = this->language();
    const bool languageChanged = language != m_language;
    // Updated before anything is rebuilt, since entries and group titles are labelled in
    // m_language.
    m_language = language;
    const bool pending = !m_index || !sameSnapshot(m_index->items, m_items);
    // The "other" label is part of the index, so a different one needs a new build. Work still
    // pending was started with the old label; preparing again raises the generation and discards
    // it. A generation of 0 means that nothing was ever prepared, so there is nothing to redo.
    if ((m_index && m_index->otherLabel != otherLabel()) || (pending && m_prepareGeneration > 0)) {
        // The "other" category is named in the new language: derived anew
        // (also when a list is still being worked through in the old one).
        prepare(true);
        return;
    }
    // The index still fits; only the texts made from it change, and the shown rows are kept.
    if (languageChanged && m_index) {
        rebuildEntries();
        rebuildLines();
        Q_EMIT headingChanged();
    }
}

} // namespace morvet
