// The application object's members that face the windows: start-up, the message map and the
// commands that open dialogs.
#include "app/FractalApp.h"

#include "res/Resource.h"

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
END_MESSAGE_MAP()

// FIXME: the window and dialog members arrive with the frame; until then they do nothing.
BOOL CFractalApp::InitInstance() { return FALSE; }
void CFractalApp::OnAppAbout() {}
void CFractalApp::OnCalcInvert() {}
void CFractalApp::OnSetRegion() {}
void CFractalApp::OnSetColor() {}
void CFractalApp::OnQualityHigh() { m_nResolution = 2000; }
void CFractalApp::OnQualityLow() { m_nResolution = 300; }
void CFractalApp::OnQualityNormal() { m_nResolution = 1000; }
void CFractalApp::OnUpdateQualityHigh(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nResolution == 2000 ? 1 : 0); }
void CFractalApp::OnUpdateQualityLow(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nResolution == 300 ? 1 : 0); }
void CFractalApp::OnUpdateQualityNormal(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nResolution == 1000 ? 1 : 0); }
