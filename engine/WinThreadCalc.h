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

    // The band, stored by Setup before the thread runs; resuming the thread publishes it. Its
    // fields, in Setup's order: the first cell, the columns and rows, the real and imaginary
    // origin and extent, the inversion flag and the circle's centre and squared radius.
    CalcBand m_band;

protected:
    void OnCalcQuit(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
