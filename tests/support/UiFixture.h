// A running application with its main frame for tests that drive the windows, and independent
// re-computations of what the windows should show.
#pragma once

#include "app/FractalApp.h"
#include "color/ColorTable.h"
#include "platform/App.h"
#include "platform/Dialog.h"
#include "support/Counts.h"
#include "ui/MainFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pApp = std::make_unique<CFractalApp>();
        m_pApp->m_nThreads = 3;
        ASSERT_TRUE(m_pApp->InitInstance());
        m_pFrame = static_cast<CMainFrame*>(m_pApp->m_pMainWnd);
        ASSERT_NE(m_pFrame, nullptr);
        AfxPumpEvents(20);
    }

    void TearDown() override {
        CDialog::SetModalHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        if (!m_pApp)
            return;
        m_pApp->StopWorkers();
        if (m_pApp->m_pMainWnd != nullptr)
            m_pApp->m_pMainWnd->DestroyWindow();
        AfxPumpEvents(5);
        m_pApp.reset();
    }

    CImageWnd& View() { return m_pFrame->m_wndView; }

    // Sizes the frame so that the picture window's client area is cw x ch, and lets it paint.
    void SetViewClientSize(int cw, int ch) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            CRect rc;
            View().GetClientRect(&rc);
            if (rc.Width() == cw && rc.Height() == ch)
                break;
            CRect rcFrame;
            m_pFrame->GetClientRect(&rcFrame);
            m_pFrame->MoveWindow(0, 0, rcFrame.Width() + cw - rc.Width(),
                                 rcFrame.Height() + ch - rc.Height());
            AfxPumpEvents(30);
        }
        CRect rc;
        View().GetClientRect(&rc);
        ASSERT_EQ(rc.Width(), cw);
        ASSERT_EQ(rc.Height(), ch);
        Repaint();
    }

    // Runs the event loop until no paint is pending. The bound is only for a paint that never
    // comes; a loaded machine (a sanitizer build) may take its time.
    void WaitForPaint() {
        ASSERT_TRUE(AfxPumpEventsUntil(
            [this] { return !m_pFrame->GetUpdateRect(nullptr) && !View().GetUpdateRect(nullptr); }, 30000));
    }

    // Invalidates the frame and runs the event loop until the paint is done.
    void Repaint() {
        m_pFrame->InvalidateRect(nullptr, TRUE);
        WaitForPaint();
    }

    // The picture window's backing surface as rows of 0x00RRGGBB, row 0 at the top.
    std::vector<std::uint32_t> Surface(int* pWidth = nullptr, int* pHeight = nullptr) {
        int w = 0, h = 0, pitch = 0;
        const std::uint32_t* bits = View().GetSurfaceBits(&w, &h, &pitch);
        std::vector<std::uint32_t> out;
        if (bits != nullptr) {
            out.resize(static_cast<size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    out[static_cast<size_t>(y) * w + x] =
                        bits[static_cast<size_t>(y) * pitch + x] & 0xFFFFFFu;
        }
        if (pWidth)
            *pWidth = w;
        if (pHeight)
            *pHeight = h;
        return out;
    }

    // Runs fn inside the next modal dialog, then presses nButton there.
    void OnNextDialog(std::function<void(CDialog&)> fn, int nButton) {
        CDialog::SetModalHook([this, fn, nButton](CDialog& dlg) {
            ++m_nDialogs;
            if (fn)
                fn(dlg);
            dlg.ClickButton(nButton);
        });
    }

    // Mouse messages as the window would receive them.
    void Mouse(UINT message, CPoint pt) {
        MsgArgs args;
        args.message = message;
        args.point = pt;
        args.nFlags = message == WM_LBUTTONUP ? 0 : MK_LBUTTON;
        View().WindowProc(message, args);
    }

    std::unique_ptr<CFractalApp> m_pApp;
    CMainFrame* m_pFrame = nullptr;
    int m_nDialogs = 0;
};
