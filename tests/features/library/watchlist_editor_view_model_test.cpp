// The watchlist editor: the limits, a blank name, trimming, editing a list
// and a failed save.
#include "features/library/watchlist_editor_view_model.h"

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

// English is set before each test because the failure text is compared word for word.
class WatchlistEditorTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        await(localeProvider().setLocale(QStringLiteral("en")));
    }
    // Reads the store and not the view model, so the tests see what was really saved.
    QList<WatchlistInfo> lists() { return await(watchlistsProvider().future()); }
};

} // namespace

TEST_F(WatchlistEditorTest, LimitsBlankNamesAndCreating) {
    WatchlistEditorViewModel vm;
    QSignalSpy closed(&vm, &WatchlistEditorViewModel::closed);
    EXPECT_FALSE(vm.editing());
    // Longer than the limit: the setter cuts the text instead of refusing it.
    vm.setName(QString(100, QLatin1Char('n')));
    EXPECT_EQ(vm.name().size(), WatchlistEditorViewModel::kMaxName);
    vm.setDescription(QString(300, QLatin1Char('d')));
    EXPECT_EQ(vm.description().size(), WatchlistEditorViewModel::kMaxDescription);

    // Spaces alone are not an empty string, yet they must count as no name.
    vm.setName(QStringLiteral("    "));
    EXPECT_FALSE(vm.canSave());
    // Called although canSave() is false, because save() has to refuse by itself and not rely on a
    // disabled button.
    vm.save();
    drainEvents();
    EXPECT_TRUE(lists().isEmpty());

    vm.setName(QStringLiteral("  Weekend  "));
    // A blank description is stored as no value, not as an empty text.
    vm.setDescription(QStringLiteral("  "));
    EXPECT_TRUE(vm.canSave());
    vm.save();
    // Checked before the event loop runs again, while the write is still pending.
    EXPECT_FALSE(vm.canSave()) << "off while it saves";
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    ASSERT_EQ(lists().size(), 1);
    EXPECT_EQ(lists().first().name, "Weekend");
    EXPECT_EQ(lists().first().description, std::nullopt);
}

TEST_F(WatchlistEditorTest, EditingStartsFromTheListAndAFailedSaveStaysOpen) {
    const QString id = await(watchlistsProvider().create({.description = QStringLiteral("Old films"), .name = "Classics"}));
    WatchlistEditorViewModel vm;
    QSignalSpy closed(&vm, &WatchlistEditorViewModel::closed);
    vm.setWatchlistId(id);
    EXPECT_TRUE(vm.editing());
    // Setting the id starts a load, and a name that is no longer empty marks its end.
    ASSERT_TRUE(waitUntil([&] { return !vm.name().isEmpty(); }));
    EXPECT_EQ(vm.name(), "Classics");
    EXPECT_EQ(vm.description(), "Old films");

    // SQLite now refuses writes but still answers reads, so lists() keeps working below.
    await(db().customStatement(QStringLiteral("PRAGMA query_only = ON"))); // a read-only library
    vm.setName(QStringLiteral("Noir"));
    vm.save();
    // A failed save does not emit closed, so the end of the busy state is what can be waited for.
    ASSERT_TRUE(waitUntil([&] { return !vm.busy(); }));
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(vm.failure(), "Could not save: the library folder cannot be written"); // not SQLite's words
    EXPECT_TRUE(vm.canSave());
    EXPECT_EQ(lists().first().name, "Classics");

    await(db().customStatement(QStringLiteral("PRAGMA query_only = OFF")));
    // The name is not typed again: the editor kept "Noir" through the failure, and the same save
    // now goes through.
    vm.save();
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(lists().first().name, "Noir");
}
