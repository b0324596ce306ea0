// The application object's members that face the windows: start-up, the message map and the
// commands that open dialogs.
#include "app/FractalApp.h"

#include "app/RunGeometry.h"
#include "res/Resource.h"
#include "ui/Dialogs.h"
#include "ui/MainFrame.h"

// clang-format off
BEGIN_MESSAGE_MAP(CFractalApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_CALC_START, OnCalcStart)
    ON_COMMAND(ID_CALC_INVERT, OnCalcInvert)
    ON_COMMAND(ID_SET_REGION, OnSetRegion)
    ON_COMMAND(ID_SET_COLOR, OnSetColor)
    ON_COMMAND(ID_QUALITY_HIGH, OnQualityHigh)
    ON_COMMAND(ID_QUALITY_LOW, OnQualityLow)
    ON_COMMAND(ID_QUALITY_NORMAL, OnQualityNormal)
    ON_UPDATE_COMMAND_UI(ID_QUALITY_HIGH, OnUpdateQualityHigh)
    ON_UPDATE_COMMAND_UI(ID_QUALITY_LOW, OnUpdateQualityLow)
    ON_UPDATE_COMMAND_UI(ID_QUALITY_NORMAL, OnUpdateQualityNormal)
    ON_COMMAND(ID_FILE_SAVE_PICTURE, OnFileSavePicture)
    ON_COMMAND(ID_FILE_COPY_COMMAND_LINE, OnFileCopyCommandLine)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_PICTURE, OnUpdateFileSavePicture)
    ON_UPDATE_COMMAND_UI(ID_FILE_COPY_COMMAND_LINE, OnUpdateFileCopyCommandLine)
END_MESSAGE_MAP()
// clang-format on

BOOL CFractalApp::InitInstance() {
    Enable3dControlsStatic();
    // Names where settings would live; the program stores none.
    SetRegistryKey("Local AppWizard-Generated Applications");

    // Allocated with new because a frame window deletes itself once its window is destroyed, so no
    // code here deletes it.
    auto* pFrame = new CMainFrame;
    m_pMainWnd = pFrame;
    if (!pFrame->LoadFrame(IDR_MAIN, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, nullptr)) {
        // LoadFrame has deleted the frame already.
        m_pMainWnd = nullptr;
        // A FALSE result ends the program without entering the message loop.
        return FALSE;
    }
    pFrame->ShowWindow(SW_SHOW);
    pFrame->UpdateWindow();
    return TRUE;
}

void CFractalApp::OnAppAbout() {
    CAboutDlg dlg;
    dlg.DoModal();
}

void CFractalApp::OnSetRegion() {
    CRegionDlg dlg(nullptr);
    // The current region fills the boxes, so OK without an edit passes the same four numbers on to
    // SetRegion.
    dlg.m_xStart = m_region.xMin;
    dlg.m_yStart = m_region.yMin;
    dlg.m_xEnd = m_region.xMax;
    dlg.m_yEnd = m_region.yMax;
    if (dlg.DoModal() != IDCANCEL)
        SetRegion(dlg.m_xStart, dlg.m_yStart, dlg.m_xEnd, dlg.m_yEnd);
}

void CFractalApp::OnSetColor() {
    CColorDlg dlg(nullptr);
    dlg.m_nPalette = m_nPalette;
    dlg.m_bInvertBrightness = m_bInvertBrightness;
    dlg.m_bReverseOrder = m_bReverseOrder;
    if (dlg.DoModal() == IDCANCEL)
        return;
    // Only the colouring changes and no run starts, so the counts stay valid. The raised serial
    // marks the colour image as out of date, and the invalidation leads to CImageWnd::OnPaint,
    // which calls RefreshImages before drawing.
    m_nPalette = dlg.m_nPalette;
    m_bInvertBrightness = dlg.m_bInvertBrightness;
    m_bReverseOrder = dlg.m_bReverseOrder;
    ++m_nImageSerial;
    if (m_pMainWnd)
        m_pMainWnd->InvalidateRect(nullptr, TRUE);
}

void CFractalApp::OnCalcInvert() {
    // Copied before the dialog opens, so the circle is computed from the region as it was when the
    // command began.
    const PlaneRegion region = m_region;

    CInvertDlg dlg(nullptr);
    dlg.m_ratio = m_invRatio;
    // The guide circles show only while the dialog is open, and each change of the flag needs a
    // repaint to take effect. With a half size of 200 and a one-pixel line, OnPaint draws radii 1,
    // 21, 41 and so on up to 201.
    m_bShowGuides = 1;
    if (m_pMainWnd)
        m_pMainWnd->InvalidateRect(nullptr, TRUE);
    const INT_PTR nResult = dlg.DoModal();
    // Cleared before the result is looked at, so that Cancel removes the guides too.
    m_bShowGuides = 0;
    if (m_pMainWnd)
        m_pMainWnd->InvalidateRect(nullptr, TRUE);
    if (nResult == IDCANCEL)
        return;

    // Ratio, circle and flag are all set before StartRun, so the new run begins with the inversion
    // in place. The ratio is also what the dialog offers next time. Cancel leaves all three as
    // they were.
    m_invRatio = dlg.m_ratio;
    m_circle = InversionCircleFor(region, dlg.m_ratio);
    m_bInversion = 1;
    StartRun();
}

void CFractalApp::OnQualityHigh() {
    // Only the setting changes; no run is started from here.
    m_nResolution = kResolutionHigh;
}
void CFractalApp::OnQualityLow() {
    m_nResolution = kResolutionLow;
}
void CFractalApp::OnQualityNormal() {
    m_nResolution = kResolutionNormal;
}
void CFractalApp::OnUpdateQualityHigh(CCmdUI* pCmdUI) {
    // The mark is worked out from m_nResolution on every update, so the three items need no state
    // of their own and at most one is checked as long as the constants differ.
    pCmdUI->SetCheck(m_nResolution == kResolutionHigh ? 1 : 0);
}
void CFractalApp::OnUpdateQualityLow(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_nResolution == kResolutionLow ? 1 : 0);
}
void CFractalApp::OnUpdateQualityNormal(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_nResolution == kResolutionNormal ? 1 : 0);
}
