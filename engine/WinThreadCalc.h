// The worker: a thread with a message queue that computes one band of the count image.
#pragma once

#include "engine/CalcBand.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>

// Ends a worker's message loop; both parameters are 0.
inline constexpr UINT WM_CALC_QUIT = WM_USER + 101;

class CWinThreadCalc : public CWinThread {
    DECLARE_DYNCREATE(CWinThreadCalc)
public:
    CWinThreadCalc();
    ~CWinThreadCalc() override;

    // Stores the band; called by the main thread while the thread is suspended.
    void Setup(std::int32_t* pOut, int nCols, int nRows, double x0, double y0, double dx, double dy,
               int bInvert, double cx, double cy, double r2);

    // Computes the band on the calling thread, clears m_bBusy and returns TRUE (the message loop
    // follows when the framework calls it on the worker's thread).
    BOOL InitInstance() override;

    // 1 until the band is done or abandoned. Written once, by the worker, with release order after
    // the band's last cell; read by the main thread's progress timer with acquire order.
    std::atomic<std::int32_t> m_bBusy{1};
    // Set to 1 by the main thread to abandon the band; read by the worker before every point.
    // Relaxed on both sides: it orders nothing, it only has to be seen promptly.
    std::atomic<std::int32_t> m_bStop{0};

    // Written by Setup before the thread runs; resuming the thread publishes them.
    std::int32_t* m_pOut = nullptr;
    int m_nCols = 0;
    int m_nRows = 0;
    double m_x0 = 0.0;
    double m_y0 = 0.0;
    double m_dx = 0.0;
    double m_dy = 0.0;
    int m_bInvert = 0;
    double m_cx = 0.0;
    double m_cy = 0.0;
    double m_r2 = 1.0;
    std::int32_t m_nIterations = kMaxIterations; // the band's iteration budget

protected:
    void OnCalcQuit(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
