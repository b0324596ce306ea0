// The commands with their dialogs, and the drag selection, driven as a user would drive them.
#include "support/RunState.h"
#include "support/UiFixture.h"

#include "platform/Dc.h"
#include "res/Resource.h"
#include "ui/Dialogs.h"

#include <string>

namespace {

// Each test installs its dialog hook before sending the command or ending the drag, because the
// dialog opens and closes inside that call. What the hook captured can be checked as soon as the
// call returns.
class CommandsTest : public UiTest {
protected:
    std::vector<std::string> m_texts; // the region dialog's four edits as it opened

    // The order is x start, y start, x end, y end, and each call replaces the texts of the dialog
    // before.
    void CaptureRegionTexts(CDialog& dlg) {
        m_texts = {dlg.GetDlgItemText(IDC_X_START), dlg.GetDlgItemText(IDC_Y_START),
                   dlg.GetDlgItemText(IDC_X_END), dlg.GetDlgItemText(IDC_Y_END)};
    }

    // The stop halfway makes the selection change shape before its final size, as in a real drag.
    // A dialog, if one opens, does so within the button release.
    void Drag(CPoint from, CPoint to) {
        Mouse(WM_LBUTTONDOWN, from);
        Mouse(WM_MOUSEMOVE, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        Mouse(WM_MOUSEMOVE, to);
        Mouse(WM_LBUTTONUP, to);
    }
};

TEST_F(CommandsTest, RegionDialogShowsTheRegionAndStoresWhatIsConfirmed) {
    OnNextDialog(
        [&](CDialog& dlg) {
            CaptureRegionTexts(dlg);
            EXPECT_EQ(dlg.GetFocusedControlId(), IDC_X_START);
            // Both pairs are typed with the larger value first, and the last text has white space
            // around it. The region must still come out ordered, with xMin -1 and xMax 1.
            dlg.SetDlgItemText(IDC_X_START, "1");
            dlg.SetDlgItemText(IDC_Y_START, "0.5");
            dlg.SetDlgItemText(IDC_X_END, "-1");
            dlg.SetDlgItemText(IDC_Y_END, " -0.5\t");
        },
        IDOK);
    m_pFrame->SendCommand(ID_SET_REGION);
    EXPECT_EQ(m_texts, (std::vector<std::string>{"-2", "-2", "2", "2"}));
    EXPECT_EQ(m_pApp->m_region.xMin, -1.0);
    EXPECT_EQ(m_pApp->m_region.xMax, 1.0);
    EXPECT_EQ(m_pApp->m_region.yMin, -0.5);
    EXPECT_EQ(m_pApp->m_region.yMax, 0.5);
    EXPECT_EQ(m_pApp->m_run.Counts(), nullptr); // no run starts

    // The second opening shows the stored, ordered values and not the texts as they were typed.
    OnNextDialog([&](CDialog& dlg) { CaptureRegionTexts(dlg); }, IDCANCEL);
    m_pFrame->SendCommand(ID_SET_REGION);
    EXPECT_EQ(m_texts, (std::vector<std::string>{"-1", "-0.5", "1", "0.5"}));
    EXPECT_EQ(m_pApp->m_region.xMin, -1.0);
}

TEST_F(CommandsTest, ColorDialogMapsRadioButtonsToPalettesAndRecolours) {
    for (int index = 0; index < 8; ++index) {
        const int serial = m_pApp->m_nImageSerial;
        // This value lies outside what the search below can produce, so a dialog with no button
        // checked is noticed.
        int shown = -2;
        OnNextDialog(
            [&](CDialog& dlg) {
                for (int id = IDC_PAL_BLUE; id <= IDC_PAL_NIGHT; ++id)
                    if (dlg.IsDlgButtonChecked(id))
                        shown = id - IDC_PAL_BLUE;
                // The hook clears the other buttons itself, so exactly one is checked when OK
                // reads them.
                dlg.CheckDlgButton(IDC_PAL_BLUE + index, 1);
                for (int id = IDC_PAL_BLUE; id <= IDC_PAL_NIGHT; ++id)
                    if (id != IDC_PAL_BLUE + index)
                        dlg.CheckDlgButton(id, 0);
                // Palettes 0, 1, 4 and 5 between them give all four combinations of the two
                // options: index 5, for example, sets both, and index 4 only the reversal.
                dlg.CheckDlgButton(IDC_INVERT_BRIGHTNESS, index % 2);
                dlg.CheckDlgButton(IDC_REVERSE_ORDER, index / 4);
            },
            IDOK);
        // The old palette has to be read before the command, since OK overwrites it.
        const int before = m_pApp->m_nPalette;
        m_pFrame->SendCommand(ID_SET_COLOR);
        EXPECT_EQ(shown, before);
        EXPECT_EQ(m_pApp->m_nPalette, index);
        EXPECT_EQ(m_pApp->m_bInvertBrightness, index % 2);
        EXPECT_EQ(m_pApp->m_bReverseOrder, index / 4);
        EXPECT_EQ(m_pApp->m_nImageSerial, serial + 1);
    }
    // OK without a change still recolours; Cancel changes nothing.
    OnNextDialog(nullptr, IDOK);
    m_pFrame->SendCommand(ID_SET_COLOR);
    // Eight confirmed changes and one OK without a change make 9, counted from a serial of 0.
    EXPECT_EQ(m_pApp->m_nImageSerial, 9);
    EXPECT_EQ(m_pApp->m_nPalette, 7);
    OnNextDialog([](CDialog& dlg) { dlg.CheckDlgButton(IDC_REVERSE_ORDER, 0); }, IDCANCEL);
    m_pFrame->SendCommand(ID_SET_COLOR);
    EXPECT_EQ(m_pApp->m_nImageSerial, 9);
    EXPECT_EQ(m_pApp->m_bReverseOrder, 1);
}

TEST_F(CommandsTest, InversionDialogSetsTheCircleAndStartsAnInvertedRun) {
    struct Case {
        double x1, y1, x2, y2;
        const char* ratio;
        double cx, cy, r2;
    };
    // The centre is the middle of the region, and r2 is the square of half its shorter side times
    // the ratio. The second region is 1 wide and 3 high, so r2 = 0.5 x 0.5 x 1 = 0.25. Zero and
    // negative ratios are taken as they are: the last case gives 0.25 x -2 = -0.5.
    const Case cases[] = {
        {-2, -2, 2, 2, "0.1", 0.0, 0.0, (2.0 * 2.0) * 0.1},
        {-2, 0, -1, 3, "1", -1.5, 1.5, 0.25},
        {0, 0, 3, 3, "0", 1.5, 1.5, 0.0},
        {0, 0, 2, 1, "-2", 1.0, 0.5, -0.5},
    };
    const char* shownAtOpen = nullptr;
    std::string firstText;
    for (const Case& c : cases) {
        m_pApp->SetRegion(c.x1, c.y1, c.x2, c.y2);
        m_pApp->m_nResolution = kResolutionLow;
        bool guidesWhileOpen = false;
        OnNextDialog(
            [&](CDialog& dlg) {
                // Only the first opening shows the default ratio. Later ones start from the ratio
                // confirmed before, as the check for "-2" further down relies on.
                if (shownAtOpen == nullptr) {
                    firstText = dlg.GetDlgItemText(IDC_INVERT_RATIO);
                    shownAtOpen = "seen";
                }
                // The flag is 1 only while the dialog is open, so it has to be sampled here; after
                // the command it is back to 0.
                guidesWhileOpen = m_pApp->m_bShowGuides == 1;
                dlg.SetDlgItemText(IDC_INVERT_RATIO, c.ratio);
            },
            IDOK);
        m_pFrame->SendCommand(ID_CALC_INVERT);
        EXPECT_TRUE(guidesWhileOpen);
        EXPECT_EQ(m_pApp->m_bShowGuides, 0);
        EXPECT_EQ(m_pApp->m_bInversion, 1);
        EXPECT_EQ(m_pApp->m_circle.xCenter, c.cx);
        EXPECT_EQ(m_pApp->m_circle.yCenter, c.cy);
        EXPECT_EQ(m_pApp->m_circle.r2, c.r2) << c.ratio;
        EXPECT_FALSE(m_pApp->m_workers.empty());
    }
    EXPECT_EQ(firstText, "0.1");
    // While the picture is an inverted one, the open dialog shows no guides; Cancel keeps all.
    bool visible = true;
    std::string shown;
    OnNextDialog(
        [&](CDialog& dlg) {
            // The last case left m_bInversion at 1, and that hides the guides even though the
            // dialog is open.
            visible = m_pApp->AreGuidesVisible() != 0;
            shown = dlg.GetDlgItemText(IDC_INVERT_RATIO);
        },
        IDCANCEL);
    m_pFrame->SendCommand(ID_CALC_INVERT);
    EXPECT_FALSE(visible);
    EXPECT_EQ(shown, "-2");
    EXPECT_EQ(m_pApp->m_circle.r2, -0.5);
    // "計算開始(&S)" afterwards runs without inversion.
    m_pFrame->SendCommand(ID_CALC_START);
    EXPECT_EQ(m_pApp->m_bInversion, 0);
}

TEST_F(CommandsTest, QualityChangeLeavesARunInProgressAlone) {
    m_pFrame->SendCommand(ID_QUALITY_HIGH);
    m_pFrame->SendCommand(ID_CALC_START);
    m_pFrame->SendCommand(ID_QUALITY_LOW);
    // The run keeps the size it started with; the new quality is only stored, and the next start
    // picks it up. The region is square here, so the width equals the resolution.
    EXPECT_EQ(m_pApp->m_run.Size().width, kResolutionHigh);
    EXPECT_EQ(m_pApp->m_nResolution, kResolutionLow);
    m_pFrame->SendCommand(ID_CALC_START);
    EXPECT_EQ(m_pApp->m_run.Size().width, kResolutionLow);
}

TEST_F(CommandsTest, AboutBoxOpensAndCloses) {
    std::string caption;
    OnNextDialog([&](CDialog& dlg) { caption = dlg.GetWindowText(); }, IDOK);
    m_pFrame->SendCommand(ID_APP_ABOUT);
    EXPECT_EQ(m_nDialogs, 1);
    // The comparison is byte for byte: the caption holds an ideographic space and half-width
    // katakana, which must survive unchanged.
    EXPECT_EQ(caption, "Quadralume\u3000Quadralumeのﾊﾞｰｼﾞｮﾝ情報");
}

TEST_F(CommandsTest, DragMapsCornersToThePlaneInEitherDirection) {
    SetViewClientSize(640, 640);
    // A display width of 600 in a client area of 640 leaves a margin of 20 on each side, so a and
    // b are opposite corners of the picture.
    ASSERT_EQ(View().m_nDispWidth, 600);
    CRegionDlg* pSeen = nullptr;
    std::vector<std::vector<std::string>> opened;
    const CPoint a(20, 20), b(620, 620);
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        OnNextDialog(
            [&](CDialog& dlg) {
                // The pointer serves only to show which class of dialog opened; it is compared
                // with null later and not followed.
                pSeen = dynamic_cast<CRegionDlg*>(&dlg);
                CaptureRegionTexts(dlg);
                opened.push_back(m_texts);
            },
            IDCANCEL);
        Drag(from, to);
    }
    ASSERT_NE(pSeen, nullptr);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], (std::vector<std::string>{"-2", "-2", "2", "2"}));
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_EQ(m_pApp->m_run.Counts(), nullptr); // Cancel changed nothing
}

TEST_F(CommandsTest, DragUsesTheMirroredBaseLine) {
    m_pApp->SetRegion(-2, -1, 2, 1);
    // A count image (and so a colour image) of 300 x 150 cells, all 0, on show.
    SetCountImage(*m_pApp, 300, 150);
    ++m_pApp->m_nImageSerial;
    Repaint();
    // The picture is 400 high, so both heights leave a top margin of 120. The odd one leaves a
    // spare row below the picture, which is where the two ways of finding the base line differ.
    for (const int ch : {641, 640}) {
        SetViewClientSize(840, ch);
        ASSERT_EQ(View().m_nDispWidth, 800);
        ASSERT_EQ(View().m_nDispHeight, 400);
        double vals[4] = {};
        OnNextDialog(
            [&](CDialog& dlg) {
                auto& r = dynamic_cast<CRegionDlg&>(dlg);
                vals[0] = r.m_xStart, vals[1] = r.m_yStart, vals[2] = r.m_xEnd, vals[3] = r.m_yEnd;
            },
            IDCANCEL);
        // The base line is the client height less the top margin: 641 - 120 = 521 and 640 - 120 =
        // 520. At 641 it lies one row below top plus height.
        const int base = ch == 641 ? 521 : 520;
        Drag(CPoint(20, 120), CPoint(820, 521));
        const double sy = 2.0 / 400;
        EXPECT_EQ(vals[0], -2.0);
        EXPECT_EQ(vals[2], -2.0 + (4.0 / 800) * 800);
        // One row is 0.005 in the plane. At height 641, row 120 gives -1 + 0.005 x 401 = 1.005,
        // and at 640 it gives 1. Row 521 gives -1 and -1.005, so a corner may fall just outside
        // the region.
        EXPECT_EQ(vals[3], -1.0 + sy * (base - 120));
        EXPECT_EQ(vals[1], -1.0 + sy * (base - 521));
    }
}

TEST_F(CommandsTest, RubberBandIsErasedExactlyAndAClickOpensNothing) {
    SetViewClientSize(640, 640);
    const std::vector<std::uint32_t> before = Surface();
    Mouse(WM_LBUTTONDOWN, CPoint(100, 100));
    Mouse(WM_MOUSEMOVE, CPoint(300, 250));
    const std::vector<std::uint32_t> during = Surface();
    // The band inverts the pixels under its outline, so drawing it twice restores them. Point
    // (200, 100) lies on the top edge, while (200, 200) is inside and stays as it was.
    EXPECT_EQ(during[static_cast<size_t>(100) * 640 + 200],
              before[static_cast<size_t>(100) * 640 + 200] ^ 0xFFFFFFu);
    EXPECT_EQ(during[static_cast<size_t>(200) * 640 + 200], before[static_cast<size_t>(200) * 640 + 200]);
    // This move crosses to the left of the starting point, so the band has to be drawn and erased
    // with its corners swapped.
    Mouse(WM_MOUSEMOVE, CPoint(50, 400));
    Mouse(WM_MOUSEMOVE, CPoint(100, 100));
    // The hook is there so that a dialog opened by mistake is counted and closed instead of
    // blocking the test. It stays in place for the double click below.
    OnNextDialog(nullptr, IDCANCEL);
    Mouse(WM_LBUTTONUP, CPoint(100, 100));
    EXPECT_EQ(Surface(), before);
    EXPECT_EQ(m_nDialogs, 0);
    EXPECT_EQ(View().m_bDragging, 0);

    // The second press of a double click starts no drag.
    Mouse(WM_LBUTTONDBLCLK, CPoint(10, 10));
    Mouse(WM_LBUTTONUP, CPoint(200, 200));
    EXPECT_EQ(m_nDialogs, 0);
    EXPECT_EQ(View().m_bDragging, 0);
}

TEST_F(CommandsTest, ConfirmedDragStartsANonInvertedRunOnTheDialogsRegion) {
    SetViewClientSize(640, 640);
    m_pApp->m_bInversion = 1;
    m_pApp->m_nResolution = kResolutionLow;
    // The drag alone would end at x = -2 + 300 x 4 / 600 = 0. The 0.5 typed here shows that the
    // run takes its region from the dialog.
    OnNextDialog([](CDialog& dlg) { dlg.SetDlgItemText(IDC_X_END, "0.5"); }, IDOK);
    Drag(CPoint(20, 20), CPoint(320, 620));
    EXPECT_EQ(m_nDialogs, 1);
    EXPECT_EQ(m_pApp->m_bInversion, 0);
    EXPECT_EQ(m_pApp->m_region.xMin, -2.0);
    EXPECT_EQ(m_pApp->m_region.xMax, 0.5);
    EXPECT_EQ(m_pApp->m_region.yMin, -2.0);
    EXPECT_EQ(m_pApp->m_region.yMax, 2.0);
    // The region is 2.5 wide and 4 high, so the height is the longer side and the one that gets
    // the full resolution.
    EXPECT_EQ(m_pApp->m_run.Size().height, kResolutionLow);
}

TEST_F(CommandsTest, DragOverAnImageWithoutPixelsOpensNothing) {
    SetViewClientSize(40, 300);
    // Margins of 20 on both sides use up the whole 40, leaving no width to divide the region by.
    ASSERT_LE(View().m_nDispWidth, 0);
    // OK is chosen here so that a dialog opened by mistake would also go on to use its region, not
    // just be counted.
    OnNextDialog(nullptr, IDOK);
    Drag(CPoint(1, 1), CPoint(30, 200));
    EXPECT_EQ(m_nDialogs, 0);
    EXPECT_EQ(m_pApp->m_region.xMin, -2.0);
}

} // namespace
