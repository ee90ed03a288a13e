// The watchlists page, a watchlist's page and the add-to-watchlist sheet
// over the watchlists store.
#include "features/library/watchlists_view_model.h"

#include "core/db/app_database.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"
#include "core/state/scheduler.h"
#include "features/library/add_to_watchlist_view_model.h"
#include "features/library/library_providers.h"
#include "features/library/watchlist_detail_view_model.h"
#include "shared/widgets/notices/error_reporter.h"

#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/model_tester.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;
using morvet::test::drainEvents;

namespace {

// All titles are movies of source "s", without a category, so an adult title can be recognised
// here by its name alone.
MediaItem item(const QString &stream, const QString &name) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = stream;
    f.name = name;
    f.kind = MediaKind::Movie;
    return MediaItem(std::move(f));
}

// The helpers write through the watchlists store, as the screens do, so the view models learn of
// changes from the store and not from the test.
class WatchlistScreensTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        await(localeProvider().setLocale(QStringLiteral("en")));
    }

    QString create(const QString &name, const QString &description = {}) {
        // Returns the new list's id, which the other calls need to address it.
        return await(watchlistsProvider().create({.description = description, .name = name}));
    }
    void add(const QString &list, const QString &stream) {
        await(watchlistsProvider().addItem({.contentId = "s|" + stream, .sourceId = "s", .watchlistId = list}));
        // The step of one second gives successive additions different times; without it "newest
        // first" would have no definite order.
        clock().advanceMs(1000);
    }
};

// The number on the card as the model reports it, to be compared with the tiles on the list's own
// page.
int countOf(WatchlistCardsModel &cards, int row) {
    return cards.data(cards.index(row), WatchlistCardsModel::ItemCountRole).toInt();
}

} // namespace

// A card counts what its page shows: an item whose source was removed (only
// its identifier is left) or an adult title is not counted.
TEST_F(WatchlistScreensTest, CardsCountTheirItemsAndADeletionThatFailsIsShown) {
    // Streams 1 and 2 can be shown, 3 has an adult name, and "gone" is missing, so a list can hold
    // an entry of either hidden kind.
    auto catalogue = std::make_shared<AsyncProvider<MediaItemList>>([]() -> QCoro::Task<MediaItemList> {
        co_return MediaItemList{item("1", "Heat"), item("2", "Alien"), item("3", "Brazzers Night")};
    });
    WatchlistsViewModel vm(catalogue);
    test::ModelTester tester(vm.cards());
    // Waits for the first load with no lists. The lists are made after it, so the cards have to
    // follow the store while the page is open.
    ASSERT_TRUE(waitUntil([&] { return vm.empty(); }));

    const QString one = create(QStringLiteral("Weekend"));
    const QString two = create(QStringLiteral("Noir"), QStringLiteral("Dark films"));
    add(one, "1");
    add(one, "gone");
    add(one, "3");
    add(two, "1");
    add(two, "2");
    // What the list's page shows: not an adult title, nor one the catalogue
    // does not hold now (its entry waits for it).
    add(two, "3");
    add(two, "gone");
    // The number of cards is checked first, so row 1 is read once it exists. "Noir" holds four
    // entries, 1, 2, 3 and "gone", of which two count.
    ASSERT_TRUE(waitUntil([&] { return vm.cards()->count() == 2 && countOf(*vm.cards(), 1) == 2; }));
    // "Weekend" holds 1, "gone" and 3, and just the first of them counts.
    EXPECT_EQ(countOf(*vm.cards(), 0), 1);
    // The page is built over the same catalogue and must come to the same number as the card.
    WatchlistDetailViewModel page(catalogue);
    page.setWatchlistId(one);
    ASSERT_TRUE(waitUntil([&] { return !page.loading() && page.tiles()->count() == 1; }));
    EXPECT_EQ(vm.cards()->data(vm.cards()->index(1), WatchlistCardsModel::DescriptionRole), "Dark films");

    vm.askDelete(0);
    EXPECT_EQ(vm.deleteName(), "Weekend");
    vm.answerDelete(false);
    // Nothing signals a declined deletion, so queued work is run before the cards are counted.
    drainEvents();
    EXPECT_EQ(vm.cards()->count(), 2);

    // The log and the dialog signal are recorded from before the failing deletion, or both would
    // be missed.
    test::LogCapture log;
    QSignalSpy dialogs(&ErrorReporter::instance(), &ErrorReporter::dialogRequested);
    // Makes the database abort a deletion from this table while reads and other writes still work.
    await(db().customStatement(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON watchlists "
                                              "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    vm.askDelete(0);
    vm.answerDelete(true);
    ASSERT_TRUE(waitUntil([&] { return dialogs.count() == 1; }));
    EXPECT_EQ(dialogs.at(0).at(1).toString(), "Could not delete the list");
    EXPECT_EQ(dialogs.at(0).at(2).toString().trimmed(), "Could not save: the change could not be written");
    EXPECT_TRUE(log.contains("[Watchlist] delete hata: "));
    EXPECT_TRUE(log.contains("disk is full")) << "the database's own words go to the log";
    EXPECT_EQ(vm.cards()->count(), 2);

    // With the trigger gone the same request succeeds, so the earlier failure has not left the
    // page stuck.
    await(db().customStatement(QStringLiteral("DROP TRIGGER refuse")));
    vm.askDelete(0);
    vm.answerDelete(true);
    ASSERT_TRUE(waitUntil([&] { return vm.cards()->count() == 1; }));
}

TEST_F(WatchlistScreensTest, TheDetailPageShowsWhatTheCatalogueHoldsAndNeverAdultTitles) {
    auto catalogue = std::make_shared<AsyncProvider<MediaItemList>>([]() -> QCoro::Task<MediaItemList> {
        co_return MediaItemList{item("1", "Heat"), item("2", "Brazzers Night"), item("3", "Alien")};
    });
    // Four additions follow, 1, 2, "gone" and 3. Two are hidden, which leaves 3 and 1 in order of
    // addition, newest first.
    const QString id = create(QStringLiteral("Mixed"), QStringLiteral("For the weekend"));
    add(id, "1");
    add(id, "2");
    add(id, "gone");
    add(id, "3");
    WatchlistDetailViewModel vm(catalogue);
    vm.setWatchlistId(id);
    ASSERT_TRUE(waitUntil([&] { return vm.tiles()->count() == 2; }));
    EXPECT_EQ(vm.name(), "Mixed");
    QStringList names;
    for (const LibraryTile &t : vm.tiles()->tiles())
        names << t.name;
    EXPECT_EQ(names, QStringList({"Alien", "Heat"})) << "newest addition first";

    // Row 0 is "Alien", the latest addition. The name is read before the answer, while the
    // question is still open.
    vm.askRemove(0);
    EXPECT_EQ(vm.removeName(), "Alien");
    vm.answerRemove(true);
    ASSERT_TRUE(waitUntil([&] { return vm.tiles()->count() == 1; }));

    WatchlistDetailViewModel unknown(catalogue);
    // No list has this id. The page must end up empty and not found instead of loading on.
    unknown.setWatchlistId(QStringLiteral("0123"));
    ASSERT_TRUE(waitUntil([&] { return unknown.empty(); }));
    EXPECT_FALSE(unknown.found());
    EXPECT_EQ(unknown.description(), "");
}

TEST_F(WatchlistScreensTest, TheAddSheetTicksFromTheStoreAndItsNewListWaits) {
    // The scope takes over ownership, so a reference is kept to move the time by hand. The
    // override comes before the view model is built, so that it meets this scheduler and no real
    // timer.
    auto scheduler = std::make_unique<ManualScheduler>();
    ManualScheduler &manual = *scheduler;
    AppScope::current().override<Scheduler>(std::move(scheduler));

    // The sheet lists them in the order they are made here: rows 0, 1 and 2. Ticking the first and
    // the last makes a wrong order or a shifted row visible.
    const QString one = create(QStringLiteral("Weekend"));
    const QString two = create(QStringLiteral("Noir"));
    const QString three = create(QStringLiteral("Later"));
    add(one, "1");
    add(three, "1");
    AddToWatchlistViewModel vm;
    test::ModelTester tester(vm.lists());
    vm.setSourceId(QStringLiteral("s"));
    vm.setContentId(QStringLiteral("s|1"));
    // Reads the boxes afresh at each call, so it can serve as a wait condition as well as a check.
    auto ticked = [&] {
        QList<bool> out;
        for (int row = 0; row < vm.lists()->count(); ++row)
            out << vm.lists()->data(vm.lists()->index(row), WatchlistCardsModel::CheckedRole).toBool();
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return ticked() == QList<bool>({true, false, true}); }));

    vm.setTicked(0, false);
    // The wait is for the model's own boxes, and the two other rows must keep their state.
    ASSERT_TRUE(waitUntil([&] { return ticked() == QList<bool>({false, false, true}); }));
    EXPECT_EQ(vm.notice()->text(), "Removed from Weekend");
    vm.setTicked(1, true);
    ASSERT_TRUE(waitUntil([&] { return ticked() == QList<bool>({false, true, true}); }));
    EXPECT_EQ(vm.notice()->text(), "Added to Noir");

    await(db().customStatement(QStringLiteral("PRAGMA query_only = ON"))); // a read-only library
    vm.setTicked(0, true);
    // The notice still holds "Added to Noir" from the step before, so the wait is for the error
    // flag and not for any text.
    ASSERT_TRUE(waitUntil([&] { return vm.notice()->isError(); }));
    EXPECT_EQ(vm.notice()->text(), "Could not change Weekend: the library folder cannot be written");
    EXPECT_EQ(ticked(), QList<bool>({false, true, true})) << "the box stays as the store has it";

    QSignalSpy editor(&vm, &AddToWatchlistViewModel::editorWanted);
    vm.requestNewList();
    // Time is moved to one millisecond before the delay ends, where nothing may happen yet; the
    // next millisecond must bring the signal. No real time passes.
    manual.advance(AddToWatchlistViewModel::kNewListDelayMs - 1);
    EXPECT_EQ(editor.count(), 0);
    manual.advance(1);
    EXPECT_EQ(editor.count(), 1);
}
