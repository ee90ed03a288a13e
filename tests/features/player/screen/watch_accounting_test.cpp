/*
 * Checks how pairs of playback reports, each a position and a time, turn into watched time and
 * seeks. Each report is judged against the one before it, and the totals grow until take() hands
 * them out and zeroes them. The previous report outlives take(); only forgetLastReport() breaks
 * the chain.
 */
#include "features/player/screen/watch_accounting.h"

#include <QList>

#include <gtest/gtest.h>

using namespace morvet;

TEST(WatchAccounting, TheTable) {
    struct Report {
        qint64 positionMs;
        qint64 atMs;
    };
    struct Case {
        const char *what;
        QList<Report> reports;
        WatchAccounting::Totals expected; // watch, fwd count, back count, fwd jump, back jump
    };
    // Watching adds the time between reports, not the distance moved: 2000 ms of position in 500
    // ms meets the limit of 500 + 1500 exactly and adds 500. A gap of 2001 ms is dropped, the
    // following one of 2000 ms counts.
    const Case cases[] = {
        {"ten seconds of normal play", {{0, 0}, {2000, 2000}, {4000, 4000}, {6000, 6000}, {8000, 8000}, {10000, 10000}},
         {10000, 0, 0, 0, 0}},
        {"a 10 s jump between reports 0.5 s apart is one forward seek, no watching",
         {{5000, 0}, {15500, 500}}, {0, 1, 0, 10500, 0}},
        {"a jump just within gap + 1.5 s is still watching", {{0, 0}, {2000, 500}}, {500, 0, 0, 0, 0}},
        {"a step back of more than 0.5 s is a backward seek", {{30000, 0}, {20000, 500}}, {0, 0, 1, 0, 10000}},
        {"a small step back counts nothing", {{30000, 0}, {29700, 500}}, {0, 0, 0, 0, 0}},
        {"reports more than 2 s apart count nothing", {{0, 0}, {60000, 2001}, {62000, 4001}}, {2000, 0, 0, 0, 0}},
        {"the first report alone counts nothing", {{90000, 0}}, {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        WatchAccounting accounting;
        for (const Report &r : c.reports)
            accounting.report(r.positionMs, r.atMs);
        EXPECT_EQ(accounting.totals(), c.expected) << c.what;
    }
}

TEST(WatchAccounting, TakingStartsAgainAndANewItemIsNotASeek) {
    WatchAccounting accounting;
    accounting.report(0, 0);
    accounting.report(1000, 1000);
    EXPECT_EQ(accounting.take().actualWatchMs, 1000);
    EXPECT_EQ(accounting.totals(), WatchAccounting::Totals{});
    accounting.report(2000, 2000); // still compared with the report before the take
    EXPECT_EQ(accounting.totals().actualWatchMs, 1000);

    // The next episode starts at 0: not a backward seek of 2 s.
    accounting.forgetLastReport();
    // With the old report kept, the step from 2000 to 0 within 500 ms would count as a backward
    // seek.
    accounting.report(0, 2500);
    EXPECT_EQ(accounting.totals().seekBackwardCount, 0);
}
