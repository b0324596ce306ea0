// The worker thread: computes its band once it runs, then waits for the quit message.
#include "engine/WinThreadCalc.h"

#include "engine/EscapeKernel.h"

IMPLEMENT_DYNCREATE(CWinThreadCalc, CWinThread)

// clang-format off
BEGIN_MESSAGE_MAP(CWinThreadCalc, CWinThread)
ON_THREAD_MESSAGE(WM_CALC_QUIT, OnCalcQuit)
END_MESSAGE_MAP()
// clang-format on

CWinThreadCalc::CWinThreadCalc() = default;

CWinThreadCalc::~CWinThreadCalc() = default;

void CWinThreadCalc::Setup(std::int32_t* pOut, int nCols, int nRows, double x0, double y0, double dx,
                           double dy, int bInvert, double cx, double cy, double r2) {
    m_band = CalcBand{pOut, nCols, nRows, x0, y0, dx, dy, bInvert, cx, cy, r2};
}

BOOL CWinThreadCalc::InitInstance() {
    ComputeBand(m_band, m_bStop);
    // Publishes every cell of the band to the thread that reads this flag as 0.
    m_bBusy.store(0, std::memory_order_release);
    return TRUE;
}

void CWinThreadCalc::OnCalcQuit(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    PostQuitMessage(0);
}
