// The texts of the library tiles: relative times, whole percentages and the
// history badges.
#include "features/library/library_texts.h"

#include "core/l10n/locale_notifier.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"

#include <gtest/gtest.h>

using namespace morvet;
using namespace std::chrono_literals;

namespace {

class LibraryTexts : public morvet::test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        // The expected texts are English words, so the locale has to be set before a case runs.
        morvet::test::await(localeProvider().setLocale(QStringLiteral("en")));
    }
};

} // namespace

TEST_F(LibraryTexts, RelativeTimes) {
    // A fixed moment keeps the dates exact: 8 * 86400 seconds before noon on 20 March 2024 is noon
    // on 12 March.
    const QDateTime now = QDateTime(QDate(2024, 3, 20), QTime(12, 0));
    // The rows sit on both sides of the steps: 59 s is still "just now" and 60 s a minute; 23 h 59
    // min 59 s still counts hours. 50 h is two days and two hours, and the rest is dropped. One
    // second short of seven days still counts days, while eight days give the date.
    struct Case {
        qint64 secondsAgo;
        const char *text;
    } cases[] = {
        {30, "just now"},
        {-3600, "just now"}, // in the future
        {59, "just now"},
        {60, "1 min ago"},
        {90, "1 min ago"},
        {5 * 60, "5 min ago"},
        {59 * 60 + 59, "59 min ago"},
        {3 * 3600, "3 h ago"},
        {23 * 3600 + 3599, "23 h ago"},
        {30 * 3600, "yesterday"},
        {50 * 3600, "2 days ago"},
        {3 * 86400, "3 days ago"},
        {6 * 86400 + 86399, "6 days ago"},
        {8 * 86400, "2024-03-12"},
        {15 * 86400, "2024-03-05"}, // month and day padded
    };
    // The age is subtracted, so the row of -3600 gives a time one hour after now.
    for (const Case &c : cases)
        EXPECT_EQ(relativeTimeText(now, now.addSecs(-c.secondsAgo)), QString::fromUtf8(c.text)) << c.secondsAgo;
}

TEST(LibraryTextsPlain, WholePercentRoundsHalvesAwayFromZero) {
    // 0.125 is exact in binary, so 12.5 is a true half: it must give 13, where rounding halves to
    // even would give 12.
    const std::pair<double, int> cases[] = {{0.125, 13}, {0.3, 30}, {0.005, 1}, {0.004, 0}, {0.0, 0}, {1.0, 100}, {0.995, 100}};
    for (const auto &[share, percent] : cases)
        EXPECT_EQ(wholePercent(share), percent) << share;
}

TEST(LibraryTextsPlain, HistoryBadges) {
    struct Case {
        const char *name;
        HistoryEntry::Duration position;
        qint64 forwardJumps;
        HistoryEntry::Duration watched;
        HistoryBadge badge;
    } cases[] = {
        {"30 % watched", 300s, 0, 300s, HistoryBadge::None},
        {"96 %, 2 jumps, 90 % really watched", 960s, 2, 900s, HistoryBadge::Completed},
        {"the same with 9 jumps", 960s, 9, 900s, HistoryBadge::Skimmed},
        {"exactly 95 %", 950s, 0, 950s, HistoryBadge::Completed},
        {"halfway, a third really watched", 500s, 0, 300s, HistoryBadge::Skimmed},
    };
    for (const Case &c : cases) {
        HistoryEntry e;
        // With 1000 s for every row, a position of 950 s is exactly 95 %.
        e.duration = 1000s;
        e.position = c.position;
        e.seekForwardCount = c.forwardJumps;
        e.actualWatch = c.watched;
        EXPECT_EQ(historyBadgeOf(e), c.badge) << c.name;
    }
}
