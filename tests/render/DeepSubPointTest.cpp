// Supersampled and smooth pictures given by their centre: against the picture at K times the size
// reduced by the test itself, across count boundaries, read back with --from, and the memory they
// are reckoned to need.
#include "LinearReduce.h"
#include "PictureFolder.h"
#include "RenderProcess.h"
#include "engine/DeepPicture.h"
#include "render/DeepOptions.h"
#include "render/MemoryEstimate.h"
#include "render/PngFile.h"
#include "render/RenderOptions.h"
#include "render/SuperSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// Views at and beside the Misiurewicz point i, whose counts vary across the picture: in doubles at
// 1e-20 and 1e-50, and below the smallest double.
const std::string kAtI = "--center=0,1";
const std::string kBesideI = "--center=3.1e-51,1.00000000000000000000000000000000000000000000000000027";
const std::string kBelowDoubles = "--center=-2.2e-321,1";
// On the real axis right of the cusp, within 1e-37 of where the count steps from 12 to 11 (found
// by bisection in 80 digits), so that the step crosses every row of the picture. The engine puts
// the step within about 1e-18 of that place (z at the escape holds the reference's point rounded
// to doubles), far closer than a pixel at a radius of 1e-12.
const std::string kOnAStep = "--center=0.3039225684963985429325052003209945948,0";

class DeepSubPointTest : public PictureFolderTest {};

// The cells of a 16-bit count image, top row first.
std::vector<std::uint16_t> Cells(const QImage& counts) {
    std::vector<std::uint16_t> cells;
    for (int r = 0; r < counts.height(); ++r) {
        const auto* p = reinterpret_cast<const std::uint16_t*>(counts.constScanLine(r));
        cells.insert(cells.end(), p, p + counts.width());
    }
    return cells;
}

struct DeepReductionCase {
    const char* name;
    std::vector<std::string> args;
    int k, width, height;
};

const DeepReductionCase kDeepReductions[] = {
    {"TwoWideAtI", {kAtI, "--radius=1e-20", "--iterations=400", "--palette=night", "--bands=3"}, 2, 24, 16},
    {"TwoSmoothTallWithAPeriod",
     {kBesideI, "--radius=1e-50", "--iterations=600", "--colour-period=70", "--smooth", "--reverse-order",
      "--bands=2"},
     2,
     12,
     20},
    {"ThreeSmoothBelowDoubles",
     {kBelowDoubles, "--radius=1e-320", "--iterations=3000", "--smooth", "--palette=red",
      "--invert-brightness"},
     3,
     10,
     8},
};

class DeepReduction : public DeepSubPointTest, public ::testing::WithParamInterface<DeepReductionCase> {};

void PrintTo(const DeepReductionCase& c, std::ostream* os) {
    *os << c.name;
}

// The grid of a W x H picture at K is the K W x K H picture of the same centre and radius: its
// counts are that picture's, and each pixel the test's own mean of K x K of its colours.
TEST_P(DeepReduction, IsThePictureAtKTimesTheSizeReducedInLinearLight) {
    const DeepReductionCase& c = GetParam();
    const int K = c.k;
    std::vector<std::string> small = c.args;
    small.insert(small.end(),
                 {"--size=" + std::to_string(c.width) + "x" + std::to_string(c.height),
                  "--supersample=" + std::to_string(K), "--counts=" + m_folder / "small-counts.png"});
    Render(small, "small.png");
    std::vector<std::string> large = c.args;
    large.insert(large.end(), {"--size=" + std::to_string(K * c.width) + "x" + std::to_string(K * c.height),
                               "--counts=" + m_folder / "large-counts.png"});
    Render(large, "large.png");

    const QImage picture = LoadPng(m_folder / "small.png");
    const QImage grid = LoadPng(m_folder / "large.png");
    ASSERT_EQ(picture.width(), c.width);
    ASSERT_EQ(picture.height(), c.height);
    ASSERT_EQ(grid.width(), K * c.width);
    ASSERT_EQ(grid.height(), K * c.height);
    const std::vector<std::uint16_t> counts = Cells(LoadPng(m_folder / "small-counts.png"));
    EXPECT_EQ(counts, Cells(LoadPng(m_folder / "large-counts.png")));
    EXPECT_GT(std::set<std::uint16_t>(counts.begin(), counts.end()).size(), 3u) << "a picture of few counts";
    EXPECT_EQ(Pixels(picture), ReduceInLinearLight(Pixels(grid), grid.width(), 0, K, c.width, c.height));
}

INSTANTIATE_TEST_SUITE_P(Cases, DeepReduction, ::testing::ValuesIn(kDeepReductions),
                         [](const ::testing::TestParamInfo<DeepReductionCase>& param) {
                             return param.param.name;
                         });

// Across a count boundary, the table steps by a hundredth of the ramp and the smooth colours by
// next to nothing: mu is continuous there.
TEST_F(DeepSubPointTest, SmoothColoursAreContinuousAcrossCountBoundaries) {
    const std::vector<std::string> base = {kOnAStep, "--radius=1e-12", "--size=120x80", "--palette=red",
                                           "--bands=4"};
    const BoundarySteps steps = SmoothStepsOf(base);
    std::printf("%d boundaries: the table steps by %d at least, the smooth colours by %d at most\n",
                steps.nBoundaries, steps.tableStep, steps.smoothStep);
    EXPECT_GE(steps.nBoundaries, 80);
    EXPECT_GE(steps.tableStep, 8);
    EXPECT_LE(steps.smoothStep, 1);
}

// The picture carries both settings with the centre, and --from makes the same bytes again; with
// both undone it is the plain picture.
TEST_F(DeepSubPointTest, FromReproducesBothSettings) {
    const std::vector<std::string> base = {kAtI, "--radius=1e-20", "--size=30x20", "--iterations=400",
                                           "--bands=3"};
    Render(base, "plain.png");
    std::vector<std::string> fine = base;
    fine.insert(fine.end(), {"--supersample=2", "--smooth"});
    Render(fine, "fine.png");
    TextEntries texts;
    std::string why;
    ASSERT_TRUE(ReadPngTextEntries(m_folder / "fine.png", &texts, &why)) << why;
    for (const auto& entry : {std::pair<std::string, std::string>{"quadralume-supersample", "2"},
                              {"quadralume-smooth", "1"},
                              {"quadralume-radius", "1e-20"}})
        EXPECT_NE(std::find(texts.begin(), texts.end(), entry), texts.end()) << entry.first;
    Render({"--from=" + m_folder / "fine.png"}, "same.png");
    EXPECT_EQ(Bytes("same.png"), Bytes("fine.png"));
    Render({"--from=" + m_folder / "fine.png", "--supersample=1", "--no-smooth"}, "undone.png");
    EXPECT_EQ(Bytes("undone.png"), Bytes("plain.png"));
}

// The estimate reckons the grid's orbit and tables, every worker's rows and the kept counts; a
// grid beyond memory or beyond the engine's sides is refused before anything is computed.
TEST_F(DeepSubPointTest, TheGridIsReckonedAndRefusedBeforeItIsComputed) {
    std::string error;
    const auto cmd = ParseRenderCommand(
        {kAtI, "--radius=1e-20", "--size=64x48", "--supersample=3", "--smooth", "--bands=5", "-o", "x.png"},
        1, &error);
    ASSERT_TRUE(cmd) << error;
    const RunMemoryEstimate e = EstimateRunMemory(cmd->settings, 4, true);
    DeepView grid = DeepViewOf(cmd->settings);
    grid.width = 192;
    grid.height = 144;
    EXPECT_EQ(e.tableBytes, static_cast<double>(DeepMemoryNeeded(grid, 5)));
    EXPECT_EQ(e.countBytes, 192.0 * 144 * 4);
    EXPECT_EQ(e.pictureBytes, 64.0 * 48 * 4 + 48);
    EXPECT_EQ(e.workspaceBytes, 5 * 192.0 * (4 + 8 + 3 * 4));

    const struct {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> named;
    } refusals[] = {
        {{"--size=8", "--supersample=2", "--iterations=2147483647"},
         1,
         {"the run needs", "the reference orbit and its tables", "the sub-point rows"}},
        {{"--size=524289x4", "--supersample=2"}, 2, {"--supersample: 2 times --size=524289x4", "1048576"}},
    };
    const std::string out = m_folder / "x.png";
    for (const auto& r : refusals) {
        std::vector<std::string> args = {kAtI, "--radius=1e-20", "-o", out};
        args.insert(args.end(), r.args.begin(), r.args.end());
        SCOPED_TRACE(r.args.front());
        const RenderOutcome outcome = RunRender(args);
        EXPECT_EQ(outcome.code, r.code) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        for (const std::string& what : r.named)
            EXPECT_NE(outcome.err.find(what), std::string::npos) << outcome.err;
        EXPECT_TRUE(m_folder.Names().empty());
    }
}

} // namespace
