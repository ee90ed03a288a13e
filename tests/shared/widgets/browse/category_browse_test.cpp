// The category browse layout's decisions: buckets and their order, the
// choice and its precedence, the search, the counts, the grouped view, the
// grid, and the "other" category across a language change.
#include "shared/widgets/browse/category_browse_model.h"
#include "shared/widgets/browse/media_list_slice.h"

#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"

#include "support/async.h"
#include "support/model_tester.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using Kind = BrowseEntriesModel::Kind;

namespace {

// Gives the whole test program its own support and documents folders. A gtest environment is set
// up once before the first test and torn down after the last, so the tests share one temporary
// folder, and what one stores there the next can find.
class TempFolders : public ::testing::Environment {
public:
    void SetUp() override { AppPaths::setRootsForTesting(m_dir.filePath("support"), m_dir.filePath("docs")); }
    // The scope is reset while the roots still point into the temporary folder; the other way
    // round, whatever it tears down would already see the cleared roots.
    void TearDown() override {
        AppScope::resetForTesting();
        AppPaths::setRootsForTesting({}, {});
    }
    QTemporaryDir m_dir;
};
// Registered while the program's globals are initialised, hence before the tests run. gtest takes
// ownership of the environment and deletes it, so it must not be deleted here as well.
const auto *g_folders = ::testing::AddGlobalTestEnvironment(new TempFolders);

MediaItem item(const QString &name, const QString &category, int id = 0) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("src");
    f.streamId = QString::number(id);
    f.name = name;
    f.categoryName = category;
    f.kind = MediaKind::Movie;
    return MediaItem(f);
}

// Builds a list from name and category pairs, numbering the stream ids from 1. A null category
// pointer becomes a null string, which is how these tests write an item without a category.
MediaItemList list(std::initializer_list<std::pair<const char *, const char *>> entries) {
    MediaItemList items;
    int id = 0;
    for (const auto &[name, category] : entries)
        items.append(item(QString::fromUtf8(name), category ? QString::fromUtf8(category) : QString(), ++id));
    return items;
}

QStringList names(const MediaListModel &model) {
    QStringList out;
    for (int r = 0; r < model.count(); ++r)
        out.append(model.itemAt(r).name());
    return out;
}

QStringList names(const MediaItemList &items) {
    QStringList out;
    for (const MediaItem &i : items)
        out.append(i.name());
    return out;
}

// One line per entry: "<kind>:<label>:<count>[:sel][:in]@<section>".
QStringList describe(const BrowseEntriesModel &model) {
    // The count is written for headings, dividers and spacers too, where it is 0, so a spacer with
    // no label reads "spacer::0@rest".
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        const BrowseEntriesModel::Entry &e = model.entries().at(r);
        QString line = model.data(model.index(r), BrowseEntriesModel::KindRole).toString() + QLatin1Char(':') +
                       e.label + QLatin1Char(':') + QString::number(e.count);
        if (e.selected)
            line += QStringLiteral(":sel");
        if (e.indented)
            line += QStringLiteral(":in");
        out.append(line + QLatin1Char('@') + e.section);
    }
    return out;
}

QStringList chipTexts(const BrowseEntriesModel &model) {
    QStringList out;
    for (const BrowseEntriesModel::Entry &e : model.entries())
        out.append(e.text + (e.selected ? QStringLiteral(" *") : QString()));
    return out;
}

// Finds the first row with this kind and label, or -1. Rows are looked up rather than written down
// because they differ between the models and move: Çocuk is row 3 of the plain sidebar but chip 4,
// and one collection pushes the sidebar's categories three rows down. Pass the result only to the
// pick method of the model that was searched.
int rowOf(const BrowseEntriesModel &model, Kind kind, const QString &label) {
    for (qsizetype i = 0; i < model.entries().size(); ++i) {
        if (model.entries().at(i).kind == kind && model.entries().at(i).label == label)
            return static_cast<int>(i);
    }
    return -1;
}

// Starts each test from a fresh scope in English, since the expected labels ("Other", "Turkey -
// TR") depend on the language. The locale's first load is awaited before the language is set, so
// the two do not overlap.
class CategoryBrowse : public ::testing::Test {
protected:
    void SetUp() override {
        AppScope::resetForTesting();
        test::await(localeProvider().future());
        test::await(localeProvider().setLocale(QStringLiteral("en")));
    }
    void TearDown() override { AppScope::resetForTesting(); }

    // Prefixes TR, DE, TR and none, in order of first appearance, and an item
    // without a category second.
    static MediaItemList countries() {
        return list({{"Eşkıya", "TR | Filmler"},
                     {"Untitled", nullptr},
                     {"Das Boot", "DE | Filme"},
                     {"Kurtlar Vadisi", "TR | Filmler"},
                     {"Pepee", "TR | Çocuk"},
                     {"Cosmos", "Belgesel"},
                     {"Die Welle", "DE | Filme"}});
    }
};

// TR opens at the first item and DE at the third, so they become b0 and b1. The items without a
// prefix go to "rest" at the end, although Untitled is second in the list.
TEST_F(CategoryBrowse, BucketsFollowTheFirstItemOfEachPrefixAndTheUnprefixedComeLast) {
    CategoryBrowseModel model;
    // The testers are attached before the first items arrive, so they also watch the models being
    // filled.
    test::ModelTester sidebarTester(model.sidebar());
    test::ModelTester chipsTester(model.chips());
    model.setItems(countries());
    // A list this short is worked out inside setItems, so the entries can be read at once, without
    // waiting for a worker.
    ASSERT_FALSE(model.loading());

    // The category counts add up to the list: 2 + 1 + 2 + 1 + 1 = 7. Inside "rest" the first item
    // decides the order again: Other (Untitled, second) comes before Belgesel (Cosmos, sixth).
    EXPECT_EQ(describe(*model.sidebar()), QStringList({
                                              "heading:Categories:0@top",
                                              "all:All:7:sel@top",
                                              "category:Filmler:2:in@b0",
                                              "category:Çocuk:1:in@b0",
                                              "category:Filme:2:in@b1",
                                              "category:Other:1@rest",
                                              "category:Belgesel:1@rest",
                                              "spacer::0@rest",
                                          }));
    // A bucket's count is the sum of its categories, here Filmler 2 + Çocuk 1 = 3.
    EXPECT_EQ(model.bucketHeader("b0").value("label"), "Turkey - TR");
    EXPECT_EQ(model.bucketHeader("b0").value("count"), 3);
    EXPECT_EQ(model.bucketHeader("b1").value("label"), "Germany - DE");
    EXPECT_FALSE(model.bucketHeader("rest").value("visible").toBool());
    // The chips list the buckets before the categories, and the bucket without a prefix gets no
    // chip of its own, just as its header stays hidden in the sidebar.
    EXPECT_EQ(chipTexts(*model.chips()), QStringList({"All · 7 *", "Turkey - TR · 3", "Germany - DE · 2", "Filmler · 2",
                                                      "Çocuk · 1", "Filme · 2", "Other · 1", "Belgesel · 1"}));

    // With collections: their section first, then a divider.
    model.setSmartCategories({{"favs", "Favourites", "\ue87d",
                               [](const MediaItemList &items) {
                                   // A collection answers with row numbers in the list it is
                                   // given, not with items: here rows 6 and 0 of seven, so its
                                   // count is 2.
                                   return BrowseRows{static_cast<qint32>(items.size() - 1), 0};
                               }}});
    EXPECT_EQ(describe(*model.sidebar()).mid(0, 4),
              QStringList({"heading:Collections:0@top", "smart:Favourites:2@top", "divider::0@top",
                           "heading:Categories:0@top"}));
    EXPECT_EQ(model.chips()->entries().first().text, "Favourites · 2");
}

// The separator ": " is learned from the category names themselves. "Mixed: Stuff" contains it too
// but keeps its full name and lands in "rest", so containing the separator is not enough to make a
// bucket.
TEST_F(CategoryBrowse, LearnedSeparatorSplitsEveryName) {
    CategoryBrowseModel model;
    model.setItems(list({{"a", "UK: News"}, {"b", "UK: Sport"}, {"c", "FR: Cinéma"}, {"d", "Mixed: Stuff"}}));
    ASSERT_TRUE(model.index()->decomposer.separator().has_value());
    EXPECT_EQ(describe(*model.sidebar()).mid(2),
              QStringList({"category:News:1:in@b0", "category:Sport:1:in@b0", "category:Cinéma:1:in@b1",
                           "category:Mixed: Stuff:1@rest", "spacer::0@rest"}));
}

// Walks one model through a chain of choices, each made on top of the one before, so every step
// also checks that the earlier choice gave way. The order of the steps matters.
TEST_F(CategoryBrowse, TheChoiceFollowsItsPrecedenceAndTheHeaderSeesIt) {
    CategoryBrowseModel model;
    model.setTitle("Movies");
    model.setItems(countries());
    model.setSmartCategories({{"last", "Last two", "",
                               [](const MediaItemList &items) {
                                   // Rows 6 and 5 of the seven, last first. The reversed order
                                   // lets the test tell the collection's own order from the
                                   // list's.
                                   return BrowseRows{static_cast<qint32>(items.size() - 1),
                                                     static_cast<qint32>(items.size() - 2)};
                               }},
                              {"none", "Nothing", "", [](const MediaItemList &) { return BrowseRows(); }}});
    QSignalSpy selections(&model, &CategoryBrowseModel::selectionChanged);
    EXPECT_TRUE(model.grouped());
    EXPECT_EQ(model.headingLine(), "Movies  ·  7");

    // A category inside bucket TR: the category alone, its label as heading,
    // the prefix TR beside it, the bucket's header not selected.
    model.pickSidebar(rowOf(*model.sidebar(), Kind::Category, "Çocuk"));
    EXPECT_EQ(names(*model.shown()), QStringList({"Pepee"}));
    EXPECT_EQ(model.heading(), "Çocuk");
    EXPECT_FALSE(model.grouped());
    EXPECT_FALSE(model.bucketHeader("b0").value("selected").toBool());
    CategorySelection s = model.selection();
    EXPECT_EQ(s.prefix, "TR");
    EXPECT_EQ(s.rawCategory, "TR | Çocuk");
    EXPECT_EQ(s.label, "Çocuk");
    // Tested with isNull, not isEmpty: a field the choice does not set is a null string, and an
    // empty one that is not null would fail here.
    EXPECT_TRUE(s.smartId.isNull());
    EXPECT_EQ(names(s.items), QStringList({"Pepee"}));
    // Asks for at least one signal, not exactly one, so a choice announced in several steps passes
    // as well.
    EXPECT_GE(selections.count(), 1);

    // The bucket: every item whose category has that prefix, in list order.
    model.pickBucket("b0");
    EXPECT_EQ(names(*model.shown()), QStringList({"Eşkıya", "Kurtlar Vadisi", "Pepee"}));
    EXPECT_EQ(model.heading(), "TR");
    EXPECT_TRUE(model.bucketHeader("b0").value("selected").toBool());
    // Picking the bucket clears the category picked before it; otherwise the list would still be
    // narrowed to Çocuk.
    EXPECT_TRUE(model.selection().rawCategory.isNull());
    EXPECT_TRUE(model.selection().label.isNull());

    // A category of the bucket without prefix leaves the prefix none.
    model.pickChip(rowOf(*model.chips(), Kind::Category, "Other"));
    EXPECT_EQ(names(*model.shown()), QStringList({"Untitled"}));
    EXPECT_TRUE(model.selection().prefix.isNull());
    // For items without a category the localised label itself serves as the raw category, so this
    // value changes with the language.
    EXPECT_EQ(model.selection().rawCategory, "Other");

    // A collection wins over everything and keeps its own order.
    model.selectSmart("last");
    EXPECT_EQ(names(*model.shown()), QStringList({"Die Welle", "Cosmos"}));
    EXPECT_EQ(model.headingLine(), "Last two  ·  2");
    EXPECT_TRUE(model.selection().prefix.isNull());
    EXPECT_EQ(model.selection().smartId, "last");
    model.selectSmart("none");
    EXPECT_TRUE(model.noResults());

    // A category that the new list no longer has: the choice stays, nothing shows.
    model.selectSub("TR | Çocuk", "TR");
    // The new list still has the prefix TR, so falling back to the bucket would show "Yeni". The
    // category keeps its hold instead, and its heading is still split from the raw name although
    // no item carries it.
    model.setItems(list({{"Yeni", "TR | Filmler"}}));
    EXPECT_EQ(model.rawCategory(), "TR | Çocuk");
    EXPECT_EQ(model.heading(), "Çocuk");
    EXPECT_TRUE(model.noResults());

    model.selectAll();
    EXPECT_TRUE(model.grouped());
    EXPECT_EQ(names(model.selection().items), QStringList({"Yeni"}));
}

TEST_F(CategoryBrowse, SearchMatchesSubstringsAndSimilarLongWords) {
    // None of the items has a category, so the grouped view puts them in one group and the shown
    // order stays that of the list.
    const MediaItemList items = list({{"Kurtlar Vadisi Pusu", nullptr},
                                      {"The.Matrix.Reloaded", nullptr},
                                      {"Star_Wars-Episode IV", nullptr},
                                      {"Breaking Bad", nullptr},
                                      {"Bad Boys", nullptr},
                                      {"Çalıkuşu", nullptr},
                                      {"Amélie", nullptr},
                                      {"Доктор Хаус", nullptr},
                                      {"東京物語", nullptr},
                                      {"Up", nullptr},
                                      {"TR: Kanal D", nullptr}});
    struct Case {
        const char *query;
        QStringList shown;
    };
    // The similarity cases fix the line from both sides: a score of 83 is refused and 86 accepted.
    // Matches keep the list's order and are not ranked, so "bad" gives Breaking Bad before Bad
    // Boys.
    const Case cases[] = {
        {"", names(items)},
        {"   ", names(items)},
        {"matrix", {"The.Matrix.Reloaded"}},        // dots read as spaces
        {"the matrix", {"The.Matrix.Reloaded"}},    // every token must match
        {"star-wars", {"Star_Wars-Episode IV"}},    // separators on both sides
        {"bad", {"Breaking Bad", "Bad Boys"}},
        {"bad boys", {"Bad Boys"}},
        {"bda", {}},                                // three letters: substrings only
        {"breakng", {"Breaking Bad"}},              // 6 of 7: 86
        {"reloadd", {"The.Matrix.Reloaded"}},       // 6 of 7: 86
        {"matirx", {}},                             // 5 of 6: 83, under the line
        {"upper", {}},                              // "up" is too short to be compared
        {"KURTLAR", {"Kurtlar Vadisi Pusu"}},       // letter case
        {"ÇALIKUŞU", {"Çalıkuşu"}},                 // case of accented capitals
        {"calikusu", {}},                           // accents are letters of their own
        {"amelie", {}},
        {"ДОКТОР", {"Доктор Хаус"}},
        {"東京", {"東京物語"}},
        {"tr:", {"TR: Kanal D"}},                   // the name as stored, not the display name
    };
    CategoryBrowseModel model;
    model.setItems(items);
    for (const Case &c : cases) {
        // One model serves all the queries, so each text has to replace the one before it
        // completely; a leftover filter would hide items from the next case.
        model.setSearchText(QString::fromUtf8(c.query));
        EXPECT_EQ(names(*model.shown()), c.shown) << c.query;
    }
}

TEST_F(CategoryBrowse, CountsBesideTheChoicesIgnoreTheSearch) {
    CategoryBrowseModel model;
    model.setItems(countries());
    // This collection returns each row, so whatever it hides later can only be the work of the
    // search.
    model.setSmartCategories(
        {{"all", "Everything", "", [](const MediaItemList &items) {
              BrowseRows rows;
              for (qint32 p = 0; p < items.size(); ++p)
                  rows.append(p);
              return rows;
          }}});
    // Taken before the search and compared whole afterwards, so a count, label or order that moved
    // would show up.
    const QStringList sidebar = describe(*model.sidebar());
    const QStringList chips = chipTexts(*model.chips());
    model.setSearchText("die welle");
    EXPECT_EQ(describe(*model.sidebar()), sidebar);
    EXPECT_EQ(chipTexts(*model.chips()), chips);
    EXPECT_EQ(model.bucketHeader("b1").value("count"), 2);
    EXPECT_EQ(model.shownCount(), 1);
    // The heading counts what is shown, unlike the entries beside it: 1 here, while bucket b1
    // keeps its 2.
    EXPECT_TRUE(model.headingLine().endsWith("  ·  1"));
    // The search text stays across choices.
    model.selectSmart("all");
    EXPECT_EQ(names(*model.shown()), QStringList({"Die Welle"}));
}

TEST_F(CategoryBrowse, GroupedViewOrdersGroupsByFirstShownItemWithOtherLast) {
    CategoryBrowseModel model;
    test::ModelTester linesTester(model.lines());
    // Leaves room for exactly two cells of 100 and the gap between them once the side padding is
    // taken off. With a gap s the column count is (200 + s) / (100 + s) rounded up, which is 2.
    model.setGridWidth(2 * BrowseLinesModel::kPadding + 2 * 100 + BrowseLinesModel::kColumnSpacing);
    model.setMaxCrossAxisExtent(100);
    model.setItems(list({{"a1", "Belgesel"},
                         {"t1", "TR | Filmler"},
                         {"d1", "DE | Filme"},
                         {"t2", "TR | Çocuk"},
                         {"n1", nullptr},
                         {"t3", "TR | Filmler"}}));
    EXPECT_EQ(model.columns(), 2);
    // The shown list itself is put in group order: a1 comes first in the source but belongs to the
    // last group. The lines below can therefore name their items as plain runs of rows in this
    // list.
    EXPECT_EQ(names(*model.shown()), QStringList({"t1", "t2", "t3", "d1", "a1", "n1"}));

    struct Line {
        QString section;
        int first, count;
        double top, bottom;
    };
    // Three TR items in two columns take two lines, rows 0 to 1 and row 2. The first line of a
    // group has 24 above it and the last 24 below; between lines of one group there are 18 below
    // the upper and 0 above the lower.
    const Line expected[] = {
        {"g0", 0, 2, 24, 18}, {"g0", 2, 1, 0, 24}, {"g1", 3, 1, 24, 24}, {"g2", 4, 2, 24, 24}};
    BrowseLinesModel &lines = *model.lines();
    // Stops the test if the number differs, since the loop reads exactly these four rows.
    ASSERT_EQ(lines.rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        const QModelIndex at = lines.index(r);
        EXPECT_EQ(lines.data(at, BrowseLinesModel::SectionRole), expected[r].section) << r;
        EXPECT_EQ(lines.data(at, BrowseLinesModel::FirstRole), expected[r].first) << r;
        EXPECT_EQ(lines.data(at, BrowseLinesModel::CountRole), expected[r].count) << r;
        EXPECT_EQ(lines.data(at, BrowseLinesModel::TopPaddingRole).toDouble(), expected[r].top) << r;
        EXPECT_EQ(lines.data(at, BrowseLinesModel::BottomPaddingRole).toDouble(), expected[r].bottom) << r;
    }
    EXPECT_EQ(lines.groupTitle("g0"), "Turkey - TR");
    EXPECT_EQ(lines.groupCount("g0"), "· 3");
    EXPECT_EQ(lines.groupTitle("g2"), "OTHER");

    // The grouped view follows the search; a chosen category is one flat grid.
    model.setSearchText("1");
    EXPECT_EQ(names(*model.shown()), QStringList({"t1", "d1", "a1", "n1"}));
    model.selectSub("TR | Filmler", "TR");
    // An empty section name marks the flat grid, which has no group titles. The search "1" is
    // still in force, so of t1 and t3 only t1 is left, on one line.
    EXPECT_EQ(lines.data(lines.index(0), BrowseLinesModel::SectionRole), "");
    EXPECT_EQ(lines.rowCount(), 1);
}

TEST_F(CategoryBrowse, TheOtherCategoryIsRenamedWithTheLanguage) {
    CategoryBrowseModel model;
    model.setItems(countries());
    ASSERT_NE(rowOf(*model.sidebar(), Kind::Category, "Other"), -1);
    // Holding the old index keeps it alive, so its address cannot be reused and comparing the
    // pointers below really tells old from new.
    const std::shared_ptr<const BrowseIndex> before = model.index();

    test::await(localeProvider().setLocale(QStringLiteral("tr")));
    // Runs whatever the language change left in the event queue before the index is read again.
    test::drainEvents();
    EXPECT_NE(model.index(), before) << "derived again for the new label";
    EXPECT_EQ(rowOf(*model.sidebar(), Kind::Category, "Other"), -1);
    const int other = rowOf(*model.sidebar(), Kind::Category, "Diğer");
    ASSERT_NE(other, -1);
    EXPECT_EQ(model.bucketHeader("b0").value("label"), "Türkiye - TR");
    // Capitals follow the language too: the Turkish i becomes İ, not I.
    EXPECT_EQ(model.lines()->groupTitle("g2"), "DİĞER");
    // Picking by the new label must still find the item without a category, which shows that the
    // label and the raw category were renamed together.
    model.pickSidebar(other);
    EXPECT_EQ(names(*model.shown()), QStringList({"Untitled"}));

    // The same list in the same language keeps its derived data.
    const std::shared_ptr<const BrowseIndex> kept = model.index();
    model.setItems(model.items());
    EXPECT_EQ(model.index(), kept);
}

TEST_F(CategoryBrowse, BigListsWorkOnAWorkerAndTheLastRequestWins) {
    MediaItemList items;
    // Three times the worker threshold, spread over 40 categories. The search below needs an item
    // numbered 9876, so the threshold has to stay above 3292 for this test to hold.
    for (int i = 0; i < 3 * CategoryBrowseModel::kWorkerFrom; ++i)
        items.append(item(QStringLiteral("Film %1").arg(i), QStringLiteral("TR | Kategori %1").arg(i % 40), i));
    CategoryBrowseModel model;
    QSignalSpy updates(&model, &CategoryBrowseModel::shownUpdated);
    model.setItems(items);
    EXPECT_TRUE(model.loading()) << "not on the UI thread";
    // Waits for both: the end of loading and an update of the shown list, since the assertions
    // after it read that list.
    ASSERT_TRUE(test::waitUntil([&] { return !model.loading() && updates.count() > 0; }));
    EXPECT_EQ(model.shownCount(), items.size());

    // Keystrokes in a row: only the last one's result is shown in the end.
    model.setSearchText("film 9");
    model.setSearchText("film 98");
    model.setSearchText("film 9876");
    // Counted after the last keystroke, so the wait below needs an update that arrives later than
    // all three requests.
    const int before = static_cast<int>(updates.count());
    ASSERT_TRUE(test::waitUntil([&] { return updates.count() > before && model.shownCount() == 1; }));
    // Gives a late result of "film 9" or "film 98" the chance to arrive; if it replaced the last
    // one, the next check would see it.
    test::drainEvents();
    EXPECT_EQ(names(*model.shown()), QStringList({"Film 9876"}));
    EXPECT_EQ(model.selection().items.size(), items.size()) << "the header sees the choice before the search";
}

TEST(GridCells, ColumnsAndCellsByWidth) {
    struct Case {
        double width, maxExtent, aspect;
        int columns;
        double cellWidth, cellHeight;
    };
    // A cell and its gap take 180 + 14 = 194, and the columns are the width divided by that,
    // rounded up and at least 1. The gaps come off before the rest is shared: (952 - 4 * 14) / 5 =
    // 179.2, and the height is 179.2 / (2 / 3) = 268.8. Width 0 still gives one column, of size 0.
    const Case cases[] = {
        {952, 180, 2.0 / 3.0, 5, 179.2, 268.8}, // ceil(952 / 194) = 5
        {194, 180, 2.0 / 3.0, 1, 194, 291},     // exactly one cell and its spacing
        {195, 180, 1.0, 2, 90.5, 90.5},
        {100, 180, 16.0 / 9.0, 1, 100, 56.25},  // narrower than one cell
        {0, 180, 1.0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        const GridCells cells = gridCells(c.width, c.maxExtent, 14, c.aspect);
        EXPECT_EQ(cells.columns, c.columns) << c.width;
        EXPECT_NEAR(cells.cellWidth, c.cellWidth, 1e-9) << c.width;
        EXPECT_NEAR(cells.cellHeight, c.cellHeight, 1e-9) << c.width;
    }
}

TEST(MediaListSlice, ShowsARunOfItsSourceAndFollowsIt) {
    MediaListModel source;
    source.setItems(list({{"a", nullptr}, {"b", nullptr}, {"c", nullptr}, {"d", nullptr}, {"e", nullptr}}));
    // Declared after its source and before its tester, so the tester is destroyed first and the
    // source outlives the slice that reads it.
    MediaListSlice slice;
    test::ModelTester tester(&slice);
    slice.setSource(&source);
    slice.setCount(2);
    // Role numbers are looked up by name: "name" comes from the source and is passed through the
    // slice, while "row" is the slice's own and gives the position in the source, not in the
    // slice.
    const int nameRole = source.roleNames().key("name");
    const int rowRole = slice.roleNames().key("row");
    const auto shown = [&] {
        QStringList out;
        for (int r = 0; r < slice.rowCount(); ++r)
            out.append(slice.data(slice.index(r), nameRole).toString() + "@" +
                       slice.data(slice.index(r), rowRole).toString());
        return out;
    };
    EXPECT_EQ(shown(), QStringList({"a@0", "b@1"}));
    // Created after the source and count are set, so only resets from here on are counted.
    QSignalSpy resets(&slice, &QAbstractItemModel::modelReset);
    slice.setFirst(2);
    EXPECT_EQ(shown(), QStringList({"c@2", "d@3"}));
    slice.setFirst(4); // cut at the source's end
    EXPECT_EQ(shown(), QStringList({"e@4"}));
    // The count can be raised while the slice is cut off at row 4; moving back to row 1 then shows
    // the full three.
    slice.setCount(3);
    slice.setFirst(1);
    EXPECT_EQ(shown(), QStringList({"b@1", "c@2", "d@3"}));
    EXPECT_EQ(resets.count(), 0) << "moving a slice changes rows, it does not reset";
    // The source now has one row, so a slice that starts at row 1 is empty. The source's reset is
    // passed on as one reset of the slice.
    source.setItems(list({{"x", nullptr}}));
    EXPECT_EQ(shown(), QStringList());
    EXPECT_EQ(resets.count(), 1);
}

} // namespace
