// The ratings page: newest first, adult titles never, nothing for an item the
// catalogue list lacks (its source was removed: its rating keeps only an
// identifier), and what the edit button asks for.
#include "features/library/my_ratings_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "features/library/library_providers.h"

#include "support/library_fixture.h"
#include "support/model_tester.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;
using morvet::test::drainEvents;

namespace {

MediaItem item(const QString &stream, const QString &name, MediaKind kind = MediaKind::Movie) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = stream;
    f.name = name;
    f.kind = kind;
    return MediaItem(std::move(f));
}

class MyRatingsTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        await(localeProvider().setLocale(QStringLiteral("en")));
    }
    void rate(const QString &stream, double score, const QString &comment = {}) {
        await(userRatingsProvider().rate({.comment = comment, .contentId = "s|" + stream, .sourceId = "s", .score = score}));
        clock().advanceMs(90'000);
    }
};

} // namespace

TEST_F(MyRatingsTest, RowsNewestFirstWithoutAdultTitles) {
    auto catalogue = std::make_shared<AsyncProvider<MediaItemList>>([]() -> QCoro::Task<MediaItemList> {
        co_return MediaItemList{item("1", "Heat"), item("2", "Dark", MediaKind::Series), item("x", "Naughty Nights")};
    });
    rate("1", 8.5, QStringLiteral("Tense"));
    rate("x", 6);
    rate("gone", 4);
    rate("series:2", 10); // a series' identifier is marked
    MyRatingsViewModel vm(catalogue);
    test::ModelTester tester(vm.tiles());
    QSignalSpy edits(&vm, &MyRatingsViewModel::editRequested);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading() && vm.tiles()->count() == 2; }));
    EXPECT_FALSE(vm.empty());

    QStringList rows;
    for (const LibraryTile &t : vm.tiles()->tiles())
        rows << t.name + " " + t.scoreText + " " + t.caption + " " + t.comment;
    EXPECT_EQ(rows, QStringList({"Dark 10.0 1 min ago ", "Heat 8.5 6 min ago Tense"}));

    vm.edit(0);
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0), QVariantList({"s|series:2", "Dark", "s"}));
}

// While the catalogue list is read the page waits for it rather than saying
// there are no ratings; with only ratings of items that left it, the page is
// empty.
TEST_F(MyRatingsTest, RatingsOfItemsTheCatalogueLacksLeaveThePageEmpty) {
    test::Gate gate;
    auto catalogue = std::make_shared<AsyncProvider<MediaItemList>>([&]() -> QCoro::Task<MediaItemList> {
        auto waiting = gate.wait();
        co_await waiting;
        co_return MediaItemList{item("1", "Heat")};
    });
    rate("gone", 4);
    MyRatingsViewModel vm(catalogue);
    drainEvents();
    EXPECT_TRUE(vm.loading());
    EXPECT_FALSE(vm.empty());

    gate.release();
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    EXPECT_TRUE(vm.empty());
    EXPECT_EQ(vm.tiles()->count(), 0);
}
