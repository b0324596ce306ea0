// quadralume-render's deep pictures, iteration budgets, colour periods and NumPy count files, as a
// user runs them: refusals, the memory check, counts against brute force, --from and interruption.
#include "RenderProcess.h"
#include "color/ColorTable.h"
#include "render/PngFile.h"
#include "render/RenderSettings.h"
#include "support/Counts.h"
#include "support/DeepBrute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace {

// Runs quadralume-render as a child process and judges it by its exit code, its standard error and
// the files in a scratch folder. Refused or interrupted runs go through ExpectNothingWritten,
// which relies on the old picture that SetUp puts at out.png. Successful runs go through Render,
// and their count files come back through ReadNpy as a grid of cells, top row first. Those cells
// are then held against an independent source: PlainCount in double precision, DeepBruteCounts in
// multiple precision, the colour table, or a second run of the program.
constexpr const char* kOldBytes = "an older picture, to be left alone";
// A public location in the seahorse valley, deep enough for perturbation at 1e-20.
constexpr const char* kSeahorseRe = "-0.743643887037158704752191506114774";
constexpr const char* kSeahorseIm = "0.131825904205311970493132056385139";

// The first newline must also be the last character, so "a\n" passes, while "a", "a\nb\n" and the
// empty string fail.
bool IsOneLine(const std::string& s) {
    return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1;
}

// The count of the point c under a budget of n iterations, straight from the recurrence.
std::int32_t PlainCount(double x, double y, std::int64_t n) {
    // z starts at 0, so step k = 0 tests c itself. For c = 2 the steps give 2 and then 6; 4 is
    // within the bound of 10, 36 is not, and the count is 1.
    double zr = 0.0, zi = 0.0;
    for (std::int64_t k = 0; k < n; ++k) {
        // Both new parts are formed from the old zr and zi before either is replaced. Results are
        // compared for exact equality with the program's, so a different grouping of these double
        // operations could round differently and move a count.
        const double nr = (zr * zr - zi * zi) + x;
        const double ni = (zi * zr) * 2 + y;
        if (ni * ni + nr * nr > 10.0)
            return static_cast<std::int32_t>(k);
        zr = nr;
        zi = ni;
    }
    // Zero stands for a point still bounded after n steps, and also for one whose c is already
    // past the bound at k = 0. The largest count is therefore n - 1.
    return 0;
}

// A count file as NumPy reads it: the header checked field by field, then the cells, top row first.
struct NpyCounts {
    // The cell at row r and column c is cells[r * width + c].
    std::int64_t height = 0, width = 0;
    std::vector<std::uint32_t> cells;
};

// The checks here are EXPECTs, since gtest's ASSERT macros need a function returning void. Reading
// therefore goes on after a failed check, and callers should check the size before they index
// cells.
NpyCounts ReadNpy(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    NpyCounts npy;
    EXPECT_GE(bytes.size(), 10u);
    // EXPECT_GE does not leave the function, so this return protects the reads of bytes 8 and 9
    // below. The caller gets a 0 by 0 grid.
    if (bytes.size() < 10)
        return npy;
    // The length 8 is given because the magic ends in a zero byte, which a plain C string would
    // lose.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x93NUMPY\x01\x00", 8));
    // Two bytes, low one first. The unsigned casts keep a byte of 128 or more from turning
    // negative. Bytes 118 and 0 give a header of 118, so the data starts at 10 + 118 = 128, a
    // multiple of 64.
    const std::size_t headerLength = static_cast<unsigned char>(bytes[8]) |
                                     (static_cast<std::size_t>(static_cast<unsigned char>(bytes[9])) << 8);
    const std::size_t data = 10 + headerLength;
    EXPECT_EQ(data % 64, 0u);
    const std::string header = bytes.substr(10, headerLength);
    EXPECT_EQ(header.back(), '\n');
    long long h = 0, w = 0;
    // %2s takes at most two characters and stops at a space, so "), }" leaves "," here while "),}"
    // would leave ",}". Because tail comes after the closing parenthesis, a result of 3 also
    // proves that the whole text before it matched.
    char tail[8] = {};
    EXPECT_EQ(std::sscanf(header.c_str(), "{'descr': '<u4', 'fortran_order': False, 'shape': (%lld, %lld)%2s",
                          &h, &w, tail),
              3)
        << header;
    EXPECT_STREQ(tail, ",");
    // Only spaces may stand between the closing brace and the final newline.
    EXPECT_EQ(header.find_first_not_of(' ', header.find('}') + 1), header.size() - 1) << header;
    npy.height = h;
    npy.width = w;
    EXPECT_EQ(bytes.size(), data + static_cast<std::size_t>(h * w) * 4);
    npy.cells.resize(static_cast<std::size_t>(h * w));
    // The second condition keeps a truncated file from being read past its end; the size check
    // above has then already failed, and the cells without data stay 0.
    for (std::size_t k = 0; k < npy.cells.size() && data + 4 * k + 3 < bytes.size(); ++k) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + data + 4 * k);
        // The lowest byte comes first: 32, 78, 0, 0 is 32 + 78 * 256 = 20000. The top byte is
        // widened before its shift, because as an int a value of 128 or more would run into the
        // sign bit.
        npy.cells[k] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    return npy;
}

// gtest builds a new fixture for each test, so no test sees another's files.
class RenderDeepTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFileBytes(Out(), kOldBytes); }
    std::string Out() const { return m_folder / "out.png"; }

    // Here `what` must follow the program name directly, as rfind from position 0 tests for a
    // prefix. The folder must hold out.png alone, which catches a leftover temporary file but also
    // means that a test calling this may not have made other files.
    void ExpectNothingWritten(const RenderOutcome& outcome, int code, const std::string& what) {
        EXPECT_EQ(outcome.code, code) << outcome.err;
        EXPECT_TRUE(IsOneLine(outcome.err)) << outcome.err;
        EXPECT_EQ(outcome.err.rfind("quadralume-render: " + what, 0), 0u) << outcome.err;
        EXPECT_EQ(ReadFileBytes(Out()), kOldBytes);
        EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"out.png"});
    }

    // Runs the program to success, writing into the scratch folder.
    void Render(const std::vector<std::string>& args) {
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        const RenderOutcome outcome = RunRender(args);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
    }

    ScratchFolder m_folder;
};

TEST_F(RenderDeepTest, BadViewsBudgetsAndCountNamesAreRefusedWithExitTwo) {
    const std::string view = std::string("--center=") + kSeahorseRe + "," + kSeahorseIm;
    // Several rows sit just past a limit. 2147483648 is one more than a signed 32-bit count can
    // hold, while 2147483647 gets as far as the memory check in the next test. A budget of 65537
    // allows the count 65536, one too many for a 16-bit grey PNG. The rows mixing --region and
    // --center come in both orders, and either way the message must name --center.
    const struct {
        std::vector<std::string> args;
        const char* named;
    } refusals[] = {
        {{view}, "--center"},
        {{view, "--radius=0"}, "--radius"},
        {{view, "--radius=-1e-5"}, "--radius"},
        {{view, "--radius=tiny"}, "--radius"},
        {{view, "--radius=1e-100001"}, "--radius"},
        {{"--center=1,2,3", "--radius=1"}, "--center"},
        {{"--center=0x1,0", "--radius=1"}, "--center"},
        {{"--center=0,inf", "--radius=1"}, "--center"},
        {{"--center=nan,0", "--radius=1"}, "--center"},
        {{"--center= 1,0", "--radius=1"}, "--center"},
        {{"--center=1e101,0", "--radius=1"}, "--center"},
        {{"--radius=0x1p-3"}, "--radius"},
        {{"--radius=1e-5"}, "--radius"}, // a radius without a centre
        {{"--iterations=0"}, "--iterations"},
        {{"--iterations=-5"}, "--iterations"},
        {{"--iterations=2147483648"}, "--iterations"},
        {{"--colour-period=0"}, "--colour-period"},
        {{view, "--radius=1", "--region=0,0,1,1"}, "--center"},
        {{"--region=0,0,1,1", view, "--radius=1"}, "--center"},
        {{"--region=0,0,1,1", "--size=30x20"}, "--size"},
        {{"--size=30x20"}, "--size"},
        {{view, "--radius=1", "--size=30x"}, "--size"},
        {{view, "--radius=1", "--size=2000000"}, "--size"},
        {{view, "--radius=1", "--inversion=0.5"}, "--inversion"},
        {{"--counts=" + m_folder / "counts.txt"}, "--counts"},
        {{"--counts=" + m_folder / "counts"}, "--counts"},
        {{"--counts=" + m_folder / "counts.png", "--iterations=65537"}, "--counts"},
    };
    for (const auto& r : refusals) {
        std::vector<std::string> args = {"-o", Out()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        SCOPED_TRACE(r.args.back());
        ExpectNothingWritten(RunRender(args), 2, r.named);
    }
}

// The memory check knows the count image and the reference orbit with its tables before either
// is allocated.
TEST_F(RenderDeepTest, APictureBeyondMemoryIsRefusedWithWhatItNeeds) {
    const std::string view = std::string("--center=") + kSeahorseRe + "," + kSeahorseIm;
    // One case is large through its picture, the other through its iteration budget with a small
    // picture. Both sets of options are valid, so the exit code is 1 and not 2, and both messages
    // must list the orbit whichever part dominates.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--size=1048576"},
          std::vector<std::string>{"--size=8", "--iterations=2147483647"}}) {
        std::vector<std::string> args = {"-o", Out(), view, "--radius=1e-30"};
        args.insert(args.end(), extra.begin(), extra.end());
        SCOPED_TRACE(extra.back());
        const RenderOutcome outcome = RunRender(args);
        ExpectNothingWritten(outcome, 1, "the run needs");
        EXPECT_NE(outcome.err.find("the reference orbit and its tables"), std::string::npos) << outcome.err;
    }
}

// Sampled counts of small deep pictures against z <- z^2 + c iterated in MPFR by the test itself.
TEST_F(RenderDeepTest, CountsMatchBruteForceMultiplePrecision) {
    const DeepBruteView views[] = {
        {kSeahorseRe, kSeahorseIm, "1e-20", 36, 20, 20000},
        {"-1.999999999999999987159224160119705045936241293447525351233", "0", "3e-34", 12, 30, 3000},
    };
    for (const DeepBruteView& v : views) {
        SCOPED_TRACE(v.radius);
        const std::string counts = m_folder / "counts.npy";
        Render({"-o", m_folder / "deep.png", "--center=" + v.re + "," + v.im, "--radius=" + v.radius,
                "--size=" + std::to_string(v.width) + "x" + std::to_string(v.height),
                "--iterations=" + std::to_string(v.iterations), "--counts=" + counts, "--bands=3"});
        const NpyCounts npy = ReadNpy(counts);
        // These are ASSERTs because the samples below index cells by the view's own height and
        // width.
        ASSERT_EQ(npy.height, v.height);
        ASSERT_EQ(npy.width, v.width);
        std::vector<DeepSample> samples;
        // Twelve samples starting at row 3, column 5. The steps 7 and 11 share no factor with 12,
        // 20, 30 or 36, so no row or column is used twice in either view.
        for (int k = 0; k < 12; ++k)
            samples.push_back(DeepSample{(k * 7 + 3) % v.height, (k * 11 + 5) % v.width});
        const std::vector<std::int32_t> expected = DeepBruteCounts(v, samples);
        int nSame = 0;
        std::set<std::uint32_t> distinct;
        for (std::size_t s = 0; s < samples.size(); ++s) {
            // Sample row i is read from file row i without a flip, so DeepSample counts its rows
            // from the top.
            const std::uint32_t got =
                npy.cells[static_cast<std::size_t>(samples[s].i * v.width + samples[s].j)];
            distinct.insert(got);
            nSame += got == static_cast<std::uint32_t>(expected[s]) ? 1 : 0;
            // One sample may differ, as the check on nSame allows, but by no more than one
            // percent: 50 for an expected 5000, and nothing at all for an expected 0.
            EXPECT_LE(std::abs(static_cast<double>(got) - expected[s]), 0.01 * expected[s])
                << "row " << samples[s].i << ", column " << samples[s].j;
        }
        EXPECT_GE(nSame, 11);
        EXPECT_GT(distinct.size(), 3u) << "a picture of few counts shows nothing";
    }
}

// --from gives the same counts, the long centre comes back whole from its compressed chunk, and
// every colour is the table's entry (count mod P) x 1000 / P.
TEST_F(RenderDeepTest, FromReproducesTheCountsAndColoursFollowThePeriod) {
    // The added zeros leave the value unchanged and only make the text long, so any shortening on
    // the way shows up in the comparison below.
    const std::string longRe = std::string(kSeahorseRe) + std::string(1500, '0');
    const int kPeriod = 777;
    Render({"-o", m_folder / "first.png", "--center=" + longRe + "," + kSeahorseIm, "--radius=1e-20",
            "--size=24x16", "--iterations=20000", "--colour-period=" + std::to_string(kPeriod),
            "--palette=red2", "--counts=" + m_folder / "first.npy"});
    // Size, centre, budget and palette all have to come from first.png. The band count differs on
    // purpose, since it must not affect the counts.
    Render({"-o", m_folder / "again.png", "--from=" + m_folder / "first.png", "--bands=5",
            "--counts=" + m_folder / "again.npy"});
    EXPECT_EQ(ReadFileBytes(m_folder / "again.npy"), ReadFileBytes(m_folder / "first.npy"));
    TextEntries entries;
    std::string error;
    // The centre is looked up in again.png, so it has been read from the first picture and written
    // a second time.
    ASSERT_TRUE(ReadPngTextEntries(m_folder / "again.png", &entries, &error)) << error;
    EXPECT_NE(std::find(entries.begin(), entries.end(),
                        std::make_pair(std::string("quadralume-center-re"), longRe)),
              entries.end());
    // In a PNG the chunk type is followed directly by the keyword, which is stored uncompressed,
    // so a plain search of the bytes finds the pair.
    EXPECT_NE(ReadFileBytes(m_folder / "first.png").find("zTXtquadralume-center-re"), std::string::npos);

    ColorTable table;
    // These arguments have to select the same table as --palette=red2 above.
    FillColorTable(table, 4, 0, 0);
    const NpyCounts npy = ReadNpy(m_folder / "first.npy");
    const QImage picture = LoadPng(m_folder / "first.png");
    ASSERT_EQ(picture.width(), 24);
    ASSERT_EQ(picture.height(), 16);
    int nWrong = 0;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 24; ++c) {
            const std::uint32_t count = npy.cells[static_cast<std::size_t>(r * 24 + c)];
            // The multiplication comes before the division, which would otherwise give 0. Count
            // 1000 leaves 223, and 223000 / 777 is entry 287; the largest remainder, 776, gives
            // 998, so the index stays below 1000.
            const std::uint32_t entry = (count % kPeriod) * 1000 / kPeriod;
            // pixel takes the column first. The mask drops alpha and compares red, green and blue
            // only.
            nWrong += (picture.pixel(c, r) & 0xFFFFFFu) != (table[entry] & 0xFFFFFFu) ? 1 : 0;
        }
    }
    EXPECT_EQ(nWrong, 0);

    // The same counts as a 16-bit grey PNG, in the same orientation.
    Render({"-o", m_folder / "grey.png", "--from=" + m_folder / "first.png",
            "--counts=" + m_folder / "grey-counts.png"});
    const QImage grey = LoadPng(m_folder / "grey-counts.png");
    // The rows are read as 16-bit words below, which is valid only for this format.
    ASSERT_EQ(grey.format(), QImage::Format_Grayscale16);
    int nWrongGrey = 0;
    for (int r = 0; r < 16; ++r) {
        const auto* pRow = reinterpret_cast<const std::uint16_t*>(grey.constScanLine(r));
        for (int c = 0; c < 24; ++c)
            nWrongGrey += pRow[c] != npy.cells[static_cast<std::size_t>(r * 24 + c)] ? 1 : 0;
    }
    EXPECT_EQ(nWrongGrey, 0);
}

// With a region, a budget other than 1000 runs the exact loop with that budget, every cell equal
// to the plain loop's; 1000 given or not leaves the picture byte for byte as it was.
TEST_F(RenderDeepTest, ARegionsBudgetGivesThePlainLoopsCounts) {
    // The budgets lie on both sides of 1000.
    const struct {
        double xMin, yMin, xMax, yMax;
        int size, bands;
        std::int64_t iterations;
    } cases[] = {
        {-0.75, 0.1, -0.74, 0.11, 40, 3, 3000},
        {-2, -2, 2, 2, 30, 2, 37},
        {0.25, -0.01, 0.27, 0.01, 8, 1, 70000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iterations);
        // The expected counts use the doubles themselves, so this text must read back as exactly
        // the same values.
        const std::string region = "--region=" + RealToText(c.xMin) + "," + RealToText(c.yMin) + "," +
                                   RealToText(c.xMax) + "," + RealToText(c.yMax);
        Render({"-o", m_folder / "p.png", region, "--size=" + std::to_string(c.size),
                "--bands=" + std::to_string(c.bands), "--iterations=" + std::to_string(c.iterations),
                "--counts=" + m_folder / "c.npy"});
        const NpyCounts npy = ReadNpy(m_folder / "c.npy");
        // --size gives a single number here, so the height is taken from the file.
        const RunRegion run{
            "", c.xMin, c.yMin, c.xMax, c.yMax, static_cast<int>(npy.width), static_cast<int>(npy.height)};
        std::vector<std::int32_t> expected(npy.cells.size());
        // Each band writes its rows into `expected` through pOut. The points come from ColumnX and
        // RowY of a band, so the run is split into as many bands as the program was told to use.
        for (const CalcBand& band : FormRunBands(run, expected.data(), c.bands)) {
            for (int i = 0; i < band.nRows; ++i) {
                for (int j = 0; j < band.nCols; ++j)
                    band.pOut[static_cast<std::size_t>(i) * band.nCols + j] =
                        PlainCount(ColumnX(band, j), RowY(band, i), c.iterations);
            }
        }
        int nWrong = 0;
        for (std::int64_t r = 0; r < npy.height; ++r) {
            // `expected` starts with the bottom row and the file with the top one, so in a picture
            // of 40 rows file row 0 is compared with expected row 39.
            for (std::int64_t col = 0; col < npy.width; ++col)
                nWrong +=
                    npy.cells[static_cast<std::size_t>(r * npy.width + col)] !=
                            static_cast<std::uint32_t>(
                                expected[static_cast<std::size_t>((npy.height - 1 - r) * npy.width + col)])
                        ? 1
                        : 0;
        }
        EXPECT_EQ(nWrong, 0);
    }
    Render({"-o", m_folder / "plain.png", "--size=60"});
    Render({"-o", m_folder / "thousand.png", "--size=60", "--iterations=1000", "--colour-period=1000"});
    // Whole files are compared, so any settings stored beside the pixels must agree too.
    EXPECT_EQ(ReadFileBytes(m_folder / "thousand.png"), ReadFileBytes(m_folder / "plain.png"));
}

TEST_F(RenderDeepTest, AStopSignalEndsADeepRunAndRemovesTheTemporaryFile) {
    ChildOptions o = RenderChild({"-o", Out(), std::string("--center=") + kSeahorseRe + "," + kSeahorseIm,
                                  "--radius=1e-25", "--size=3000", "--iterations=200000"});
    o.nSignal = SIGINT;
    // out.png is there from the start, so a second name means the temporary file exists.
    // Signalling earlier could end the run before there was anything to remove.
    o.signalWhen = [&] { return m_folder.Names().size() >= 2; };
    // SIGINT is 2, so the exit code is 130, the shell's convention for a process ended by that
    // signal.
    ExpectNothingWritten(RunRender(o), 128 + SIGINT, "interrupted");
}

} // namespace
