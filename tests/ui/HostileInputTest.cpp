// Hostile texts typed into the region dialog: refused ones warn and keep the dialog open, accepted
// ones give a region that computes (or an empty image) without a crash.
#include "support/UiFixture.h"

#include "res/Resource.h"

#include <string>

namespace {

class HostileInputTest : public UiTest {};

TEST_F(HostileInputTest, RegionTextsAreRefusedOrComputeSafely) {
    struct Case {
        const char* xStart;
        const char* yStart;
        const char* xEnd;
        const char* yEnd;
        int nRefusedEdit; // the edit that keeps the dialog open, 0 when every text is accepted
    };
    const Case cases[] = {
        {"1e308", "-1e308", "-1e308", "1e308", 0}, // infinite extents: an empty image
        {"-1e308", "0", "1e308", "1", 0},
        {"0", "0", "5e-324", "5e-324", 0},       // the smallest extents
        {"1e-310", "-1e-310", "2e-310", "0", 0}, // denormals
        {"0.5", "0.5", "0.5", "0.5", 0},         // equal corners
        {"  -1.5\t", "\t-0.5 ", "+0.5", "0.50", 0},
        {"1234567890123456789012345678901", "0", "1", "1", 0},              // 31 characters
        {"0.000000000000000000000000000001500", "0", "1", "1", 0},          // read whole, not as 0
        {"1                                x", "0", "1", "1", IDC_X_START}, // junk past 31 characters
        {"1e999", "0", "1", "1", IDC_X_START},
        {"inf", "0", "1", "1", IDC_X_START},
        {"-nan", "0", "1", "1", IDC_X_START},
        {"0x10", "0", "1", "1", IDC_X_START},
        {"", "0", "1", "1", IDC_X_START},
        {"-0", "0", "1", "1", IDC_X_START},
        {"1,5", "0", "1", "1", IDC_X_START},
        {"1 2", "0", "1", "1", IDC_X_START},
        // The first refused edit stops the exchange, even after accepted ones; nothing is stored.
        {"1", "0.25x", "1", "1", IDC_Y_START},
        {"1", "0.5", "-1", "", IDC_Y_END},
        {"1", "0.5", "x", "y", IDC_X_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xStart) + " | " + c.yStart + " | " + c.xEnd + " | " + c.yEnd);
        m_pApp->SetRegion(-2, -2, 2, 2);
        int nWarnings = 0;
        AfxSetMessageBoxHook([&](const char* text, const char* caption, UINT) {
            EXPECT_STREQ(text, "数字を入力してください。");
            EXPECT_STREQ(caption, "Quadralume");
            ++nWarnings;
            return IDOK;
        });
        bool stayedOpen = false;
        CDialog::SetModalHook([&](CDialog& dlg) {
            dlg.SetDlgItemText(IDC_X_START, c.xStart);
            dlg.SetDlgItemText(IDC_Y_START, c.yStart);
            dlg.SetDlgItemText(IDC_X_END, c.xEnd);
            dlg.SetDlgItemText(IDC_Y_END, c.yEnd);
            dlg.ClickButton(IDOK);
            // Still running: the refused text kept the dialog open, with that text selected.
            stayedOpen = nWarnings > 0;
            if (!stayedOpen)
                return;
            int start = -1, end = -1;
            dlg.GetEditSel(c.nRefusedEdit, &start, &end);
            EXPECT_EQ(dlg.GetFocusedControlId(), c.nRefusedEdit) << c.xStart;
            EXPECT_EQ(start, 0) << c.xStart;
            EXPECT_EQ(end, static_cast<int>(dlg.GetDlgItemText(c.nRefusedEdit).size())) << c.xStart;
            dlg.ClickButton(IDCANCEL);
        });
        m_pFrame->SendCommand(ID_SET_REGION);
        const bool accepted = c.nRefusedEdit == 0;
        EXPECT_EQ(stayedOpen, !accepted) << c.xStart;
        EXPECT_EQ(nWarnings, accepted ? 0 : 1) << c.xStart;
        if (!accepted) {
            EXPECT_EQ(m_pApp->m_region.xMin, -2.0);
            EXPECT_EQ(m_pApp->m_region.yMin, -2.0);
            continue;
        }
        m_pApp->m_nResolution = 50;
        m_pFrame->SendCommand(ID_CALC_START);
        EXPECT_GE(m_pApp->m_run.Size().width, 0);
        EXPECT_GE(m_pApp->m_run.Size().height, 0);
        EXPECT_LE(m_pApp->m_run.Size().width, 50);
        EXPECT_LE(m_pApp->m_run.Size().height, 50);
        ASSERT_TRUE(AfxPumpEventsUntil([&] { return m_pApp->m_nTimerId == 0; }, 30000)) << c.xStart;
        WaitForPaint();
    }
}

TEST_F(HostileInputTest, DragOverAHugeRegionOpensTheDialogWithoutHarm) {
    SetViewClientSize(640, 640);
    const double big = 1e308;
    struct Case {
        double x1, y1, x2, y2;
    };
    const Case cases[] = {{-big, -big, big, big}, {0, 0, 5e-324, 5e-324}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        m_pApp->SetRegion(c.x1, c.y1, c.x2, c.y2);
        std::vector<std::string> texts;
        OnNextDialog(
            [&](CDialog& dlg) {
                for (int id = IDC_X_START; id <= IDC_Y_END; ++id)
                    texts.push_back(dlg.GetDlgItemText(id));
            },
            IDCANCEL);
        Mouse(WM_LBUTTONDOWN, CPoint(100, 100));
        Mouse(WM_MOUSEMOVE, CPoint(400, 500));
        Mouse(WM_LBUTTONUP, CPoint(400, 500));
        EXPECT_EQ(texts.size(), 4u);
        EXPECT_EQ(m_pApp->m_region.xMin, c.x1);
        EXPECT_EQ(m_pApp->m_region.xMax, c.x2);
    }
}

} // namespace
