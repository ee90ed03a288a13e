// The watch history page: which entries it lists with which texts, where a
// tile leads, and a deletion that fails.
#include "features/library/watch_history_view_model.h"

#include "core/db/app_database.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "features/library/library_providers.h"
#include "features/library/library_texts.h"
#include "shared/widgets/notices/error_reporter.h"

#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/model_tester.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;
using namespace std::chrono_literals;
using morvet::test::await;
using morvet::test::waitUntil;
using morvet::test::drainEvents;

namespace {

// Every title belongs to source "s", and the tests name it in the history as "s|" plus its stream,
// so stream "m" is saved as "s|m". The two have to agree or the entry finds no title.
MediaItem item(const QString &stream, MediaKind kind, const QString &name, const QString &category = {}) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = stream;
    f.name = name;
    f.categoryName = category;
    f.kind = kind;
    return MediaItem(std::move(f));
}

// The view model under test gets the catalogue from here, while the history store, the clock and
// the database come from the base fixture. A test fills the history first and builds its view
// model afterwards.
class HistoryPageTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The expected names of times, percentages and errors below are compared as English text,
        // so the language is fixed before a view model exists.
        await(localeProvider().setLocale(QStringLiteral("en")));
        // Five titles, chosen for what the page does with them: two movies and a series it can
        // list, a title with an adult name, and a live channel. The ids "gone" and "ep-9" used by
        // the tests are left out on purpose.
        catalogue = std::make_shared<AsyncProvider<MediaItemList>>([]() -> QCoro::Task<MediaItemList> {
            co_return MediaItemList{item("m", MediaKind::Movie, "Heat", "Crime"),
                                    item("ser", MediaKind::Series, "Dark", "Mystery"),
                                    item("x", MediaKind::Movie, "Hot XXX Night"),
                                    item("ch", MediaKind::Live, "News 24"),
                                    item("h", MediaKind::Movie, "Heist")};
        });
    }

    // The clock moves one minute before the write, so no two entries share a time and the entry
    // saved last is the newest. That order decides the row numbers in the tests. Waiting for the
    // write keeps the saves in sequence.
    void save(HistorySaveArgs args) {
        clock().advanceMs(60'000);
        args.sourceId = QStringLiteral("s");
        await(historyProvider().save(std::move(args)));
    }

    std::shared_ptr<AsyncProvider<MediaItemList>> catalogue;
};

// A role without a value also reads as "", so an expected empty text does not tell a missing value
// from an empty one.
QString role(LibraryTilesModel &m, int row, int role) { return m.data(m.index(row), role).toString(); }

} // namespace

TEST_F(HistoryPageTest, RowsTextsAndWhereTheyLead) {
    // 125 of 1000 seconds is 12.5 %, picked to land exactly on the rounding edge.
    save({.contentId = "s|h", .duration = 1000s, .position = 125s});
    save({.contentId = "s|gone", .duration = 1000s, .position = 125s});
    save({.contentId = "s|ch", .duration = 0s, .position = 0s});
    save({.contentId = "s|x", .duration = 1000s, .position = 500s});
    // The episode itself is not in the catalogue; the parent id leads to the series "ser", which
    // supplies the name and the location. The category is empty but not null, so it counts as
    // stored and wins over the series' own "Mystery".
    save({.contentId = "s|ep-9", .duration = 1000s, .position = 960s, .parentId = QStringLiteral("s|series:ser"),
          .actualWatch = 900s, .episodeLabel = QStringLiteral("S1E2"), .categoryName = QString("")});
    save({.contentId = "s|m", .duration = 1000s, .position = 300s});

    // Declared before the view model, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the router outlives its user.
    Router router;
    WatchHistoryViewModel vm(catalogue);
    vm.setRouter(&router);
    test::ModelTester tester(vm.tiles());
    // The tiles arrive asynchronously. The test stops here if three do not come, since the checks
    // below read rows 0 to 2.
    ASSERT_TRUE(waitUntil([&] { return vm.tiles()->count() == 3; }));
    LibraryTilesModel &m = *vm.tiles();

    // Newest first: the movie, the episode, the other movie; the channel (no
    // length), the adult title and the title gone from the catalogue (its
    // entry waits for it) are not listed.
    EXPECT_EQ(role(m, 0, LibraryTilesModel::NameRole), "Heat");
    EXPECT_EQ(role(m, 0, LibraryTilesModel::PercentTextRole), "30% watched");
    EXPECT_EQ(m.data(m.index(0), LibraryTilesModel::BadgeRole).toInt(), int(HistoryBadge::None));
    EXPECT_EQ(role(m, 0, LibraryTilesModel::CategoryRole), "Crime") << "the item's category without a stored one";
    EXPECT_EQ(role(m, 0, LibraryTilesModel::CaptionRole), "just now");

    EXPECT_EQ(role(m, 1, LibraryTilesModel::NameRole), "Dark") << "an episode shows its series";
    EXPECT_EQ(role(m, 1, LibraryTilesModel::EpisodeLabelRole), "S1E2");
    EXPECT_EQ(m.data(m.index(1), LibraryTilesModel::BadgeRole).toInt(), int(HistoryBadge::Completed));
    EXPECT_EQ(role(m, 1, LibraryTilesModel::CategoryRole), "") << "a stored empty category shows none";
    // The movie was saved one clock step of 60 s after the episode, and the clock has not moved
    // since.
    EXPECT_EQ(role(m, 1, LibraryTilesModel::CaptionRole), "1 min ago");

    EXPECT_EQ(role(m, 2, LibraryTilesModel::NameRole), "Heist");
    EXPECT_EQ(role(m, 2, LibraryTilesModel::PercentTextRole), "13% watched") << "12.5 rounds up";

    EXPECT_EQ(vm.locationOf(0), "/movie/s/m");
    EXPECT_EQ(vm.locationOf(1), "/series/s/ser");
    // With three tiles the last row is 2, so 3 is the first row out of range.
    EXPECT_EQ(vm.locationOf(3), "") << "no tile, no place";
    const QString before = router.location();
    vm.open(3);
    EXPECT_EQ(router.location(), before);
    vm.open(1);
    EXPECT_EQ(router.location(), "/series/s/ser");
}

TEST_F(HistoryPageTest, DeletingOneAsksFirstAndAFailureIsLoggedAndShown) {
    // Saved first, so the movie is the older entry and sits in row 1, below the episode in row 0.
    save({.contentId = "s|m", .duration = 1000s, .position = 300s});
    save({.contentId = "s|ep-9", .duration = 1000s, .position = 300s, .parentId = QStringLiteral("s|series:ser")});
    WatchHistoryViewModel vm(catalogue);
    ASSERT_TRUE(waitUntil([&] { return vm.tiles()->count() == 2; }));

    vm.askDelete(0);
    EXPECT_EQ(vm.confirmKind(), WatchHistoryViewModel::ConfirmOne);
    vm.answerConfirm(false);
    // A refused deletion gives no signal to wait for, so pending work is run off before the count
    // is checked.
    drainEvents();
    EXPECT_EQ(vm.tiles()->count(), 2);

    vm.askDelete(0); // the episode: only it goes
    vm.answerConfirm(true);
    ASSERT_TRUE(waitUntil([&] { return vm.tiles()->count() == 1; }));
    // The movie has moved up to row 0, which shows that the right entry was deleted.
    EXPECT_EQ(vm.locationOf(0), "/movie/s/m");

    // Both recorders have to be in place before the failing deletion, or its log line and dialog
    // would be missed.
    test::LogCapture log;
    QSignalSpy dialogs(&ErrorReporter::instance(), &ErrorReporter::dialogRequested);
    // SQLite runs such a trigger per row, so it needs the movie that is still in the table:
    // clearing an empty table would not fire it and would succeed.
    await(db().customStatement(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON watch_history "
                                              "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")));
    vm.askClearAll();
    EXPECT_EQ(vm.confirmKind(), WatchHistoryViewModel::ConfirmAll);
    vm.answerConfirm(true);
    ASSERT_TRUE(waitUntil([&] { return dialogs.count() == 1; }));
    // Argument 1 of the signal carries the dialog's title and argument 2 its message.
    EXPECT_EQ(dialogs.at(0).at(1).toString(), "Could not clear the history");
    EXPECT_EQ(dialogs.at(0).at(2).toString().trimmed(), "Could not save: the change could not be written");
    EXPECT_TRUE(log.contains("[History] clearAll hata: ")) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.contains("disk I/O error")); // the database's own words only in the log
    EXPECT_EQ(vm.tiles()->count(), 1) << "the history keeps what it had";
}
