// Zero-filled blocks: every byte 0, whatever the size and whatever the block held before, filled
// from several threads at once, released by std::free.
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

bool AllZero(const std::int32_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

TEST(ZeroedBlock, EveryCellIsZeroAgainAfterTheBlockBeforeWasFilled) {
    // Small, just below and at the size from which blocks ask for large pages, and a count
    // image of 2000 x 2000; each twice, so the second comes where the first was released.
    const std::size_t counts[] = {1, 1000, (std::size_t{4} << 20) / 4 - 1, (std::size_t{4} << 20) / 4,
                                  4000000};
    for (std::size_t n : counts) {
        for (int round = 0; round < 2; ++round) {
            auto* p = static_cast<std::int32_t*>(AllocZeroedBlock(n, sizeof(std::int32_t)));
            ASSERT_NE(p, nullptr) << n;
            EXPECT_TRUE(AllZero(p, n)) << n << " cells, round " << round;
            std::memset(p, 0x5a, n * sizeof(std::int32_t));
            std::free(p);
        }
    }
}

TEST(ZeroedBlock, BandsFilledFromManyThreadsKeepEveryValue) {
    constexpr std::size_t kCells = 4000000;
    constexpr int kThreads = 8;
    auto* p = static_cast<std::int32_t*>(AllocZeroedBlock(kCells, sizeof(std::int32_t)));
    ASSERT_NE(p, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([p, t] {
            const std::size_t first = kCells / kThreads * t;
            // Every other cell, so that untouched cells must still read 0 afterwards.
            for (std::size_t i = first; i < first + kCells / kThreads; i += 2)
                p[i] = static_cast<std::int32_t>(i % 1000) + 1;
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::size_t nWrong = 0;
    for (std::size_t i = 0; i < kCells; ++i)
        nWrong += p[i] != (i % 2 == 0 ? static_cast<std::int32_t>(i % 1000) + 1 : 0);
    EXPECT_EQ(nWrong, 0u);
    std::free(p);
}

} // namespace
