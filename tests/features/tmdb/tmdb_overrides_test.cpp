/*
 * Checks that manual TMDB matches stay in step between their database table and the map the
 * notifier holds in memory. Tests insert rows directly or go through save() and remove(), then
 * compare the rows with current(). The map is loaded asynchronously, so changes made during the
 * load are covered too, as are writes that fail on a closed database.
 */
#include "features/tmdb/tmdb_providers.h"

#include "core/db/app_database.h"

#include "support/library_fixture.h"
#include "tmdb_test_support.h"

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;

namespace {

using TmdbOverridesTest = morvet::test::LibraryTest;

// Sorted by content id, so that tests can address rows by index: "s1|1" is row 0 and "s1|2" is row
// 1.
std::vector<TmdbOverrideRow> rows(AppDatabase &db) {
    auto reading = db.select<TmdbOverrideRow>({}, {asc(&TmdbOverrideRow::contentId)});
    return await(std::move(reading));
}

TEST_F(TmdbOverridesTest, LoadSaveReplaceAndRemove) {
    // These rows go in before the notifier is first used, so they reach the map through its load
    // and not through save().
    await(db().insert(TmdbOverridesCompanion{.contentId = QStringLiteral("s1|1"), .sourceId = QStringLiteral("s1"),
                                             .tmdbId = 11, .isMovie = true, .savedAt = nowSeconds()}));
    await(db().insert(TmdbOverridesCompanion{.contentId = QStringLiteral("s1|2"), .sourceId = QStringLiteral("s1"),
                                             .tmdbId = 22, .isMovie = false, .savedAt = nowSeconds()}));
    TmdbOverridesNotifier &overrides = tmdbOverridesProvider();
    const TmdbMatches loaded = await(overrides.future());
    EXPECT_EQ(loaded, (TmdbMatches{{"s1|1", {11, true}}, {"s1|2", {22, false}}}));

    // A second match for the same item replaces row and entry.
    clock().advanceMs(60'000);
    // The clock has moved on by a minute, so the savedAt check below can tell a rewritten row from
    // one that kept its old time.
    await(overrides.save(QStringLiteral("s1|1"), false, QStringLiteral("s1"), 99));
    const std::vector<TmdbOverrideRow> stored = rows(db());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].tmdbId, 99);
    EXPECT_FALSE(stored[0].isMovie);
    EXPECT_EQ(stored[0].savedAt, nowSeconds());
    EXPECT_EQ(overrides.current()->value("s1|1"), (TmdbMatch{99, false}));
    EXPECT_EQ(loaded.value("s1|1"), (TmdbMatch{11, true})) << "the map a reader held is never changed";

    // Removing a match without a row still drops the entry.
    await(overrides.remove(QStringLiteral("s1|2"), QStringLiteral("other source")));
    EXPECT_EQ(rows(db()).size(), 2u);
    EXPECT_FALSE(overrides.current()->contains("s1|2"));
    // This time the source matches, so row and entry both go. The row of "s1|2" is the one left,
    // although the map is now empty.
    await(overrides.remove(QStringLiteral("s1|1"), QStringLiteral("s1")));
    EXPECT_EQ(rows(db()).size(), 1u);
    EXPECT_EQ(*overrides.current(), TmdbMatches());
}

TEST_F(TmdbOverridesTest, AFailedWriteLeavesTheMap) {
    TmdbOverridesNotifier &overrides = tmdbOverridesProvider();
    await(overrides.save(QStringLiteral("s1|1"), true, QStringLiteral("s1"), 5));
    await(overrides.future());
    const TmdbMatches before = *overrides.current();
    // With the database closed both writes throw. The map must change only after a successful
    // write, or it would show a match that is gone after a restart.
    await(db().close());
    EXPECT_THROW(await(overrides.save(QStringLiteral("s1|2"), true, QStringLiteral("s1"), 6)), AppError);
    EXPECT_THROW(await(overrides.remove(QStringLiteral("s1|1"), QStringLiteral("s1"))), AppError);
    EXPECT_EQ(*overrides.current(), before);
    EXPECT_EQ(before.size(), 1);
}

TEST_F(TmdbOverridesTest, ChangesWhileTheMapLoadsKeepTheStoredMatches) {
    await(db().insert(TmdbOverridesCompanion{.contentId = QStringLiteral("s1|1"), .sourceId = QStringLiteral("s1"),
                                             .tmdbId = 11, .isMovie = true, .savedAt = nowSeconds()}));
    TmdbOverridesNotifier &overrides = tmdbOverridesProvider();
    // Guards the premise: if the map were already loaded, the two saves below would not overlap
    // with the load.
    ASSERT_TRUE(overrides.state().isLoading());
    // Both saves are started before either is awaited. The result must hold the stored match and
    // both new ones, so neither the load nor the other save may overwrite an entry.
    auto first = overrides.save(QStringLiteral("s1|2"), true, QStringLiteral("s1"), 22);
    auto second = overrides.save(QStringLiteral("s1|3"), false, QStringLiteral("s1"), 33);
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(await(overrides.future()),
              (TmdbMatches{{"s1|1", {11, true}}, {"s1|2", {22, true}}, {"s1|3", {33, false}}}));
}

} // namespace
