// Deep pictures filled in parts and with smooth escape values: the parts equal the whole picture,
// the values agree with brute-force MPFR iteration, and neither depends on the number of threads,
// the cut into parts or the instruction set.
#include "engine/DeepPicture.h"
#include "support/DeepBrute.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct RowsCase {
    const char* name;
    DeepBruteView view;
    int nSamples; // for the brute force; 0: every pixel
};

// The whole set (interior pixels have no value); points that escape at once, some with
// |c|^2 > 10 whose count 0 is an escape; views beside the Misiurewicz point i in doubles, in the
// extended-exponent phase and past 1e-1000.
std::vector<RowsCase> Cases() {
    return {
        {"1.5, wide, the whole set", {"-0.5", "0", "1.5", 40, 24, 300}, 0},
        {"1, square, escapes at once", {"3", "0.5", "1", 12, 12, 50}, 0},
        {"1e-20, square, at i", {"0", "1", "1e-20", 24, 24, 400}, 0},
        {"1e-50, tall, beside i",
         {"3.1e-51", "1.00000000000000000000000000000000000000000000000000027", "1e-50", 12, 20, 600},
         0},
        {"1e-320, square, beside i", {"-2.2e-321", "1", "1e-320", 16, 16, 3000}, 60},
        {"1e-1005, wide, beside i", {"0", "1." + std::string(1005, '0') + "1", "1e-1005", 17, 9, 6000}, 24},
    };
}

struct Filled {
    std::vector<std::int32_t> counts;
    std::vector<double> mu;
    std::int64_t nMismatches = 0;
};

DeepView ViewOf(const DeepBruteView& v) {
    return DeepView{v.re, v.im, v.radius, v.width, v.height, v.iterations};
}

// The picture filled by calls of pieces[0], pieces[1], ... rows in turn, on nThreads threads.
Filled FillInPieces(const DeepBruteView& v, const std::vector<int>& pieces, int nThreads) {
    const std::atomic<std::int32_t> stop{0};
    const std::unique_ptr<DeepPrepared> prepared = PrepareDeepView(ViewOf(v), stop);
    Filled f;
    f.counts.assign(static_cast<size_t>(v.width) * v.height, -1);
    f.mu.assign(f.counts.size(), -1.0);
    if (!prepared) {
        ADD_FAILURE() << "not prepared";
        return f;
    }
    for (int row = 0, piece = 0; row < v.height; ++piece) {
        const int nRows = std::min(pieces[static_cast<size_t>(piece) % pieces.size()], v.height - row);
        const size_t first = static_cast<size_t>(row) * v.width;
        DeepStats stats;
        EXPECT_TRUE(ComputeDeepRows(*prepared, row, nRows, f.counts.data() + first, f.mu.data() + first,
                                    nThreads, stop, nullptr, &stats));
        f.nMismatches += stats.nLaneMismatches;
        row += nRows;
    }
    return f;
}

std::vector<std::uint64_t> Bits(const std::vector<double>& values) {
    std::vector<std::uint64_t> bits;
    for (double v : values)
        bits.push_back(std::bit_cast<std::uint64_t>(v));
    return bits;
}

TEST(DeepRows, PiecesEqualTheWholePicture) {
    for (const RowsCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> whole(static_cast<size_t>(c.view.width) * c.view.height, -1);
        const std::atomic<std::int32_t> stop{0};
        ASSERT_TRUE(ComputeDeepCounts(ViewOf(c.view), whole.data(), 3, stop));
        const Filled once = FillInPieces(c.view, {c.view.height}, 7);
        const Filled pieces = FillInPieces(c.view, {1, 5, 2, 16}, 1);
        EXPECT_EQ(once.counts, whole);
        EXPECT_EQ(pieces.counts, whole);
        EXPECT_EQ(Bits(pieces.mu), Bits(once.mu));
        // The pixel machine alone reaches every count the lanes do.
        EXPECT_EQ(once.nMismatches, 0);
        EXPECT_EQ(pieces.nMismatches, 0);
    }
}

std::vector<DeepSample> SamplesOf(const RowsCase& c) {
    std::vector<DeepSample> samples;
    std::mt19937 random(11);
    const int n = c.nSamples == 0 ? c.view.width * c.view.height : c.nSamples;
    for (int s = 0; s < n; ++s) {
        if (c.nSamples == 0)
            samples.push_back({s / c.view.width, s % c.view.width});
        else
            samples.push_back(
                {static_cast<int>(random() % c.view.height), static_cast<int>(random() % c.view.width)});
    }
    return samples;
}

// Where the counts agree, the values do to 1e-12 of themselves (measured: 4e-14 at most): z at the
// escape is a double whose error comes from the perturbation's roundings, and c a double near the
// pixel's point. Chaotic orbits, which these views avoid, could take more of their last bits.
TEST(DeepRows, SmoothValuesMatchBruteForce) {
    for (const RowsCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Filled f = FillInPieces(c.view, {c.view.height}, 4);
        const std::vector<DeepSample> samples = SamplesOf(c);
        const mpfr_prec_t prec = DeepBrutePrecision(c.view);
        std::vector<DeepBruteValue> expected(samples.size());
        std::vector<std::thread> threads;
        for (size_t t = 0; t < 6; ++t) {
            threads.emplace_back([&, t]() {
                for (size_t s = t; s < samples.size(); s += 6)
                    expected[s] = DeepBruteSmooth(c.view, samples[s].i, samples[s].j, prec, true);
                mpfr_free_cache();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        double worst = 0.0;
        size_t nValues = 0, nOtherCounts = 0;
        for (size_t s = 0; s < samples.size(); ++s) {
            const size_t cell = static_cast<size_t>(samples[s].i) * c.view.width + samples[s].j;
            if (f.counts[cell] != expected[s].count) {
                ++nOtherCounts;
                continue;
            }
            const double mu = f.mu[cell];
            if (std::isnan(expected[s].mu)) {
                EXPECT_TRUE(std::isnan(mu))
                    << "row " << samples[s].i << ", column " << samples[s].j << ": " << mu;
                continue;
            }
            ++nValues;
            const double error = std::abs(mu - expected[s].mu) / std::abs(expected[s].mu);
            worst = std::max(worst, error);
            EXPECT_LE(error, 1e-12) << "row " << samples[s].i << ", column " << samples[s].j << ": " << mu
                                    << ", brute force " << expected[s].mu;
        }
        std::printf("%s: %zu values, largest relative difference %.3g; %zu other counts\n", c.name, nValues,
                    worst, nOtherCounts);
        EXPECT_GT(nValues, samples.size() / 4);
        EXPECT_EQ(nOtherCounts, 0u);
    }
}

TEST(DeepRows, SameValuesOnEveryInstructionSet) {
    std::vector<Filled> first;
    for (std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        size_t n = 0;
        for (const RowsCase& c : Cases()) {
            if (c.nSamples != 0)
                continue;
            Filled f = FillInPieces(c.view, {3}, 2);
            if (first.size() <= n) {
                first.push_back(std::move(f));
            } else {
                EXPECT_EQ(f.counts, first[n].counts) << c.name;
                EXPECT_EQ(Bits(f.mu), Bits(first[n].mu)) << c.name;
            }
            ++n;
        }
    }
    hwy::SetSupportedTargetsForTest(0);
}

// The values are made of IEEE operations and the program's own logarithm alone, so their bits are
// the same on every machine; these were taken on x86-64 and are checked on aarch64 as well.
TEST(DeepRows, SameBitsOnEveryMachine) {
    struct Pixel {
        int i, j;
        std::uint64_t bits;
    };
    struct Case {
        DeepView view;
        Pixel pixels[3];
    };
    const Case cases[] = {
        {{"0", "1", "1e-20", 24, 24, 400},
         {{0, 5, 0x404caea11f1e97abu}, {3, 5, 0x404d2e54d8e11564u}, {5, 20, 0x404b9801855e87dbu}}},
        {{"-2.2e-321", "1", "1e-320", 16, 16, 3000},
         {{0, 5, 0x408aa437f9fbbbbeu}, {4, 13, 0x408aa47ae9777becu}, {8, 12, 0x408aab934cd81f97u}}},
        {{"3", "0.5", "1", 12, 12, 50},
         {{0, 5, 0x3fea45a0199c3390u}, {6, 5, 0x3feceabac181df78u}, {11, 8, 0x3fe81749d50be6c0u}}},
    };
    const std::atomic<std::int32_t> stop{0};
    for (const Case& c : cases) {
        const std::unique_ptr<DeepPrepared> prepared = PrepareDeepView(c.view, stop);
        ASSERT_TRUE(prepared);
        for (const Pixel& p : c.pixels) {
            std::vector<std::int32_t> counts(static_cast<size_t>(c.view.width));
            std::vector<double> mu(counts.size());
            ASSERT_TRUE(ComputeDeepRows(*prepared, p.i, 1, counts.data(), mu.data(), 1, stop));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(mu[static_cast<size_t>(p.j)]), p.bits)
                << c.view.radius << ", row " << p.i << ", column " << p.j;
        }
    }
}

TEST(DeepRows, RowsOutsideThePictureAreRefused) {
    const std::atomic<std::int32_t> stop{0};
    const std::unique_ptr<DeepPrepared> prepared = PrepareDeepView({"0", "1", "1e-20", 8, 6, 100}, stop);
    ASSERT_TRUE(prepared);
    std::vector<std::int32_t> counts(64, -1);
    struct Rows {
        int row0, nRows;
        bool bFits;
    };
    for (const Rows& r : {Rows{0, 6, true}, Rows{5, 1, true}, Rows{6, 0, true}, Rows{5, 2, false},
                          Rows{-1, 1, false}, Rows{0, -1, false}})
        EXPECT_EQ(ComputeDeepRows(*prepared, r.row0, r.nRows, counts.data(), nullptr, 1, stop), r.bFits)
            << r.row0 << ", " << r.nRows;
    const std::atomic<std::int32_t> stopped{1};
    EXPECT_FALSE(PrepareDeepView({"0", "1", "1e-20", 8, 6, 100}, stopped));
    EXPECT_FALSE(PrepareDeepView({"0", "1", "0", 8, 6, 100}, stop));
}

} // namespace
