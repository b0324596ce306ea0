// The shared run arithmetic at the sizes only the command-line program reaches: bands of very tall
// images, split many ways, still tile the image exactly.
#include "app/RunGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(RunGeometry, BandsTileTheRowsWithoutGapOrOverlapAtEverySize) {
    struct Case {
        std::int32_t height;
        std::int32_t bands;
    };
    // k x H outgrows an int from the second band of the tallest image on.
    const Case cases[] = {{1000, 3}, {2, 4}, {1, 1024}, {INT32_MAX, 2}, {INT32_MAX, 1024}, {2000000000, 15}};
    const PlaneRegion region;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " rows over " << c.bands);
        std::int32_t next = 0;
        for (std::int32_t k = 0; k < c.bands; ++k) {
            const BandRows rows = BandRowsFor(region, c.height, k, c.bands);
            ASSERT_EQ(rows.first, next);
            ASSERT_GE(rows.end, rows.first);
            ASSERT_LE(rows.end - rows.first, c.height / c.bands + 1);
            next = rows.end;
        }
        EXPECT_EQ(next, c.height);
    }
}

} // namespace
