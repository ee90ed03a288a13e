/*
 * Checks the stores for favourites, ratings and watchlists on a fresh database, mostly by changing
 * something through a notifier and then comparing its state in memory with the rows in the table.
 * Most tests wait for future() first, so the change meets a list that is already built; two of
 * them act during loading on purpose, because the outcome is then defined differently.
 * Invalidating a notifier and waiting again makes it read from the table, which shows that the
 * state was not merely right in memory. Times come from the manual clock, so tests move it
 * wherever order or a timestamp counts.
 */
#include "features/library/library_providers.h"

#include "core/db/app_database.h"

#include "support/library_fixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;

namespace {

using StoresTest = morvet::test::LibraryTest;

// Sorted because a select without an order promises none. The time is part of each string, so
// comparing two snapshots also notices a row that was deleted and added again later.
QStringList favouriteRows(AppDatabase &db) {
    QStringList out;
    for (const Favorite &f : await(db.select<Favorite>()))
        out << f.sourceId + QLatin1Char('/') + f.contentId + QLatin1Char('@') + QString::number(f.addedAt.toSecsSinceEpoch());
    out.sort();
    return out;
}

// ---- favourites

TEST_F(StoresTest, ToggleAddsAtTheEndAndToggleAgainRestores) {
    // Put in before the first read, so the set is built with it. Being two days older also sets
    // its time apart from that of the content toggled in below.
    await(db().insert(FavoritesCompanion{.contentId = QStringLiteral("s1|1"), .sourceId = QStringLiteral("s1"),
                                         .addedAt = nowSeconds().addDays(-2)}));
    FavoritesNotifier &favorites = favoritesProvider();
    // A copy of the set, so it can still be compared after the notifier's own has changed twice.
    const FavoriteSet before = await(favorites.future());
    const QStringList rowsBefore = favouriteRows(db());

    clock().advanceMs(3000);
    await(favorites.toggle(QStringLiteral("s1"), QStringLiteral("s1|2")));
    EXPECT_EQ(favorites.state().valueOrNull()->ids(), (QStringList{QStringLiteral("s1|1"), QStringLiteral("s1|2")}));
    EXPECT_TRUE(favorites.state().valueOrNull()->contains(QStringLiteral("s1|2")));
    EXPECT_TRUE(favouriteRows(db()).contains(QStringLiteral("s1/s1|2@") +
                                             QString::number(nowSeconds().toSecsSinceEpoch())))
        << "inserted with the current time";

    // The content is present now, so the same call removes it. Set and rows must both return to
    // what they were, including the untouched row's time.
    await(favorites.toggle(QStringLiteral("s1"), QStringLiteral("s1|2")));
    EXPECT_EQ(*favorites.state().valueOrNull(), before);
    EXPECT_EQ(favouriteRows(db()), rowsBefore);

    // This row was never toggled in, which shows that a favourite loaded from the table can be
    // removed like one added in this session.
    await(favorites.toggle(QStringLiteral("s1"), QStringLiteral("s1|1")));
    EXPECT_TRUE(favorites.state().valueOrNull()->isEmpty());
    EXPECT_TRUE(favouriteRows(db()).isEmpty());
}

// The first call adds and the second has to see that and remove, so the end is an empty set. Were
// both to look before either wrote, both would add and the content would stay.
TEST_F(StoresTest, OverlappingTogglesOfOneContentRunOneAfterTheOther) {
    FavoritesNotifier &favorites = favoritesProvider();
    await(favorites.future());
    auto in = favorites.toggle(QStringLiteral("s1"), QStringLiteral("s1|7"));
    auto out = favorites.toggle(QStringLiteral("s1"), QStringLiteral("s1|7"));
    await(std::move(in));
    await(std::move(out));
    EXPECT_TRUE(favorites.state().valueOrNull()->isEmpty());
    EXPECT_TRUE(favouriteRows(db()).isEmpty());
}

// Presence is judged by the set in memory, which does not exist yet. Toggling s1|1 therefore adds
// it although its row is there; the add must neither fail nor double the row, and the favourite
// must not vanish.
TEST_F(StoresTest, ToggleWhileTheSetIsBuildingCountsTheContentAsAbsent) {
    await(db().insert(FavoritesCompanion{.contentId = QStringLiteral("s1|1"), .sourceId = QStringLiteral("s1"),
                                         .addedAt = nowSeconds()}));
    FavoritesNotifier &favorites = favoritesProvider();
    // Without this the set might already be built, and the next toggle would remove s1|1 instead
    // of keeping it.
    ASSERT_TRUE(favorites.state().isLoading());
    await(favorites.toggle(QStringLiteral("s1"), QStringLiteral("s1|1")));
    await(favorites.toggle(QStringLiteral("s1"), QStringLiteral("s1|2")));
    EXPECT_EQ(await(favorites.future()).ids(), (QStringList{QStringLiteral("s1|1"), QStringLiteral("s1|2")}));
    EXPECT_EQ(favouriteRows(db()).size(), 2);
}

TEST_F(StoresTest, AFailedToggleLeavesTheSet) {
    FavoritesNotifier &favorites = favoritesProvider();
    await(favorites.future());
    // Makes the write fail. The set was built before, so an empty value afterwards means the
    // content was not added ahead of the write.
    await(db().close());
    EXPECT_THROW(await(favorites.toggle(QStringLiteral("s1"), QStringLiteral("s1|1"))), AppError);
    EXPECT_TRUE(favorites.state().valueOrNull()->isEmpty());
}

// ---- ratings

TEST_F(StoresTest, RatingClampsTheScoreAndTrimsTheComment) {
    // Scores are held within 1 and 10: 0.5 becomes 1 and 12 becomes 10, while 7.5 passes
    // unrounded. Comments lose the blanks at both ends, and one with nothing left is stored as
    // null, not as an empty text.
    struct Case {
        double score;
        QString comment;
        double storedScore;
        std::optional<QString> storedComment;
    } cases[] = {
        {0.5, QStringLiteral("ok"), 1.0, QStringLiteral("ok")},
        {12, QString(), 10.0, std::nullopt},
        {7.5, QStringLiteral("   "), 7.5, std::nullopt},
        {1.0, QStringLiteral("  great film \n"), 1.0, QStringLiteral("great film")},
    };
    UserRatingsNotifier &ratings = userRatingsProvider();
    await(ratings.future());
    int n = 0;
    for (const Case &c : cases) {
        // A new content id for every row of the table, s1|1 to s1|4, so no rating replaces an
        // earlier one.
        const QString id = QStringLiteral("s1|%1").arg(++n);
        await(ratings.rate({.comment = c.comment, .contentId = id, .sourceId = QStringLiteral("s1"), .score = c.score}));
        const auto row = await(
            db().selectOne(eq(&UserRatingRow::contentId, id) && eq(&UserRatingRow::sourceId, QStringLiteral("s1"))));
        ASSERT_TRUE(row);
        EXPECT_DOUBLE_EQ(row->score, c.storedScore) << c.score;
        EXPECT_EQ(row->comment, c.storedComment) << c.comment.toStdString();
        EXPECT_EQ(row->parentId, std::nullopt);
        EXPECT_EQ(row->ratedAt, nowSeconds());
        // The state is looked up by content id alone, while the row above needed the source as
        // well.
        const RatingEntry entry = ratings.state().valueOrNull()->value(id);
        EXPECT_DOUBLE_EQ(entry.score, c.storedScore);
        EXPECT_EQ(entry.comment, c.storedComment);
    }
}

TEST_F(StoresTest, RatingAgainReplacesAndRemoveDeletes) {
    UserRatingsNotifier &ratings = userRatingsProvider();
    await(ratings.future());
    await(ratings.rate({.comment = QStringLiteral("first"), .contentId = QStringLiteral("s1|1"),
                        .sourceId = QStringLiteral("s1"), .score = 6}));
    clock().advanceMs(5000);
    // Replaces the whole rating: the empty comment clears "first" instead of keeping it, and the
    // time moves on by the five seconds.
    await(ratings.rate({.comment = QString(), .contentId = QStringLiteral("s1|1"), .sourceId = QStringLiteral("s1"),
                        .score = 9}));
    ASSERT_EQ(ratings.state().valueOrNull()->size(), 1);
    const RatingEntry entry = ratings.state().valueOrNull()->value(QStringLiteral("s1|1"));
    EXPECT_DOUBLE_EQ(entry.score, 9);
    EXPECT_EQ(entry.comment, std::nullopt);
    EXPECT_EQ(entry.ratedAt.toSecsSinceEpoch(), nowSeconds().toSecsSinceEpoch());
    EXPECT_EQ(await(db().select<UserRatingRow>()).size(), 1u);

    ratings.invalidate();
    EXPECT_DOUBLE_EQ(await(ratings.future()).value(QStringLiteral("s1|1")).score, 9) << "the table agrees";

    // Removing a rating that does not exist is no error and leaves no empty entry behind.
    await(ratings.remove(QStringLiteral("s1|missing"), QStringLiteral("s1")));
    EXPECT_FALSE(ratings.state().valueOrNull()->contains(QStringLiteral("s1|missing")));
    await(ratings.remove(QStringLiteral("s1|1"), QStringLiteral("s1")));
    EXPECT_TRUE(ratings.state().valueOrNull()->isEmpty());
    EXPECT_TRUE(await(db().select<UserRatingRow>()).empty());
}

// ---- watchlists

QList<qint64> positions(const QList<WatchlistInfo> &lists) {
    QList<qint64> out;
    for (const WatchlistInfo &l : lists)
        out << l.position;
    return out;
}

// A new list gets the greatest position plus one, or 0 when there is none: A gets 0, F gets 6
// after the inserted 5, and G gets 7 once 5 is deleted. Using the number of lists instead would
// give F a 2 and place it before the fifth.
TEST_F(StoresTest, NewListsGoAfterTheGreatestPosition) {
    WatchlistsNotifier &watchlists = watchlistsProvider();
    await(watchlists.future());
    const QString first = await(watchlists.create({.description = QString(), .name = QStringLiteral("A")}));
    EXPECT_EQ(positions(*watchlists.state().valueOrNull()), (QList<qint64>{0}));

    // Written past the notifier, so the list is invalidated and read again before the next
    // create().
    await(db().insert(WatchlistsCompanion{.id = QStringLiteral("fifth"), .name = QStringLiteral("E"), .position = 5,
                                          .createdAt = nowSeconds(), .updatedAt = nowSeconds()}));
    watchlists.invalidate();
    await(watchlists.future());
    const QString sixth = await(watchlists.create({.description = QString(), .name = QStringLiteral("F")}));
    EXPECT_EQ(positions(*watchlists.state().valueOrNull()), (QList<qint64>{0, 5, 6}));

    await(watchlists.deleteList(QStringLiteral("fifth")));
    await(watchlists.create({.description = QString(), .name = QStringLiteral("G")}));
    EXPECT_EQ(positions(*watchlists.state().valueOrNull()), (QList<qint64>{0, 6, 7})) << "not renumbered";

    // Reads the positions back from the table, gap included, and checks through the ids that the
    // order still belongs to the same lists.
    watchlists.invalidate();
    const QList<WatchlistInfo> read = await(watchlists.future());
    EXPECT_EQ(positions(read), (QList<qint64>{0, 6, 7}));
    EXPECT_EQ(read[0].id, first);
    EXPECT_EQ(read[1].id, sixth);
}

TEST_F(StoresTest, CreateWhileBuildingUsesPositionZeroAndTrimsTexts) {
    WatchlistsNotifier &watchlists = watchlistsProvider();
    // Makes sure create() runs before the first build is done, when no list in memory can supply a
    // greatest position.
    ASSERT_TRUE(watchlists.state().isLoading());
    const QString id = await(watchlists.create({.description = QStringLiteral("  "), .name = QStringLiteral("  Gece  ")}));
    const QList<WatchlistInfo> lists = await(watchlists.future());
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0].id, id);
    EXPECT_EQ(lists[0].name, QStringLiteral("Gece"));
    // A description of blanks alone counts as none, whereas the name just loses its outer blanks.
    EXPECT_EQ(lists[0].description, std::nullopt);
    EXPECT_EQ(lists[0].position, 0);
    EXPECT_EQ(lists[0].createdAt, nowSeconds());

    // A minute apart, so the two timestamps can be told from each other: the update must move
    // updatedAt and leave createdAt as it was.
    clock().advanceMs(60'000);
    await(watchlists.updateList({.description = QStringLiteral(" late films "), .id = id, .name = QStringLiteral(" Night ")}));
    const WatchlistInfo updated = watchlists.state().valueOrNull()->at(0);
    EXPECT_EQ(updated.name, QStringLiteral("Night"));
    EXPECT_EQ(updated.description, QStringLiteral("late films"));
    EXPECT_EQ(updated.createdAt, lists[0].createdAt);
    // The row is read too, since updatedAt is checked there and nowhere in the list.
    const auto row = await(db().selectOne(eq(&WatchlistRow::id, id)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, QStringLiteral("Night"));
    EXPECT_EQ(row->updatedAt, nowSeconds());
    EXPECT_EQ(row->createdAt, lists[0].createdAt);
}

QStringList itemIds(const QList<WatchlistEntry> &entries) {
    QStringList out;
    for (const WatchlistEntry &e : entries)
        out << e.contentId;
    return out;
}

TEST_F(StoresTest, ItemsNewestFirstReAddingMovesToTheTopAndDeleteRemovesThem) {
    WatchlistsNotifier &watchlists = watchlistsProvider();
    await(watchlists.future());
    const QString a = await(watchlists.create({.description = QString(), .name = QStringLiteral("A")}));
    const QString b = await(watchlists.create({.description = QString(), .name = QStringLiteral("B")}));
    // Moves the clock a whole second before adding, as items are ordered by time and the database
    // keeps whole seconds. A gets 1 and then 2, so newest first reads 2, 1.
    auto add = [&](const QString &list, const QString &content) {
        clock().advanceMs(1000);
        await(watchlists.addItem({.contentId = content, .sourceId = QStringLiteral("s1"), .watchlistId = list}));
    };
    add(a, QStringLiteral("s1|1"));
    add(a, QStringLiteral("s1|2"));
    add(b, QStringLiteral("s1|1"));

    // Both are held to the end of the test. The later changes go through the watchlists notifier,
    // and waiting on these same objects has to give the new contents without the test invalidating
    // them.
    auto itemsOfA = watchlistItemsProvider({a});
    auto containingOne = watchlistsContainingProvider(QStringLiteral("s1|1"));
    EXPECT_EQ(itemIds(await(itemsOfA->future())), (QStringList{QStringLiteral("s1|2"), QStringLiteral("s1|1")}));
    EXPECT_EQ(await(containingOne->future()), (QSet<QString>{a, b}));
    EXPECT_EQ(watchlistItemsProvider({a}), itemsOfA) << "one provider per argument";
    // The returned shared pointer dies at the end of this statement. A weak pointer that has
    // expired shows that nothing else, such as a lookup by argument, keeps the provider alive.
    std::weak_ptr<AsyncProvider<QSet<QString>>> unheld = watchlistsContainingProvider(QStringLiteral("s1|2"));
    EXPECT_TRUE(unheld.expired()) << "kept only while someone holds it";

    // The item is already in the list, so its time is renewed and it moves from the end to the
    // front; the row count below shows that it was not added twice.
    add(a, QStringLiteral("s1|1"));
    EXPECT_EQ(itemIds(await(itemsOfA->future())), (QStringList{QStringLiteral("s1|1"), QStringLiteral("s1|2")}));
    EXPECT_EQ(await(db().select(eq(&WatchlistItem::watchlistId, a))).size(), 2u) << "still one row per item";

    await(watchlists.removeItem({.contentId = QStringLiteral("s1|2"), .sourceId = QStringLiteral("s1"), .watchlistId = a}));
    EXPECT_EQ(itemIds(await(itemsOfA->future())), (QStringList{QStringLiteral("s1|1")}));

    // Takes the list's items along. The other list holds s1|1 as well and keeps it, so the set of
    // lists containing it shrinks from a and b to b.
    await(watchlists.deleteList(a));
    EXPECT_TRUE(await(itemsOfA->future()).isEmpty());
    EXPECT_EQ(await(containingOne->future()), (QSet<QString>{b}));
    EXPECT_TRUE(await(db().select(eq(&WatchlistItem::watchlistId, a))).empty());
    EXPECT_EQ(watchlists.state().valueOrNull()->size(), 1);
}

TEST_F(StoresTest, ListIdentifiersAre32LowerCaseHexDigits) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = newWatchlistId();
        EXPECT_TRUE(hex.match(id).hasMatch()) << id.toStdString();
        // A set drops repeats, so 200 entries at the end mean that no two identifiers were equal.
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

} // namespace
