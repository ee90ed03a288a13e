// The rate sheet: its start from the stored rating, the stars and the score
// line, the comment's limit, and a save that fails and is tried again.
#include "features/library/rate_sheet_view_model.h"

#include "core/db/app_database.h"
#include "core/l10n/locale_notifier.h"
#include "features/library/library_providers.h"

#include "support/library_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;
using morvet::test::drainEvents;

namespace {

class RateSheetTest : public morvet::test::LibraryTest {
protected:
    // The failure message below is compared in English.
    void SetUp() override {
        LibraryTest::SetUp();
        await(localeProvider().setLocale(QStringLiteral("en")));
    }
};

} // namespace

TEST_F(RateSheetTest, ANewRatingStartsEmptyAndTheStarsCycle) {
    RateSheetViewModel vm;
    vm.setContentId(QStringLiteral("s|1"));
    vm.setSourceId(QStringLiteral("s"));
    // Waits until the ratings are read, so that the empty sheet means "no rating" and not "not
    // known yet".
    ASSERT_TRUE(waitUntil([&] { return userRatingsProvider().state().hasValue(); }));
    // Ten stars, each given as a number of half steps: 0 is empty, 1 half, 2 full.
    EXPECT_EQ(vm.stars(), QList<int>(10, 0));
    EXPECT_EQ(vm.scoreValue(), "");
    EXPECT_FALSE(vm.hasRating());
    EXPECT_FALSE(vm.canSave());

    vm.tapStar(1);
    EXPECT_EQ(vm.scoreValue(), "1.0");
    EXPECT_TRUE(vm.canSave());
    // Tapping the same star again takes half a star off, 1.0 to 0.5, and the third tap goes back
    // to 0.
    vm.tapStar(1);
    EXPECT_DOUBLE_EQ(vm.score(), 0.5);
    EXPECT_EQ(vm.stars().first(), 1) << "one half star";
    EXPECT_FALSE(vm.canSave()) << "half a star is no score";
    vm.tapStar(1);
    EXPECT_DOUBLE_EQ(vm.score(), 0);

    // 900 characters are over the limit; the comment is cut to it rather than refused.
    vm.setComment(QString(900, QLatin1Char('x')));
    EXPECT_EQ(vm.comment().size(), RateSheetViewModel::kMaxComment);
}

TEST_F(RateSheetTest, AnExistingRatingFillsTheSheetAndASaveReplacesIt) {
    await(userRatingsProvider().rate(
        {.comment = QStringLiteral("Great ending"), .contentId = "s|1", .sourceId = "s", .score = 7.5}));
    RateSheetViewModel vm;
    QSignalSpy closed(&vm, &RateSheetViewModel::closed);
    vm.setSourceId(QStringLiteral("s"));
    vm.setContentId(QStringLiteral("s|1"));
    ASSERT_TRUE(waitUntil([&] { return vm.hasRating(); })) << "taken from the store once it is read";
    EXPECT_EQ(vm.scoreValue(), "7.5");
    // 7.5 is 15 half steps: seven full stars take 14, the eighth gets the last one, and two stay
    // empty.
    EXPECT_EQ(vm.stars(), QList<int>({2, 2, 2, 2, 2, 2, 2, 1, 0, 0}));
    EXPECT_EQ(vm.comment(), "Great ending");
    EXPECT_TRUE(vm.canRemove());

    // The ninth star is not the one the score 7.5 ends on, so the tap sets the score to 9 instead
    // of starting the cycle down.
    vm.tapStar(9);
    vm.setComment(QStringLiteral("   "));
    vm.save();
    // save() returns before the write is done. The sheet is busy from that moment, and neither a
    // second save nor a removal can be started until it ends.
    EXPECT_TRUE(vm.busy());
    EXPECT_FALSE(vm.canSave());
    EXPECT_FALSE(vm.canRemove());
    // The sheet asks to be closed only once the write has succeeded, so the stored rating can be
    // read after this.
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    const RatingEntry stored = userRatingsProvider().state().valueOrNull()->value("s|1");
    EXPECT_DOUBLE_EQ(stored.score, 9);
    EXPECT_EQ(stored.comment, std::nullopt) << "a blank comment is no comment";
}

TEST_F(RateSheetTest, AFailedSaveKeepsTheSheetOpenWithItsErrorAndCanBeTriedAgain) {
    RateSheetViewModel vm;
    QSignalSpy closed(&vm, &RateSheetViewModel::closed);
    vm.setSourceId(QStringLiteral("s"));
    vm.setContentId(QStringLiteral("s|1"));
    ASSERT_TRUE(waitUntil([&] { return userRatingsProvider().state().hasValue(); }));
    // The trigger aborts each insert into the table, so the save fails in the database itself
    // while reading goes on as usual.
    await(db().customStatement(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON user_ratings "
                                              "BEGIN SELECT RAISE(ABORT, 'database is locked'); END")));
    vm.tapStar(6);
    vm.save();
    // A failed save sends no closed signal, so the end of the busy state is what can be waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return !vm.busy(); }));
    EXPECT_EQ(closed.count(), 0);
    // The reason in plain words, never the database's own text.
    EXPECT_EQ(vm.failure(), "Could not save: the change could not be written");
    EXPECT_TRUE(vm.canSave());
    EXPECT_DOUBLE_EQ(vm.score(), 6) << "what the user chose stays";

    // With the trigger gone the same sheet saves again, with no new tap: the score of 6 is still
    // there.
    await(db().customStatement(QStringLiteral("DROP TRIGGER refuse")));
    vm.save();
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    // The message of the first attempt must not outlast the save that worked.
    EXPECT_EQ(vm.failure(), "");
    EXPECT_TRUE(userRatingsProvider().state().valueOrNull()->contains("s|1"));
}
