#include "host/open_file_limit.h"

#include <gtest/gtest.h>

using morvet::host::raisedSoftLimit;

TEST(OpenFileLimit, RaisesToTheSmallerOfHardAndTarget) {
    struct Case {
        rlim_t soft, hard;
        std::optional<rlim_t> expected;
    };
    const Case cases[] = {
        {256, RLIM_INFINITY, 10240}, // unlimited hard limit: the target
        {256, 4096, 4096},           // hard below target: the hard limit
        {20000, RLIM_INFINITY, std::nullopt}, // never lowered
        {10240, 10240, std::nullopt},         // already there
        {1024, 524288, 10240},
        {RLIM_INFINITY, RLIM_INFINITY, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(raisedSoftLimit(c.soft, c.hard), c.expected) << "soft " << c.soft << " hard " << c.hard;
    }
}
