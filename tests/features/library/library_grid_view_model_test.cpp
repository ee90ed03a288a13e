// The favourites and continue-watching pages: select mode, removals one
// after another, a removal that fails midway, and what a tile opens.
#include "features/library/library_grid_view_model.h"

#include "core/db/app_database.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "features/library/library_providers.h"

#include "support/library_fixture.h"
#include "support/model_tester.h"

#include <gtest/gtest.h>

using namespace morvet;
using namespace std::chrono_literals;
using morvet::test::await;
using morvet::test::waitUntil;
using morvet::test::drainEvents;

namespace {

// The category is what the caption check expects, and the title "Title 3" is what the failure
// notice has to contain.
MediaItem item(const QString &stream, MediaKind kind = MediaKind::Movie) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = stream;
    f.name = QStringLiteral("Title ") + stream;
    f.categoryName = QStringLiteral("Drama");
    f.kind = kind;
    return MediaItem(std::move(f));
}

// Keeps the order of the tiles, so the comparisons check sorting as well as membership.
QStringList keysOf(const LibraryTilesModel &tiles) {
    QStringList out;
    for (const LibraryTile &t : tiles.tiles())
        out << t.key;
    return out;
}

class LibraryGridTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        // Has to run first: it empties AppScope and sets the folders, so anything set up before it
        // would be lost or land elsewhere.
        LibraryTest::SetUp();
        // The notice is compared word for word in English, so the language must not depend on the
        // machine.
        await(localeProvider().setLocale(QStringLiteral("en")));
        // The loader reads the member list at the time it runs, through the captured fixture, so
        // the provider must not be used after the test ends.
        catalogue = std::make_shared<AsyncProvider<MediaItemList>>(
            [this]() -> QCoro::Task<MediaItemList> { co_return items; });
    }

    // Adds the "s|" prefix itself, unlike watch(), which takes the full content id. It toggles, so
    // naming a stream that is already a favourite would remove it.
    void favour(const QStringList &streams) {
        for (const QString &s : streams)
            await(favoritesProvider().toggle(QStringLiteral("s"), QStringLiteral("s|") + s));
    }

    void watch(const QString &contentId, std::chrono::seconds position) {
        await(historyProvider().save({.contentId = contentId, .duration = 1000s, .position = position,
                                      .sourceId = QStringLiteral("s")}));
        // A full second, because the database keeps whole seconds and two saves within one would
        // have no order.
        clock().advanceMs(1000);
    }

    // The table refuses to delete the rows of that content.
    void refuseDeleting(const char *table, const char *contentId) {
        // SQLite's RAISE(ABORT) undoes the statement and reports an error, so the row stays. The
        // names are pasted into the SQL as they are and need to be plain words. The trigger's name
        // is fixed, so a second call on the same database would fail.
        await(db().customStatement(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 WHEN old.content_id = '%2' "
                                                  "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")
                                       .arg(QLatin1String(table), QLatin1String(contentId))));
    }

    MediaItemList items{item("1"), item("2"), item("3"), item("ch", MediaKind::Live), item("ser", MediaKind::Series)};
    std::shared_ptr<AsyncProvider<MediaItemList>> catalogue;
};

} // namespace

TEST_F(LibraryGridTest, SelectModeAndRemovingTheSelectedOnes) {
    // Marked in the order 3, 1, 2, so tiles showing 1, 2, 3 must be following the catalogue.
    favour({"3", "1", "2"});
    LibraryViewModel vm(catalogue);
    test::ModelTester tester(vm.tiles());
    ASSERT_TRUE(waitUntil([&] { return vm.tiles()->count() == 3; }));
    EXPECT_EQ(keysOf(*vm.tiles()), QStringList({"s|1", "s|2", "s|3"})) << "catalogue order";
    EXPECT_EQ(vm.tiles()->data(vm.tiles()->index(0), LibraryTilesModel::CaptionRole), "Drama");

    // From the select button: nothing selected; clicks mark and unmark.
    vm.toggleSelectMode();
    EXPECT_TRUE(vm.selectMode());
    EXPECT_EQ(vm.selectedCount(), 0);
    // Row 0 is marked and unmarked again, which leaves row 2 alone selected.
    vm.activate(0);
    vm.activate(2);
    vm.activate(0);
    EXPECT_EQ(vm.selectedCount(), 1);
    EXPECT_TRUE(vm.tiles()->data(vm.tiles()->index(2), LibraryTilesModel::SelectedRole).toBool());
    vm.toggleSelectMode();
    EXPECT_FALSE(vm.selectMode());
    EXPECT_EQ(vm.selectedCount(), 0) << "leaving select mode empties the selection";

    // From a long press: that tile selected. The close buttons are off.
    vm.longPress(1);
    EXPECT_TRUE(vm.selectMode());
    EXPECT_EQ(vm.selectedCount(), 1);
    // Has no effect in select mode. Events are drained before counting, so a removal that did
    // start would have had its chance to show.
    vm.removeOne(1);
    drainEvents();
    EXPECT_EQ(vm.tiles()->count(), 3);

    // Cancelling the confirmation changes nothing.
    vm.activate(2);
    // Joins row 1 from the long press, so the confirmed removal below covers s|2 and s|3 and
    // leaves s|1.
    vm.askRemoveSelected();
    EXPECT_EQ(vm.confirmKind(), LibraryGridViewModel::ConfirmSelected);
    vm.answerConfirm(false);
    EXPECT_EQ(vm.confirmKind(), LibraryGridViewModel::NoConfirm);
    drainEvents();
    EXPECT_EQ(vm.tiles()->count(), 3);
    EXPECT_TRUE(vm.selectMode());

    vm.askRemoveSelected();
    vm.answerConfirm(true);
    // Waits for both, as the removal runs on after answerConfirm() returns and the tiles follow
    // the store.
    ASSERT_TRUE(waitUntil([&] { return !vm.removing() && vm.tiles()->count() == 1; }));
    EXPECT_EQ(keysOf(*vm.tiles()), QStringList({"s|1"}));
    EXPECT_FALSE(vm.selectMode());
    EXPECT_FALSE(favoritesProvider().state().valueOrNull()->contains("s|2"));

    // Removing the last favourite in select mode leaves select mode by itself.
    vm.longPress(0);
    vm.askRemoveSelected();
    vm.answerConfirm(true);
    ASSERT_TRUE(waitUntil([&] { return vm.empty(); }));
    EXPECT_FALSE(vm.selectMode());
    vm.toggleSelectMode();
    EXPECT_FALSE(vm.selectMode()) << "nothing to select";
    vm.askRemoveAll();
    EXPECT_EQ(vm.confirmKind(), LibraryGridViewModel::NoConfirm) << "clear all is off on an empty list";
}

TEST_F(LibraryGridTest, ARemovalFailingMidwayStopsThereAndSaysWhich) {
    watch(QStringLiteral("s|1"), 500s);
    watch(QStringLiteral("s|3"), 400s);
    // Saved last, so it is the newest. The tile carries the series' key from the parent instead of
    // the episode's, and shows the episode's progress, 300 of 1000 s.
    await(historyProvider().save({.contentId = QStringLiteral("s|ep-7"), .duration = 1000s, .position = 300s,
                                  .sourceId = QStringLiteral("s"), .parentId = QStringLiteral("s|series:ser")}));
    ContinueWatchingViewModel vm(catalogue);
    test::ModelTester tester(vm.tiles());
    ASSERT_TRUE(waitUntil([&] { return vm.tiles()->count() == 3; }));
    EXPECT_EQ(keysOf(*vm.tiles()), QStringList({"s|series:ser", "s|3", "s|1"}));
    EXPECT_DOUBLE_EQ(vm.tiles()->data(vm.tiles()->index(0), LibraryTilesModel::ProgressRole).toDouble(), 0.3);

    // Set up after the saves and aimed at the middle tile, so one removal succeeds before the
    // failure and one is still waiting after it.
    refuseDeleting("watch_history", "s|3");
    vm.toggleSelectMode();
    for (int row = 0; row < 3; ++row)
        vm.activate(row);
    vm.askRemoveSelected();
    // Removals follow the tile order: the series goes, s|3 is refused, and s|1 is not attempted
    // although nothing blocks it.
    vm.answerConfirm(true);
    ASSERT_TRUE(waitUntil([&] { return !vm.removing() && vm.notice()->shown(); }));
    EXPECT_EQ(keysOf(*vm.tiles()), QStringList({"s|3", "s|1"})) << "the series went, the failed one and the one after stay";
    EXPECT_TRUE(vm.selectMode()) << "select mode stays after a failure";
    EXPECT_TRUE(vm.notice()->isError());
    EXPECT_TRUE(vm.notice()->text().contains("Title 3")) << vm.notice()->text().toStdString();
    EXPECT_EQ(vm.notice()->text(), "Could not remove Title 3: the change could not be written")
        << "never the database's own words";
    // The store is checked beside the tiles: s|3 and s|1 remain. The episode was stored under its
    // own id, so it had to be found through its parent.
    const QList<HistoryEntry> left = *historyProvider().state().valueOrNull();
    EXPECT_EQ(left.size(), 2) << "the series' episode entry went with it";
}

TEST_F(LibraryGridTest, WhatATileOpens) {
    favour({"1", "ch", "series:ser"});
    Router router;
    LibraryViewModel favourites(catalogue);
    favourites.setRouter(&router);
    ASSERT_TRUE(waitUntil([&] { return favourites.tiles()->count() == 3; }));
    // Outside select mode a click opens the tile instead of marking it. Row 0 is s|1, as the
    // catalogue lists it first.
    favourites.activate(0);
    EXPECT_EQ(router.location(), "/movie/s/1");

    watch(QStringLiteral("s|1"), 500s);
    // A router of its own, so the location checked below cannot be left over from the favourites
    // page.
    Router other;
    ContinueWatchingViewModel continuing(catalogue);
    continuing.setRouter(&other);
    ASSERT_TRUE(waitUntil([&] { return continuing.tiles()->count() == 1; }));
    continuing.activate(0);
    EXPECT_EQ(other.location(), "/movie/s/1");
    EXPECT_EQ(detailLocationOf(item("ser", MediaKind::Series)), "/series/s/ser");
}
