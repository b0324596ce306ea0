// Supersampled and smooth pictures of quadralume-render: against the pictures at K times the size
// reduced by the test itself, against the test's own orbits, across count boundaries, and read
// back with --from.
#include "render/SuperSample.h"
#include "LinearReduce.h"
#include "PictureFolder.h"
#include "RenderProcess.h"
#include "app/RunGeometry.h"
#include "render/MemoryEstimate.h"
#include "render/PngFile.h"
#include "render/RenderOptions.h"

#include <array>
#include <cmath>
#include <csignal>
#include <limits>

#include <sys/stat.h>

namespace {

class SuperSampleTest : public PictureFolderTest {
protected:
    TextEntries Texts(const std::string& name) const {
        TextEntries entries;
        std::string why;
        EXPECT_TRUE(ReadPngTextEntries(m_folder / name, &entries, &why)) << why;
        return entries;
    }
};

struct ReductionCase {
    const char* name;
    std::vector<std::string> args;
    int k;
    int size;
};

const ReductionCase kReductions[] = {
    {"TwoInverted", {"--bands=3", "--inversion=0.5"}, 2, 90},
    // The grid at 202 points is 202 x 67: its top row makes no whole pixel and is left out.
    {"TwoSmoothOddGridSide", {"--region=0,0,3,1", "--bands=5", "--palette=red", "--smooth"}, 2, 101},
    {"ThreeNightBothModifiers",
     {"--region=-0.8,0,-0.7,0.1", "--bands=4", "--palette=night", "--reverse-order", "--invert-brightness"},
     3,
     60},
};

class SuperSampleReduction : public SuperSampleTest, public ::testing::WithParamInterface<ReductionCase> {};

void PrintTo(const ReductionCase& c, std::ostream* os) {
    *os << c.name;
}

// The supersampled picture and its counts against the picture at K times the size: the counts are
// its lower left K W x K H points, and each pixel the test's own mean of K x K of its colours.
TEST_P(SuperSampleReduction, IsThePictureAtKTimesTheSizeReducedInLinearLight) {
    const ReductionCase& c = GetParam();
    std::vector<std::string> small = c.args;
    small.push_back("--size=" + std::to_string(c.size));
    small.push_back("--supersample=" + std::to_string(c.k));
    small.push_back("--counts=" + m_folder / "small-counts.png");
    Render(small, "small.png");
    std::vector<std::string> large = c.args;
    large.push_back("--size=" + std::to_string(c.k * c.size));
    large.push_back("--counts=" + m_folder / "large-counts.png");
    Render(large, "large.png");

    const QImage picture = LoadPng(m_folder / "small.png");
    const QImage grid = LoadPng(m_folder / "large.png");
    const QImage smallCounts = LoadPng(m_folder / "small-counts.png");
    const QImage largeCounts = LoadPng(m_folder / "large-counts.png");
    const int K = c.k;
    const int W = picture.width();
    const int H = picture.height();
    ASSERT_EQ(W, grid.width() / K);
    ASSERT_EQ(H, grid.height() / K);
    ASSERT_EQ(smallCounts.width(), K * W);
    ASSERT_EQ(smallCounts.height(), K * H);
    // The left-out grid rows are the top ones: the picture's rows start that far down the grid.
    const int skip = grid.height() - K * H;
    int nWrongCounts = 0;
    for (int r = 0; r < K * H; ++r) {
        const auto* pSmall = reinterpret_cast<const std::uint16_t*>(smallCounts.constScanLine(r));
        const auto* pLarge = reinterpret_cast<const std::uint16_t*>(largeCounts.constScanLine(r + skip));
        for (int col = 0; col < K * W; ++col)
            nWrongCounts += pSmall[col] != pLarge[col] ? 1 : 0;
    }
    EXPECT_EQ(nWrongCounts, 0);

    const std::vector<std::uint32_t> expected =
        ReduceInLinearLight(Pixels(grid), grid.width(), skip, K, W, H);
    const std::vector<std::uint32_t> pixels = Pixels(picture);
    int nWrong = 0;
    for (std::size_t p = 0; p < pixels.size(); ++p)
        nWrong += pixels[p] != expected[p] ? 1 : 0;
    EXPECT_EQ(nWrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SuperSampleReduction, ::testing::ValuesIn(kReductions),
                         [](const ::testing::TestParamInfo<ReductionCase>& param) {
                             return param.param.name;
                         });

// Without either setting, or with both undone, the picture and its counts are the bytes of a
// run that never names them; a picture with them carries them, and --from reproduces it.
TEST_F(SuperSampleTest, DefaultsKeepThePicturesBytesAndFromReproducesBothSettings) {
    const std::vector<std::string> base = {"--region=-1.5,-1,0.5,1", "--size=120", "--bands=3",
                                           "--palette=green"};
    const auto with = [&](std::vector<std::string> more, const std::string& counts) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("--counts=" + m_folder / counts);
        return args;
    };
    Render(with({}, "plain-counts.png"), "plain.png");
    const struct {
        std::vector<std::string> more;
    } same[] = {
        {{"--supersample=1"}},
        {{"--smooth", "--no-smooth"}},
        {{"--supersample=4", "--smooth", "--supersample=1", "--no-smooth"}},
    };
    for (const auto& c : same) {
        SCOPED_TRACE(c.more.front());
        Render(with(c.more, "same-counts.png"), "same.png");
        EXPECT_EQ(Bytes("same.png"), Bytes("plain.png"));
        EXPECT_EQ(Bytes("same-counts.png"), Bytes("plain-counts.png"));
    }
    for (const auto& [key, value] : Texts("plain.png")) {
        EXPECT_NE(key, "quadralume-supersample");
        EXPECT_NE(key, "quadralume-smooth");
    }

    Render(with({"--supersample=2", "--smooth"}, "fine-counts.png"), "fine.png");
    const TextEntries texts = Texts("fine.png");
    const auto has = [&](const std::string& key, const std::string& value) {
        return std::find(texts.begin(), texts.end(), std::make_pair(key, value)) != texts.end();
    };
    EXPECT_TRUE(has("quadralume-supersample", "2"));
    EXPECT_TRUE(has("quadralume-smooth", "1"));
    Render({"--from=" + m_folder / "fine.png"}, "again.png");
    EXPECT_EQ(Bytes("again.png"), Bytes("fine.png"));
    Render({"--from=" + m_folder / "fine.png", "--supersample=1", "--no-smooth"}, "undone.png");
    EXPECT_EQ(Bytes("undone.png"), Bytes("plain.png"));
}

// A stop signal, a thread the system refuses and counts beyond memory end a run from sub-points
// with one line and leave no file.
TEST_F(SuperSampleTest, FaultsEndTheRunCleanly) {
    const std::string out = m_folder / "x.png";
    chmod(m_folder.Path().c_str(), 0777);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int nSignal;
        bool bNoThreads;
        int code;
        const char* what;
    } cases[] = {
        {"stop",
         {"--region=-0.75,0.1,-0.74,0.11", "--size=2000", "--supersample=4", "--smooth"},
         SIGTERM,
         false,
         128 + SIGTERM,
         "interrupted"},
        {"threads", {"--size=300", "--supersample=2", "--bands=8"}, 0, true, 1, "could not be started"},
        {"counts",
         {"--size=20000", "--supersample=16", "--counts=" + m_folder / "c.png"},
         0,
         false,
         1,
         "(the count image 390625 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-q", "-o", out});
        ChildOptions o = RenderChild(args);
        if (c.nSignal != 0) {
            o.nSignal = c.nSignal;
            o.signalWhen = [&] { return !m_folder.Names().empty(); };
        }
        if (c.bNoThreads) {
            o.limits.emplace_back(RLIMIT_NPROC, 1);
            o.bAsNobody = true;
            for (std::string& e : o.env) {
                if (e.rfind("ASAN_OPTIONS=", 0) == 0)
                    e += ":detect_leaks=0";
            }
        }
        const RenderOutcome outcome = RunRender(o);
        EXPECT_EQ(outcome.code, c.code) << outcome.err;
        EXPECT_NE(outcome.err.find(c.what), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_TRUE(m_folder.Names().empty());
    }
}

// Across a count boundary far from the set, where neighbouring points differ little, the table
// steps by a hundredth of the ramp and the smooth colours by far less.
TEST_F(SuperSampleTest, SmoothColoursAreContinuousAcrossCountBoundaries) {
    const std::vector<std::string> base = {"--region=-2.5,0.5,-1.5,1.5", "--size=300", "--bands=2",
                                           "--palette=red"};
    const BoundarySteps steps = SmoothStepsOf(base);
    EXPECT_GT(steps.nBoundaries, 100);
    EXPECT_GE(steps.tableStep, 8);
    EXPECT_LE(steps.smoothStep, 2);
}

// The test's own smooth value: the orbit in the engine's order up to the escape, then on in long
// double to |z|^2 > 10^100, where the value no longer moves.
double OwnSmoothValue(double x, double y, int* pCount) {
    double zr = 0.0;
    double zi = 0.0;
    for (int k = 0; k < 1000; ++k) {
        const double nr = (zr * zr - zi * zi) + x;
        const double ni = (zi * zr) * 2 + y;
        zr = nr;
        zi = ni;
        if (ni * ni + nr * nr > 10.0) {
            *pCount = k;
            long double a = zr;
            long double b = zi;
            int n = k;
            while (a * a + b * b <= 1e100L) {
                const long double na = a * a - b * b + x;
                b = 2 * a * b + y;
                a = na;
                ++n;
            }
            return static_cast<double>(n + 1 - std::log2(std::log(a * a + b * b) / std::log(10.0L)));
        }
    }
    *pCount = 0;
    return std::numeric_limits<double>::quiet_NaN();
}

TEST(SubPointRows, SmoothValuesAgreeWithTheTestsOwnOrbitsAtSampledPoints) {
    const struct {
        PlaneRegion region;
        std::int32_t k;
        int bInversion;
        double ratio;
    } cases[] = {
        // Corners beyond the escape radius: points that escape at their first step.
        {SortedRegion(-4, -4, 4, 4), 1, 0, 0.0},
        {SortedRegion(-0.8, 0.0, -0.7, 0.1), 2, 0, 0.0},
        {SortedRegion(-2, -2, 2, 2), 3, 1, 0.3},
    };
    for (const auto& c : cases) {
        RenderSettings s;
        s.region = c.region;
        s.nSize = 40;
        s.nBands = 3;
        s.nSuperSample = c.k;
        s.bSmooth = 1;
        s.bInversion = c.bInversion;
        s.inversionRatio = c.ratio;
        const SubPointGrid g = SubPointGridFor(s);
        const SubRowFill fill = ExactSubRowFill(s, g);
        const BandColumns columns = BandColumnsFor(s.region, g.grid.width);
        const InversionCircle circle = InversionCircleFor(s.region, s.inversionRatio);
        std::vector<std::int32_t> counts(static_cast<std::size_t>(g.grid.width));
        std::vector<double> mu(counts.size());
        const std::atomic<std::int32_t> stop{0};
        int nEscaped = 0;
        int nFirstStep = 0;
        for (std::int32_t i = 0; i < g.grid.height; i += 7) {
            fill(i, counts.data(), mu.data(), stop);
            std::int32_t band = 0;
            while (BandRowsFor(s.region, g.grid.height, band, s.nBands).end <= i)
                ++band;
            const BandRows rows = BandRowsFor(s.region, g.grid.height, band, s.nBands);
            for (std::int32_t j = 0; j < g.grid.width; ++j) {
                double x = (static_cast<double>(j) / g.grid.width) * columns.xExtent + columns.x0;
                double y =
                    (static_cast<double>(i - rows.first) / (rows.end - rows.first)) * rows.yExtent + rows.y0;
                if (c.bInversion != 0) {
                    const double u = x - circle.xCenter;
                    const double v = y - circle.yCenter;
                    const double f = circle.r2 / (v * v + u * u);
                    x = u * f + circle.xCenter;
                    y = f * v + circle.yCenter;
                }
                int count = 0;
                const double own = OwnSmoothValue(x, y, &count);
                SCOPED_TRACE(testing::Message() << "row " << i << " column " << j);
                ASSERT_EQ(counts[static_cast<std::size_t>(j)], count);
                const double got = mu[static_cast<std::size_t>(j)];
                if (std::isnan(own)) {
                    EXPECT_TRUE(std::isnan(got)) << got;
                    continue;
                }
                ++nEscaped;
                nFirstStep += count == 0 ? 1 : 0;
                EXPECT_NEAR(got, own, 1e-9);
            }
        }
        EXPECT_GT(nEscaped, 10);
        if (c.region.xMax == 4) {
            EXPECT_GT(nFirstStep, 10);
        }
    }
}

TEST(SubPointOptions, RefusalsNameTheOptionAndTheReason) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--supersample=0"}, "--supersample: '0' is not a whole number from 1 to 16"},
        {{"--supersample=17"}, "--supersample: '17' is not a whole number from 1 to 16"},
        {{"--supersample=2.5"}, "--supersample: '2.5' is not a whole number from 1 to 16"},
        {{"--smooth=1"}, "--smooth: takes no value"},
        {{"--s=2"}, "'--s': ambiguous; it begins --size, --supersample, --smooth"},
        {{"--size=200000000", "--supersample=16"},
         "--supersample: 16 times --size=200000000 is more than 2147483647 points on the long side"},
        {{"--region=0,0,1,0.0001", "--size=1000", "--supersample=2"},
         "--region: the region gives a picture of 1000 x 0 points at --size=1000 --supersample=2; both "
         "sides"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-o", "a.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string error;
        EXPECT_FALSE(ParseRenderCommand(args, 4, &error));
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

// A poster of 8000 points at K = 4 needs what the picture at K = 1 needs and little more; its
// count image would take the K^2 points, and is reckoned only when it is written.
TEST(SubPointRows, TheEstimateHoldsThePictureNotTheGrid) {
    RenderSettings s;
    s.nSize = 8000;
    s.nBands = 16;
    const double plain = EstimateRunMemory(s, 16).Total();
    s.nSuperSample = 4;
    s.bSmooth = 1;
    const RunMemoryEstimate fine = EstimateRunMemory(s, 16);
    EXPECT_EQ(fine.countBytes, 0.0);
    EXPECT_EQ(fine.pictureBytes, 8000.0 * 8000.0 * 4.0 + 8000.0);
    EXPECT_LT(fine.Total(), plain * 1.1);
    const RunMemoryEstimate withCounts = EstimateRunMemory(s, 16, true);
    EXPECT_EQ(withCounts.countBytes, 32000.0 * 32000.0 * 4.0);
    const MemoryRoom room{3e9, std::nullopt, std::nullopt, 8e6, 64e6};
    EXPECT_EQ(MemoryShortfall(fine, room), "");
    const std::string why = MemoryShortfall(withCounts, room);
    EXPECT_NE(why.find("the picture 244 MiB"), std::string::npos) << why;
    EXPECT_NE(why.find("of memory available"), std::string::npos) << why;
}

} // namespace
