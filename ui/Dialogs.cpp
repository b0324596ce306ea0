// The program's dialogs and what each exchanges with its controls.
#include "ui/Dialogs.h"

#include "res/Resource.h"

CRegionDlg::CRegionDlg(CWnd* pParent) : CDialog(IDD_REGION, pParent) {}

void CRegionDlg::DoDataExchange(CDataExchange* pDX) {
    // The same calls run both ways, as pDX directs: members into the edit boxes when the dialog
    // opens, and the typed numbers back into the members on OK.
    DDX_Text(pDX, IDC_X_START, m_xStart);
    DDX_Text(pDX, IDC_Y_START, m_yStart);
    DDX_Text(pDX, IDC_X_END, m_xEnd);
    DDX_Text(pDX, IDC_Y_END, m_yEnd);
}

CColorDlg::CColorDlg(CWnd* pParent) : CDialog(IDD_COLOR, pParent) {}

void CColorDlg::DoDataExchange(CDataExchange* pDX) {
    // The value is a zero-based position in the radio group starting at IDC_PAL_BLUE, so the
    // buttons' order fixes the palette number.
    DDX_Radio(pDX, IDC_PAL_BLUE, m_nPalette);
    DDX_Check(pDX, IDC_INVERT_BRIGHTNESS, m_bInvertBrightness);
    DDX_Check(pDX, IDC_REVERSE_ORDER, m_bReverseOrder);
}

CInvertDlg::CInvertDlg(CWnd* pParent) : CDialog(IDD_INVERT, pParent) {}

void CInvertDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_INVERT_RATIO, m_ratio);
}

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUT, nullptr) {}
