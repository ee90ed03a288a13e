/*
 * Checks how the shell derives its navigation from a width and a location. The static functions
 * map a location to a primary route, a rail index and a bar index; the same answers are then read
 * back through a ShellModel and its item models. Labels come from the app-wide language state, so
 * a global environment sets temporary folders before the first test and drops the scope after the
 * last. None of the tests here resets that scope in between.
 */
#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"
#include "shared/widgets/shell/shell_model.h"

#include "support/async.h"
#include "support/model_tester.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;

namespace {
// The labels come from the language state, which reads the user folders:
// keep them in a temporary place.
class TempFolders : public ::testing::Environment {
public:
    void SetUp() override {
        AppPaths::setRootsForTesting(m_dir.filePath("support"), m_dir.filePath("docs"));
    }
    // The scope goes first, while the roots still name the temporary folders; with the roots
    // cleared first, a service being torn down could look at other paths.
    void TearDown() override {
        AppScope::resetForTesting();
        AppPaths::setRootsForTesting({}, {});
    }
    QTemporaryDir m_dir;
};
// Registered during static initialisation, before a test runs; googletest takes ownership of the
// object, so nothing here deletes it.
const auto *g_folders = ::testing::AddGlobalTestEnvironment(new TempFolders);
} // namespace

// The limit is inclusive. Going back to 320 shows that the answer follows the current width and
// does not stick once wide.
TEST(ShellModel, RailFrom720AndTheBottomBarBelow) {
    ShellModel model;
    model.setWidth(719);
    EXPECT_FALSE(model.wide());
    model.setWidth(720);
    EXPECT_TRUE(model.wide());
    model.setWidth(1920);
    EXPECT_TRUE(model.wide());
    model.setWidth(320);
    EXPECT_FALSE(model.wide());
}

TEST(ShellModel, TwelveItemsFivePrimarySevenInTheMoreSheet) {
    const auto &items = ShellModel::navItems();
    ASSERT_EQ(items.size(), 12);
    QStringList routes;
    for (const auto &item : items)
        routes.append(item.route);
    EXPECT_EQ(routes, QStringList({"/home", "/live", "/movies", "/series", "/search", "/library", "/ratings",
                                   "/watchlists", "/continue", "/history", "/settings", "/profile"}));
    ShellModel model;
    EXPECT_EQ(model.primaryItems().size(), 5);
    EXPECT_EQ(model.moreItems().size(), 7);
    EXPECT_EQ(model.moreItems().first().toMap().value("route"), "/library");
    EXPECT_EQ(model.moreItems().last().toMap().value("route"), "/profile");
}

// A rail index is a position among the twelve items; a bar index is the position of a primary
// item, or 5 for the rest. So /watchlists/abc has no primary route, 7 in the rail and 5 in the
// bar. Detail pages count for a section: /movie, /person and /tag select /movies.
TEST(ShellModel, SelectionFollowsTheLocation) {
    struct Case {
        QString location;
        QString primary;
        int rail;
        int bar;
    };
    const Case cases[] = {
        {"/home", "/home", 0, 0},
        {"/live", "/live", 1, 1},
        {"/movies", "/movies", 2, 2},
        {"/series", "/series", 3, 3},
        {"/search", "/search", 4, 4},
        {"/series/src/12", "/series", 3, 3},
        {"/movie/src/12", "/movies", 2, 2},
        {"/person/Jane%20Doe", "/movies", 2, 2},
        {"/tag/genre/Drama?exclude=x", "/movies", 2, 2},
        {"/library", "", 5, 5},
        {"/ratings", "", 6, 5},
        {"/watchlists", "", 7, 5},
        {"/watchlists/abc", "", 7, 5},
        {"/continue", "", 8, 5},
        {"/history", "", 9, 5},
        {"/settings", "", 10, 5},
        {"/profile", "", 11, 5},
        // The sources are managed under the settings.
        {"/sources", "", 10, 5},
        {"/sources/add", "", 10, 5},
        {"/player", "", 0, 5},
        {"/homework", "", 0, 5},
    };
    // A match has to end at a segment boundary: /homework begins with /home but is no part of it.
    // A location that belongs to no item gives rail 0, bar 5 and an empty primary route.
    for (const Case &c : cases) {
        EXPECT_EQ(ShellModel::primaryRouteOf(c.location), c.primary) << c.location.toStdString();
        EXPECT_EQ(ShellModel::selectedRailIndex(c.location), c.rail) << c.location.toStdString();
        EXPECT_EQ(ShellModel::selectedBarIndex(c.location), c.bar) << c.location.toStdString();
    }
    ShellModel model;
    QSignalSpy spy(&model, &ShellModel::locationChanged);
    model.setLocation("/watchlists/abc");
    EXPECT_EQ(model.railIndex(), 7);
    EXPECT_EQ(model.barIndex(), ShellModel::kMoreIndex);
    EXPECT_EQ(spy.count(), 1);
}

// Characters are counted as code points: each emoji takes two UTF-16 units, so a cut after two
// units would leave one emoji in the head instead of two.
TEST(ShellModel, BrandSplitsAfterTwoCharacters) {
    struct Case {
        QString name, head, tail;
    };
    const Case cases[] = {
        {"Morvet", "Mo", "rvet"},
        {"M", "M", ""},
        {"TV", "TV", ""},
        {"", "", ""},
        {QString::fromUtf8("😀😀x"), QString::fromUtf8("😀😀"), "x"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ShellModel::brandHead(c.name), c.head);
        EXPECT_EQ(ShellModel::brandTail(c.name), c.tail);
    }
}

namespace {
QStringList routesOf(const NavItemsModel &model) {
    QStringList out;
    for (int row = 0; row < model.count(); ++row)
        out.append(model.data(model.index(row), NavItemsModel::RouteRole).toString());
    return out;
}
QList<int> selectedRows(const NavItemsModel &model) {
    QList<int> out;
    for (int row = 0; row < model.count(); ++row) {
        if (model.data(model.index(row), NavItemsModel::SelectedRole).toBool())
            out.append(row);
    }
    return out;
}
} // namespace

TEST(ShellModel, ItemModelsForTheRailTheBarAndTheSheet) {
    ShellModel model;
    test::ModelTester rail(model.railItems());
    test::ModelTester footer(model.railFooter());
    test::ModelTester bar(model.barItems());
    test::ModelTester sheet(model.sheetItems());
    // The profile is the twelfth item but sits in the footer, so the rail has eleven rows and rail
    // index 11 becomes row 0 of the footer.
    EXPECT_EQ(routesOf(*model.railItems()), QStringList({"/home", "/live", "/movies", "/series", "/search", "/library",
                                                         "/ratings", "/watchlists", "/continue", "/history",
                                                         "/settings"}));
    EXPECT_EQ(routesOf(*model.railFooter()), QStringList({"/profile"}));
    EXPECT_EQ(routesOf(*model.barItems()), QStringList({"/home", "/live", "/movies", "/series", "/search", ""}));
    const QModelIndex more = model.barItems()->index(5);
    EXPECT_TRUE(model.barItems()->data(more, NavItemsModel::MoreRole).toBool());
    // Compared with tr() and not with a fixed text, so the check holds in whatever language is
    // current.
    EXPECT_EQ(model.barItems()->data(more, NavItemsModel::LabelRole).toString(), morvet::tr("nav.more"));
    EXPECT_EQ(routesOf(*model.sheetItems()), QStringList({"/library", "/ratings", "/watchlists", "/continue",
                                                          "/history", "/settings", "/profile"}));

    struct Case {
        QString location;
        QList<int> rail, footer, bar;
    };
    const Case cases[] = {
        {"/series/src/12", {3}, {}, {3}},
        {"/watchlists/abc", {7}, {}, {5}},
        {"/profile", {}, {0}, {5}},
        {"/sources/add", {10}, {}, {5}},
    };
    QSignalSpy railChanges(model.railItems(), &QAbstractItemModel::dataChanged);
    for (const Case &c : cases) {
        railChanges.clear();
        model.setLocation(c.location);
        EXPECT_EQ(selectedRows(*model.railItems()), c.rail) << c.location.toStdString();
        EXPECT_EQ(selectedRows(*model.railFooter()), c.footer) << c.location.toStdString();
        EXPECT_EQ(selectedRows(*model.barItems()), c.bar) << c.location.toStdString();
        // One change for the row that loses the mark and one for the row that gains it. From
        // /watchlists/abc to /profile the rail just loses row 7, as the mark moves to the footer.
        EXPECT_LE(railChanges.count(), 2) << "only the old and the new row change";
        // The sheet marks no row even for its own routes; row 5 of the bar carries the mark for
        // them.
        EXPECT_TRUE(selectedRows(*model.sheetItems()).isEmpty());
    }
}

TEST(ShellModel, ALocationNoRouteTakesSelectsTheRouteItContinues) {
    struct Case {
        QString location;
        int rail, bar;
    };
    const Case cases[] = {
        {"/live/extra", 1, 1}, {"/movie/1", 2, 2}, {"/library/x", 5, 5}, {"/sources/x/y", 10, 5}, {"/", 0, 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ShellModel::selectedRailIndex(c.location), c.rail) << c.location.toStdString();
        EXPECT_EQ(ShellModel::selectedBarIndex(c.location), c.bar) << c.location.toStdString();
    }
}

TEST(ShellModel, LabelsFollowTheLanguageInPlace) {
    ShellModel model;
    test::ModelTester tester(model.railItems());
    QSignalSpy resets(model.railItems(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(model.railItems(), &QAbstractItemModel::dataChanged);
    test::await(localeProvider().setLocale("de"));
    // Queued signals may still be waiting when the language switch has finished, so they are run
    // before the labels are read.
    test::drainEvents();
    EXPECT_EQ(model.railItems()->data(model.railItems()->index(0), NavItemsModel::LabelRole).toString(), "Startseite");
    EXPECT_EQ(model.barItems()->data(model.barItems()->index(5), NavItemsModel::LabelRole).toString(), "Mehr");
    // A reset would make a view rebuild its rows; the new labels have to arrive through
    // dataChanged on the rows that exist.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changes.count(), 1);
}
