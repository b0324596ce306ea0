// Deep pictures against brute-force MPFR iteration of their pixels' points, from 1e-20 to past
// 1e-1000, and the same counts for any number of threads and on every instruction set.
#include "engine/DeepPicture.h"
#include "engine/DeepKernel.h"
#include "support/DeepBrute.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// whole, then a point, then zeros and digits: "1" with 3 zeros and "27" is 1.00027.
std::string Fixed(const char* whole, int nZeros, const char* digits) {
    return std::string(whole) + "." + std::string(static_cast<size_t>(nZeros), '0') + digits;
}

struct DeepCase {
    const char* name;
    DeepBruteView view;
    int nSamples; // 0: every pixel
    bool bBla = true;
};

// Nuclei of periods 30 and 280 on the real axis near -2, found by Newton's method on z_p(c) = 0
// in MPFR: pixels near them pass close to 0 every p iterations, closer than the reference.
const char* const kNucleus30 = "-1.999999999999999987159224160119705045936241293447525351233";
const char* const kNucleus280 =
    "-1."
    "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
    "99999999999999999999999999999999999999999999999999999999999999960772246951202512026545150545088504785181"
    "68401709783254055503500380094352023920001049725404447817286388648873873160098325491186832267548454250671"
    "620211819869594519639984182309276220561955021019660589606833198";

// The whole set, where every difference is as large as the points themselves; views around the
// Misiurewicz points i (its orbit 0, i, -1 + i, -i, -1 + i, ... never escapes)
// and -2 (0, -2, 2, 2, ...), centred on them or beside them so that the reference escapes too, and
// the minibrots of the two nuclei.
std::vector<DeepCase> Cases() {
    return {
        {"1.5, wide, the whole set", {"-0.5", "0", "1.5", 48, 32, 500}, 0},
        {"1e-20, square, at i", {"0", "1", "1e-20", 32, 32, 400}, 0},
        {"1e-50, wide, beside i", {"3.1e-51", Fixed("1", 50, "27"), "1e-50", 48, 24, 600}, 0},
        {"1e-100, tall, beside -2", {Fixed("-2", 100, "4"), "1.3e-101", "1e-100", 21, 41, 1000}, 0},
        {"3e-34, square, at a nucleus of period 30", {kNucleus30, "0", "3e-34", 32, 32, 3000}, 0},
        {"2.8e-335, wide, at a nucleus of period 280", {kNucleus280, "1e-336", "2.8e-335", 30, 20, 4000}, 0},
        {"1e-320, square, beside i", {"-2.2e-321", "1", "1e-320", 24, 24, 3000}, 0},
        {"1e-320, square, beside i, no skips", {"-2.2e-321", "1", "1e-320", 24, 24, 3000}, 0, false},
        {"1e-1005, wide, beside i", {"0", Fixed("1", 1005, "1"), "1e-1005", 41, 21, 6000}, 200},
        {"1e-1005, tall, beside -2", {Fixed("-2", 1005, "3"), "-2e-1006", "1e-1005", 16, 32, 5000}, 120},
    };
}

DeepView ViewOf(const DeepBruteView& v) {
    return DeepView{v.re, v.im, v.radius, v.width, v.height, v.iterations};
}

std::vector<std::int32_t> Compute(const DeepBruteView& v, int nThreads, bool bBla = true,
                                  DeepStats* stats = nullptr) {
    std::vector<std::int32_t> counts(static_cast<size_t>(v.width) * v.height, -1);
    std::atomic<std::int32_t> stop{0};
    DeepOptions options;
    options.bBla = bBla;
    EXPECT_TRUE(ComputeDeepCounts(ViewOf(v), counts.data(), nThreads, stop, nullptr, options, stats));
    return counts;
}

std::vector<DeepSample> SamplesOf(const DeepCase& c) {
    std::vector<DeepSample> samples;
    if (c.nSamples == 0) {
        for (int i = 0; i < c.view.height; ++i)
            for (int j = 0; j < c.view.width; ++j)
                samples.push_back({i, j});
        return samples;
    }
    // The middle pixel of a picture with odd sides is the reference's own point.
    samples.push_back({c.view.height / 2, c.view.width / 2});
    std::mt19937 random(7);
    for (int s = 0; s < c.nSamples; ++s)
        samples.push_back(
            {static_cast<int>(random() % c.view.height), static_cast<int>(random() % c.view.width)});
    return samples;
}

TEST(DeepPicture, SampledCountsMatchBruteForce) {
    for (const DeepCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        DeepStats stats;
        const std::vector<std::int32_t> counts = Compute(c.view, 4, c.bBla, &stats);
        const std::vector<DeepSample> samples = SamplesOf(c);
        const std::vector<std::int32_t> expected = DeepBruteCounts(c.view, samples);
        size_t nSame = 0, nNear = 0;
        std::int32_t lowest = expected[0], highest = expected[0];
        for (size_t s = 0; s < samples.size(); ++s) {
            const std::int32_t got = counts[static_cast<size_t>(samples[s].i) * c.view.width + samples[s].j];
            lowest = std::min(lowest, expected[s]);
            highest = std::max(highest, expected[s]);
            if (got == expected[s]) {
                ++nSame;
                continue;
            }
            const bool bNear = std::abs(got - expected[s]) * 100 <= expected[s];
            nNear += bNear ? 1 : 0;
            EXPECT_TRUE(bNear) << "row " << samples[s].i << ", column " << samples[s].j << ": " << got
                               << ", brute force " << expected[s];
        }
        std::printf(
            "%s: %zu of %zu identical (%.2f %%), %zu others within 1 %%; counts %d to %d, %lld steps for "
            "%lld iterations, precision %d bits\n",
            c.name, nSame, samples.size(), 100.0 * nSame / samples.size(), nNear, lowest, highest,
            static_cast<long long>(stats.nSteps), static_cast<long long>(stats.nIterations),
            stats.nPrecision);
        EXPECT_GE(nSame * 1000, samples.size() * 995);
        EXPECT_LT(lowest, highest) << "a picture of one count shows nothing";
    }
}

TEST(DeepPicture, SameCountsForAnyNumberOfThreads) {
    for (const DeepCase& c : Cases()) {
        if (c.nSamples != 0)
            continue;
        SCOPED_TRACE(c.name);
        const std::vector<std::int32_t> one = Compute(c.view, 1, c.bBla);
        for (int nThreads : {2, 7})
            EXPECT_EQ(Compute(c.view, nThreads, c.bBla), one) << nThreads << " threads";
    }
}

// The lanes differ in number from one instruction set to the next, and with them the grouping of
// pixels; the counts do not.
TEST(DeepPicture, SameCountsOnEveryInstructionSet) {
    std::printf("Best instruction set here: %s\n", DeepKernelTargetName());
    std::vector<std::vector<std::int32_t>> first;
    for (std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        std::printf("%s: the deep lanes run as %s\n", hwy::TargetName(target), DeepKernelTargetName());
        size_t n = 0;
        for (const DeepCase& c : Cases()) {
            if (c.nSamples != 0 && c.view.width > 16)
                continue;
            std::vector<std::int32_t> counts = Compute(c.view, 3, c.bBla);
            if (first.size() <= n)
                first.push_back(std::move(counts));
            else
                EXPECT_EQ(counts, first[n]) << c.name;
            ++n;
        }
    }
    hwy::SetSupportedTargetsForTest(0);
}

// A stop set before the start, or by another thread in the middle of the reference orbit or of
// the pixels, ends the computation with false.
TEST(DeepPicture, StopEndsEveryStage) {
    std::vector<std::int32_t> counts(64 * 64, -1);
    std::atomic<std::int32_t> stop{1};
    const DeepView quick{"0", "1", "1e-20", 64, 64, 400};
    EXPECT_FALSE(ComputeDeepCounts(quick, counts.data(), 2, stop));
    for (std::int32_t cell : counts)
        ASSERT_EQ(cell, -1);
    // At 1e-10000 each iteration of the reference takes tens of microseconds; inside the main
    // cardioid without skips each pixel makes all of its 400000 iterations.
    struct Stage {
        DeepStage stage;
        DeepView view;
        bool bBla;
    };
    const Stage stages[] = {
        {DeepStage::kReference, {"-0.1", "0.1", "1e-10000", 64, 64, 1000000}, true},
        {DeepStage::kPixels, {"-0.1", "0.1", "1e-30", 64, 64, 400000}, false},
    };
    for (const Stage& s : stages) {
        std::atomic<std::int32_t> later{0};
        DeepProgress progress;
        std::thread stopper([&]() {
            while (progress.stage.load() < static_cast<int>(s.stage) || progress.done.load() == 0)
                std::this_thread::yield();
            later.store(1);
        });
        DeepOptions options;
        options.bBla = s.bBla;
        EXPECT_FALSE(ComputeDeepCounts(s.view, counts.data(), 2, later, &progress, options))
            << "stage " << static_cast<int>(s.stage);
        stopper.join();
    }
}

struct RefusedView {
    const char* why;
    DeepView view;
};

TEST(DeepPicture, ViewsThatCannotBeComputedAreRefused) {
    const RefusedView refused[] = {
        {"radius 0", {"0", "0", "0", 10, 10, 100}},
        {"negative radius", {"0", "0", "-1e-5", 10, 10, 100}},
        {"radius in words", {"0", "0", "one", 10, 10, 100}},
        {"radius too small", {"0", "0", "1e-100001", 10, 10, 100}},
        {"radius too large", {"0", "0", "1e101", 10, 10, 100}},
        {"hexadecimal centre", {"0x1", "0", "1", 10, 10, 100}},
        {"two numbers in one part", {"1,2", "0", "1", 10, 10, 100}},
        {"infinite centre", {"0", "inf", "1", 10, 10, 100}},
        {"no iterations", {"0", "0", "1", 10, 10, 0}},
        {"too many iterations", {"0", "0", "1", 10, 10, 2147483648}},
        {"no columns", {"0", "0", "1", 0, 10, 100}},
        {"no rows", {"0", "0", "1", 10, 0, 100}},
    };
    for (const RefusedView& r : refused)
        EXPECT_TRUE(CheckDeepView(r.view).has_value()) << r.why;
    EXPECT_FALSE(CheckDeepView({"-0.75", "0.1", "1e-10000", 1, 1, 2147483647}).has_value());
}

} // namespace
