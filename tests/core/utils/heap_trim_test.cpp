#include "core/utils/heap_trim.h"

#include <gtest/gtest.h>

using namespace morvet;

namespace {

// A load hands its old catalogue over in steps (the lists, the screens'
// copies, the index): one trim once they have all gone quiet, not one per
// step, and none while they go on.
TEST(HeapTrimTest, OneTrimOnceTheReleasesHaveGoneQuiet) {
    ManualScheduler scheduler;
    HeapTrim trim(scheduler);
    for (int step = 0; step < 3; ++step) {
        trim.request();
        scheduler.advance(HeapTrim::kQuietMs - 1);
    }
    EXPECT_EQ(trim.trims(), 0);
    scheduler.advance(1);
    EXPECT_EQ(trim.trims(), 1);
    scheduler.advance(HeapTrim::kQuietMs * 2);
    EXPECT_EQ(trim.trims(), 1);

    trim.request();
    scheduler.advance(HeapTrim::kQuietMs);
    EXPECT_EQ(trim.trims(), 2);
}

} // namespace
