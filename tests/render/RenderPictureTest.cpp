// quadralume-render's pictures against the window program's own colour image for the same settings.
#include "support/UiFixture.h"

#include "RenderProcess.h"
#include "engine/WinThreadCalc.h"
#include "res/Resource.h"
#include "ui/Dialogs.h"

#include <chrono>
#include <thread>

namespace {

// Runs each case twice, once as the quadralume-render program and once through the window program
// in this process, and compares the two pixel by pixel and count by count. A case therefore holds
// its settings twice, as command-line arguments and as values put into the application, and the
// two must be changed together. The child runs first and leaves its PNG files in a scratch folder;
// the window program then computes, and its results are read from memory. Its rows run from the
// bottom up, the picture's from the top down.
struct PictureCase {
    std::string name;
    std::vector<std::string> args;
    double x1, y1, x2, y2;
    int size;
    int bands;
    int palette;
    int invertBrightness;
    int reverseOrder;
    const char* ratio; // typed into the inversion dialog; null for a plain run
};

// Options left out of the arguments stand for the defaults, so the fields must hold those: corners
// -2 and 2, palette 0. The palette name night pairs with 7. The last case is 3 wide and 0.01 high,
// so 600 points across give 2 rows for 5 bands.
const PictureCase kCases[] = {
    {"DefaultOneBand", {"--size=200", "--bands=1"}, -2, -2, 2, 2, 200, 1, 0, 0, 0, nullptr},
    {"ValleyCornersReversedNightByName",
     {"--region=-0.74,0.11,-0.75,0.10", "--size=240", "--bands=7", "--palette=night"},
     -0.74,
     0.11,
     -0.75,
     0.10,
     240,
     7,
     7,
     0,
     0,
     nullptr},
    {"InvertedBothModifiersRed2",
     {"--size=180", "--bands=3", "--palette=red2", "--invert-brightness", "--reverse-order",
      "--inversion=0.1"},
     -2,
     -2,
     2,
     2,
     180,
     3,
     4,
     1,
     1,
     "0.1"},
    {"WideNegativeRatioMonoByNumber",
     {"--region=0,0,3,1", "--size=300", "--bands=4", "--palette=6", "--inversion=-2"},
     0,
     0,
     3,
     1,
     300,
     4,
     6,
     0,
     0,
     "-2"},
    {"TallRatioOneGreen2Reversed",
     {"--region=-2,0,-1,3", "--size=150", "--bands=16", "--palette=green2", "--reverse-order",
      "--inversion=1"},
     -2,
     0,
     -1,
     3,
     150,
     16,
     5,
     0,
     1,
     "1"},
    {"ZeroRatioPalette5Inverted",
     {"--region=-1.5,-1,0.5,1", "--size=160", "--bands=2", "--palette=5", "--invert-brightness",
      "--inversion=0"},
     -1.5,
     -1,
     0.5,
     1,
     160,
     2,
     5,
     1,
     0,
     "0"},
    // Several compressed strips, whose borders fall inside rows and inside pixels.
    {"SeveralStripsFifteenBands",
     {"--size=700", "--bands=15", "--palette=green"},
     -2,
     -2,
     2,
     2,
     700,
     15,
     2,
     0,
     0,
     nullptr},
    {"MoreBandsThanRows",
     {"--region=0,0,3,0.01", "--size=600", "--bands=5", "--palette=blue2"},
     0,
     0,
     3,
     0.01,
     600,
     5,
     3,
     0,
     0,
     nullptr},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderPictureTest : public UiTest, public ::testing::WithParamInterface<PictureCase> {
protected:
    // The window program's colour image for the case, computed through its commands.
    void RunWindowProgram(const PictureCase& c) {
        m_pApp->SetRegion(c.x1, c.y1, c.x2, c.y2);
        m_pApp->m_nResolution = c.size;
        m_pApp->m_nThreads = c.bands;
        m_pApp->m_nPalette = c.palette;
        m_pApp->m_bInvertBrightness = c.invertBrightness;
        m_pApp->m_bReverseOrder = c.reverseOrder;
        // Tests for null, not for zero, because a ratio of 0 is an inversion too.
        if (c.ratio != nullptr) {
            // Registered before the command is sent, since the command opens the dialog and the
            // handler has to be waiting for it.
            OnNextDialog([&](CDialog& dlg) { dlg.SetDlgItemText(IDC_INVERT_RATIO, c.ratio); }, IDOK);
            m_pFrame->SendCommand(ID_CALC_INVERT);
            ASSERT_EQ(m_pApp->m_bInversion, 1);
        } else {
            m_pFrame->SendCommand(ID_CALC_START);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (;;) {
            bool bBusy = false;
            // The acquire load makes what a worker wrote before a releasing store of its flag
            // visible here once the flag reads 0.
            for (const CWinThreadCalc* pWorker : m_pApp->m_workers)
                bBusy = bBusy || pWorker->m_bBusy.load(std::memory_order_acquire) != 0;
            if (!bBusy)
                break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Recolouring comes after the wait, so that it works from finished counts.
        View().Recolor();
        ASSERT_NE(View().m_pColors, nullptr);
    }

    ScratchFolder m_folder;
};

TEST_P(RenderPictureTest, EqualsTheWindowsColourImageTurnedUpright) {
    const PictureCase& c = GetParam();
    std::vector<std::string> args = c.args;
    args.push_back("-o");
    args.push_back(m_folder / "picture.png");
    args.push_back("--counts=" + m_folder / "counts.png");
    const RenderOutcome outcome = RunRender(args);
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");

    RunWindowProgram(c);
    const int W = View().m_nSrcWidth;
    const int H = View().m_nSrcHeight;
    ASSERT_GT(W * H, 0);
    const QImage picture = LoadPng(m_folder / "picture.png");
    ASSERT_EQ(picture.width(), W);
    ASSERT_EQ(picture.height(), H);
    // The scan lines are read below as 32-bit colours and 16-bit counts, so both formats have to
    // be exact before that.
    ASSERT_EQ(picture.format(), QImage::Format_RGB32);
    const QImage counts = LoadPng(m_folder / "counts.png");
    ASSERT_EQ(counts.format(), QImage::Format_Grayscale16);
    ASSERT_EQ(counts.width(), W);
    ASSERT_EQ(counts.height(), H);

    // Totals are kept instead of a check per pixel, which could report thousands of failures for
    // one mistake.
    int nWrongColours = 0;
    int nWrongCounts = 0;
    for (int r = 0; r < H; ++r) {
        const auto* pPixels = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(r));
        const auto* pCounts = reinterpret_cast<const std::uint16_t*>(counts.constScanLine(r));
        // Row r from the top is row H - 1 - r in the window's arrays: at 200 x 200 the top row
        // starts at 199 * 200 = 39800.
        const std::size_t cell = static_cast<std::size_t>(H - 1 - r) * static_cast<std::size_t>(W);
        for (int col = 0; col < W; ++col) {
            // The mask drops the top byte, which holds no colour.
            if ((pPixels[col] & 0xFFFFFFu) != (View().m_pColors[cell + col] & 0xFFFFFFu))
                ++nWrongColours;
            if (pCounts[col] != m_pApp->GetCount(static_cast<int>(cell) + col))
                ++nWrongCounts;
        }
    }
    EXPECT_EQ(nWrongColours, 0);
    EXPECT_EQ(nWrongCounts, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderPictureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PictureCase>& param) { return param.param.name; });

} // namespace
