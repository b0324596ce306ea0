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
    m_pOut = pOut;
    m_nCols = nCols;
    m_nRows = nRows;
    m_x0 = x0;
    m_y0 = y0;
    m_dx = dx;
    m_dy = dy;
    m_bInvert = bInvert;
    m_cx = cx;
    m_cy = cy;
    m_r2 = r2;
}

BOOL CWinThreadCalc::InitInstance() {
    CalcBand band;
    band.pOut = m_pOut;
    band.nCols = m_nCols;
    band.nRows = m_nRows;
    band.x0 = m_x0;
    band.y0 = m_y0;
    band.dx = m_dx;
    band.dy = m_dy;
    band.bInvert = m_bInvert;
    band.cx = m_cx;
    band.cy = m_cy;
    band.r2 = m_r2;
    band.nIterations = m_nIterations;
    ComputeBand(band, m_bStop);
    // Publishes every cell of the band to the thread that reads this flag as 0.
    m_bBusy.store(0, std::memory_order_release);
    return TRUE;
}

void CWinThreadCalc::OnCalcQuit(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    PostQuitMessage(0);
}
