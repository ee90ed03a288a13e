/*
 * Drives the watch history store against a database file in a temporary folder, with a clock that
 * moves only when a test moves it. Rows are put into the table directly or through save(), and the
 * outcome is then checked in two places that must agree: the stored row and the list the provider
 * keeps in memory. Whether the list was built before a save matters, so tests call list() first
 * when they want the update in memory, and skip or invalidate it when they want a rebuild from the
 * table. The last two tests need no database and check the arithmetic of a single entry.
 */
#include "features/library/history_notifier.h"

#include "core/db/app_database.h"
#include "features/library/library_providers.h"

#include "support/library_fixture.h"

#include <gtest/gtest.h>

using namespace morvet;
using namespace std::chrono_literals;
using morvet::test::await;

namespace {

using Ms = std::chrono::milliseconds;

// The source goes in front although the content id has a prefix of its own, because the pair is
// the key: "s2/s1|ep-2" and "s1/s1|ep-2" are different entries. The order of the list is kept, so
// comparing the result also checks the sorting.
QStringList keysOf(const QList<HistoryEntry> &entries) {
    QStringList keys;
    for (const HistoryEntry &e : entries)
        keys << e.sourceId + QLatin1Char('/') + e.contentId;
    return keys;
}

class HistoryTest : public morvet::test::LibraryTest {
protected:
    // Reads the table past the notifier, so a check on it cannot be satisfied by the list in
    // memory.
    std::optional<WatchHistoryData> row(const QString &contentId, const QString &sourceId) {
        return await(db().selectOne(eq(&WatchHistoryData::contentId, contentId) &&
                                    eq(&WatchHistoryData::sourceId, sourceId)));
    }

    // Writes past the notifier. A list that is already built does not learn of the row, so the
    // tests insert before their first list() call.
    void insertRow(WatchHistoryData row) { await(db().insert(toCompanion(row))); }

    // Waits for the build if none has finished yet. Tests also call it just for that effect,
    // before they look at state() directly.
    QList<HistoryEntry> list() { return await(historyProvider().future()); }
};

TEST_F(HistoryTest, FirstSaveOfANewPairStoresZeroCountersAndComesFirst) {
    // Dated a day back, so the entry saved below has to come before it in a list sorted by time.
    insertRow({.contentId = QStringLiteral("s1|old"), .sourceId = QStringLiteral("s1"),
               .lastWatchedAt = nowSeconds().addDays(-1)});
    EXPECT_EQ(list().size(), 1);

    clock().advanceMs(5000);
    await(historyProvider().save({.contentId = QStringLiteral("s1|7"), .duration = 100s, .position = 30s,
                                  .sourceId = QStringLiteral("s1")}));

    const auto stored = row(QStringLiteral("s1|7"), QStringLiteral("s1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->positionMs, 30000);
    EXPECT_EQ(stored->durationMs, 100000);
    EXPECT_EQ(stored->lastWatchedAt, nowSeconds());
    // The save named no watch time and no jumps, so the sums start at zero instead of being left
    // null, and later saves can add to them.
    EXPECT_EQ(stored->actualWatchMs, 0);
    EXPECT_EQ(stored->seekForwardCount, 0);
    EXPECT_EQ(stored->seekBackwardCount, 0);
    EXPECT_EQ(stored->seekForwardMs, 0);
    EXPECT_EQ(stored->seekBackwardMs, 0);
    EXPECT_EQ(stored->parentId, std::nullopt);
    EXPECT_EQ(stored->episodeLabel, std::nullopt);
    EXPECT_EQ(stored->categoryName, std::nullopt);

    // Looks at the state without waiting: by the time save() has finished, the built list must
    // already hold the new entry.
    const QList<HistoryEntry> entries = *historyProvider().state().valueOrNull();
    EXPECT_EQ(keysOf(entries), (QStringList{QStringLiteral("s1/s1|7"), QStringLiteral("s1/s1|old")}));
}

// Position and duration are replaced, while the counters and times add up: 40000 ms + 20 s =
// 60000, forward jumps 3 + 2 = 5, backward 1 + 4 = 5, forward time 15000 + 30000 = 45000, backward
// time 2000 + 10000 = 12000. Of the texts left out of the save, label and category keep their
// stored value but the parent does not.
TEST_F(HistoryTest, SaveAddsTheIncrementsToTheStoredSums) {
    insertRow({.contentId = QStringLiteral("s1|ep-9"), .sourceId = QStringLiteral("s1"),
               .parentId = QStringLiteral("s1|3"), .positionMs = 5000, .durationMs = 90000,
               .lastWatchedAt = nowSeconds(), .actualWatchMs = 40000, .seekForwardCount = 3,
               .seekBackwardCount = 1, .seekForwardMs = 15000, .seekBackwardMs = 2000,
               .episodeLabel = QStringLiteral("S1E2"), .categoryName = QStringLiteral("Drama")});
    // Builds the list now, so the state checks further down see what save() did to an existing
    // entry.
    list();

    await(historyProvider().save({.contentId = QStringLiteral("s1|ep-9"), .duration = 100s, .position = 30s,
                                  .sourceId = QStringLiteral("s1"), .actualWatch = 20s, .seekForwardCount = 2,
                                  .seekBackwardCount = 4, .seekForwardJump = 30s, .seekBackwardJump = 10s}));

    const auto stored = row(QStringLiteral("s1|ep-9"), QStringLiteral("s1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->positionMs, 30000);
    EXPECT_EQ(stored->durationMs, 100000);
    EXPECT_EQ(stored->actualWatchMs, 60000);
    EXPECT_EQ(stored->seekForwardCount, 5);
    EXPECT_EQ(stored->seekBackwardCount, 5);
    EXPECT_EQ(stored->seekForwardMs, 45000);
    EXPECT_EQ(stored->seekBackwardMs, 12000);
    EXPECT_EQ(stored->episodeLabel, QStringLiteral("S1E2")) << "no label given: the stored one stays";
    EXPECT_EQ(stored->categoryName, QStringLiteral("Drama"));
    EXPECT_EQ(stored->parentId, std::nullopt) << "no parent given: the stored one is cleared";

    const QList<HistoryEntry> entries = *historyProvider().state().valueOrNull();
    ASSERT_EQ(entries.size(), 1) << "the older entry of the pair is replaced";
    EXPECT_EQ(entries[0].actualWatch, 60s);
    EXPECT_EQ(entries[0].seekForwardCount, 5);
    EXPECT_EQ(entries[0].position, 30s);
    EXPECT_EQ(entries[0].episodeLabel, QStringLiteral("S1E2"));
    EXPECT_EQ(entries[0].parentId, std::nullopt);

    // An empty label that is given differs from one that is left out: the save above gave none and
    // kept "S1E2", this one must overwrite it.
    await(historyProvider().save({.contentId = QStringLiteral("s1|ep-9"), .duration = 100s, .position = 31s,
                                  .sourceId = QStringLiteral("s1"), .episodeLabel = QString(""),
                                  .categoryName = QStringLiteral("Crime")}));
    EXPECT_EQ(row(QStringLiteral("s1|ep-9"), QStringLiteral("s1"))->episodeLabel, QString(""))
        << "a given empty label replaces the stored one";
    EXPECT_EQ(row(QStringLiteral("s1|ep-9"), QStringLiteral("s1"))->categoryName, QStringLiteral("Crime"));
}

// The three parts have to sum up: watch time 10 + 7 + 3 = 20 s, forward jumps 1 + 2 + 0 = 3,
// forward time 5 + 8 = 13 s. Were two saves to read the stored sums before either wrote, one part
// would be lost, so each has to start from what the one before it stored.
TEST_F(HistoryTest, OverlappingSavesOfOneEntryEachAddTheirPart) {
    list();
    HistoryNotifier &history = historyProvider();
    // The player's timer save and an episode-change save, neither awaited
    // before the other starts.
    auto first = history.save({.contentId = QStringLiteral("s1|5"), .duration = 100s, .position = 10s,
                               .sourceId = QStringLiteral("s1"), .actualWatch = 10s, .seekForwardCount = 1,
                               .seekForwardJump = 5s});
    auto second = history.save({.contentId = QStringLiteral("s1|5"), .duration = 100s, .position = 17s,
                                .sourceId = QStringLiteral("s1"), .actualWatch = 7s, .seekForwardCount = 2,
                                .seekBackwardCount = 1, .seekForwardJump = 8s});
    auto third = history.save({.contentId = QStringLiteral("s1|5"), .duration = 100s, .position = 20s,
                               .sourceId = QStringLiteral("s1"), .actualWatch = 3s});
    // All three are finished before anything is read, as the totals hold only once the last part
    // is written.
    await(std::move(first));
    await(std::move(second));
    await(std::move(third));

    const auto stored = row(QStringLiteral("s1|5"), QStringLiteral("s1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->actualWatchMs, 20000);
    EXPECT_EQ(stored->seekForwardCount, 3);
    EXPECT_EQ(stored->seekBackwardCount, 1);
    EXPECT_EQ(stored->seekForwardMs, 13000);
    EXPECT_EQ(stored->positionMs, 20000) << "the last save's position";

    const QList<HistoryEntry> entries = *history.state().valueOrNull();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].actualWatch, 20s);
    EXPECT_EQ(entries[0].seekForwardCount, 3);
    EXPECT_EQ(entries[0].position, 20s);
}

TEST_F(HistoryTest, ASaveBeforeTheListIsBuiltLosesNoRows) {
    // Starting order is a, then b ten seconds older. With the clock a minute further on, the saved
    // c becomes the newest, which gives c, a, b.
    insertRow({.contentId = QStringLiteral("s1|a"), .sourceId = QStringLiteral("s1"), .lastWatchedAt = nowSeconds()});
    insertRow({.contentId = QStringLiteral("s1|b"), .sourceId = QStringLiteral("s1"),
               .lastWatchedAt = nowSeconds().addSecs(-10)});
    clock().advanceMs(60'000);

    // Never read yet: the next read builds from the table.
    await(historyProvider().save({.contentId = QStringLiteral("s1|c"), .duration = 1s, .position = 0s,
                                  .sourceId = QStringLiteral("s1")}));
    EXPECT_EQ(keysOf(list()),
              (QStringList{QStringLiteral("s1/s1|c"), QStringLiteral("s1/s1|a"), QStringLiteral("s1/s1|b")}));

    // Saved while a build is running: the build starts again after the write.
    historyProvider().invalidate();
    // Guards the setup: if the build had already ended, the save would meet a finished list and
    // this case would go untested.
    ASSERT_TRUE(historyProvider().state().isLoading());
    clock().advanceMs(60'000);
    await(historyProvider().save({.contentId = QStringLiteral("s1|b"), .duration = 1s, .position = 0s,
                                  .sourceId = QStringLiteral("s1")}));
    EXPECT_EQ(keysOf(list()),
              (QStringList{QStringLiteral("s1/s1|b"), QStringLiteral("s1/s1|c"), QStringLiteral("s1/s1|a")}));
}

TEST_F(HistoryTest, ListIsNewestFirstAndGetEntryReadsTheTable) {
    // Inserted as a, b, c but expected as b, a, c, so neither insertion order nor the order of the
    // ids can pass for sorting by time.
    insertRow({.contentId = QStringLiteral("s1|a"), .sourceId = QStringLiteral("s1"), .positionMs = 1234,
               .durationMs = 5000, .lastWatchedAt = nowSeconds().addSecs(-30)});
    insertRow({.contentId = QStringLiteral("s1|b"), .sourceId = QStringLiteral("s1"), .lastWatchedAt = nowSeconds()});
    insertRow({.contentId = QStringLiteral("s2|c"), .sourceId = QStringLiteral("s2"),
               .lastWatchedAt = nowSeconds().addSecs(-60)});
    EXPECT_EQ(keysOf(list()),
              (QStringList{QStringLiteral("s1/s1|b"), QStringLiteral("s1/s1|a"), QStringLiteral("s2/s2|c")}));

    // The source comes first here, while remove() and removeForContent() take the content id
    // first. Both are plain strings, so a swapped pair compiles and simply matches nothing.
    const auto entry = await(historyProvider().getEntry(QStringLiteral("s1"), QStringLiteral("s1|a")));
    ASSERT_TRUE(entry);
    // Positions keep their milliseconds, whereas the watch time is stored in whole seconds.
    EXPECT_EQ(entry->position, 1234ms);
    EXPECT_EQ(entry->duration, 5000ms);
    EXPECT_EQ(entry->lastWatchedAt, nowSeconds().addSecs(-30));
    EXPECT_FALSE(await(historyProvider().getEntry(QStringLiteral("s2"), QStringLiteral("s1|a"))))
        << "the source identifier is part of the key";
}

TEST_F(HistoryTest, RemoveRemoveForContentAndClearAll) {
    const QDateTime t = nowSeconds();
    // Six rows, each a second older than the one before, so the order of the survivors is fixed.
    // The s2 row has the same content id and parent as an s1 row and differs in its source alone.
    insertRow({.contentId = QStringLiteral("s1|3"), .sourceId = QStringLiteral("s1"), .lastWatchedAt = t});
    insertRow({.contentId = QStringLiteral("s1|ep-1"), .sourceId = QStringLiteral("s1"),
               .parentId = QStringLiteral("s1|3"), .lastWatchedAt = t.addSecs(-1)});
    insertRow({.contentId = QStringLiteral("s1|ep-2"), .sourceId = QStringLiteral("s1"),
               .parentId = QStringLiteral("s1|3"), .lastWatchedAt = t.addSecs(-2)});
    insertRow({.contentId = QStringLiteral("s1|ep-2"), .sourceId = QStringLiteral("s2"),
               .parentId = QStringLiteral("s1|3"), .lastWatchedAt = t.addSecs(-3)});
    insertRow({.contentId = QStringLiteral("s1|9"), .sourceId = QStringLiteral("s1"), .lastWatchedAt = t.addSecs(-4)});
    insertRow({.contentId = QStringLiteral("s1|10"), .sourceId = QStringLiteral("s1"), .lastWatchedAt = t.addSecs(-5)});
    list();

    await(historyProvider().remove(QStringLiteral("s1|9"), QStringLiteral("s1")));
    // Takes the entry itself and those naming it as parent, within one source: s1|3, ep-1 and ep-2
    // of s1 go. With s1|9 removed before, four of six are gone, leaving the s2 episode and s1|10.
    await(historyProvider().removeForContent(QStringLiteral("s1|3"), QStringLiteral("s1")));
    const QStringList left{QStringLiteral("s2/s1|ep-2"), QStringLiteral("s1/s1|10")};
    EXPECT_EQ(keysOf(*historyProvider().state().valueOrNull()), left);
    // Drops the list in memory, so the second comparison rests on rows read back from the table.
    historyProvider().invalidate();
    EXPECT_EQ(keysOf(list()), left) << "the table agrees with the list";

    await(historyProvider().clearAll());
    ASSERT_TRUE(historyProvider().state().hasData()) << "an empty list, not a loading state";
    EXPECT_TRUE(historyProvider().state().valueOrNull()->isEmpty());
    EXPECT_TRUE(await(db().select<WatchHistoryData>()).empty());
}

TEST_F(HistoryTest, AFailedStatementFailsTheSaveAndKeepsTheList) {
    insertRow({.contentId = QStringLiteral("s1|a"), .sourceId = QStringLiteral("s1"), .lastWatchedAt = nowSeconds()});
    // Taken while the database is still open, as this is the list that has to outlive both failed
    // writes.
    const QList<HistoryEntry> before = list();
    // Closing the database makes the following statements fail. The failure must reach the caller
    // as AppError, and the list must change only after a write has succeeded.
    await(db().close());
    EXPECT_THROW(await(historyProvider().save({.contentId = QStringLiteral("s1|b"), .duration = 1s, .position = 0s,
                                               .sourceId = QStringLiteral("s1")})),
                 AppError);
    EXPECT_THROW(await(historyProvider().clearAll()), AppError);
    EXPECT_EQ(keysOf(*historyProvider().state().valueOrNull()), keysOf(before));
}

// Both times are cut to whole milliseconds before dividing and the result is held within 0 and 1.
// So 1999 us of 4000 us is 1 / 4 = 0.25, not 0.49975, and a length under one millisecond counts as
// none, which gives 0 instead of a division by zero.
TEST(HistoryEntryTest, Progress) {
    struct Case {
        HistoryEntry::Duration position, duration;
        double progress;
    } cases[] = {
        {30s, 100s, 0.3},
        {0s, 0s, 0.0},                 // a live channel
        {150s, 100s, 1.0},             // beyond the end
        {0us, 500us, 0.0},             // 0.5 ms is 0 whole milliseconds
        {1999us, 4000us, 0.25},        // whole milliseconds: 1 / 4
        {-5s, 100s, 0.0},
    };
    for (const Case &c : cases) {
        HistoryEntry e;
        e.position = c.position;
        e.duration = c.duration;
        EXPECT_DOUBLE_EQ(e.progress(), c.progress) << c.position.count() << " / " << c.duration.count();
    }
}

// The rows fix two separate ways to count as skimmed, both needing a positive duration. Nine
// forward jumps are enough alone, eight are not. Otherwise some time must have been watched, at
// most about half the length, with the position past 40 %: 10 of 100 minutes watched counts at
// minute 41 but not at minute 40. The share is taken of the duration, not of the position, as 50
// minutes watched at minute 45 still counts.
TEST(HistoryEntryTest, IsSkimmed) {
    using Min = std::chrono::minutes;
    struct Case {
        qint64 forwardJumps;
        HistoryEntry::Duration watched, position, duration;
        bool skimmed;
    } cases[] = {
        {9, 0s, 0s, 1ms, true},              // 9 jumps, any positive duration
        {8, Min(50), Min(45), Min(100), true}, // half watched, past 40 %
        {8, Min(60), Min(90), Min(100), false}, // 60 % watched
        {8, 0s, Min(90), Min(100), false},   // nothing watched
        {0, Min(10), Min(40), Min(100), false}, // exactly 40 % is not past it
        {0, Min(10), Min(41), Min(100), true},
        {20, Min(1), Min(50), 0s, false},    // live: no duration
        {0, 0s, 0s, 0s, false},
    };
    for (const Case &c : cases) {
        HistoryEntry e;
        e.seekForwardCount = c.forwardJumps;
        e.actualWatch = c.watched;
        e.position = c.position;
        e.duration = c.duration;
        EXPECT_EQ(e.isSkimmed(), c.skimmed) << c.forwardJumps << " jumps, watched " << c.watched.count()
                                            << ", at " << c.position.count() << " of " << c.duration.count();
    }
}

} // namespace
