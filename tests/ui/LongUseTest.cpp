// A long stretch of use in one process: runs, recolours, resizes and dialogs, so that the leak
// checker of the sanitizer build sees every path many times over.
#include "support/UiFixture.h"

#include "res/Resource.h"

namespace {

class LongUseTest : public UiTest {};

TEST_F(LongUseTest, RunsRecoloursResizesAndDialogsLeaveNothingBehind) {
    m_pFrame->SendCommand(ID_QUALITY_LOW);
    for (int round = 0; round < 12; ++round) {
        SetViewClientSize(400 + 37 * round, 300 + 23 * (round % 5));
        m_pFrame->SendCommand(ID_CALC_START);
        AfxPumpEvents(5);
        OnNextDialog([&](CDialog& dlg) { dlg.CheckDlgButton(IDC_PAL_BLUE + round % 8, 1); }, IDOK);
        m_pFrame->SendCommand(ID_SET_COLOR);
        OnNextDialog([&](CDialog& dlg) { dlg.SetDlgItemText(IDC_X_END, round % 2 ? "1.5" : "2"); }, IDOK);
        m_pFrame->SendCommand(ID_SET_REGION);
        OnNextDialog(nullptr, round % 3 ? IDOK : IDCANCEL);
        m_pFrame->SendCommand(ID_CALC_INVERT);
        OnNextDialog(nullptr, IDOK);
        m_pFrame->SendCommand(ID_APP_ABOUT);
        ASSERT_TRUE(AfxPumpEventsUntil([&] { return m_pApp->m_nTimerId == 0; }, 30000)) << round;
    }
    EXPECT_EQ(m_nDialogs, 12 * 4);
    EXPECT_GE(m_pApp->m_nImageSerial, 24); // one colour change and at least one tick a round
}

} // namespace
