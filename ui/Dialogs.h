// The program's dialogs: region, colour, inversion and About.
#pragma once

#include "platform/Dialog.h"

class CRegionDlg : public CDialog {
public:
    explicit CRegionDlg(CWnd* pParent = nullptr);

    // Opposite corners of the region in plane coordinates. The caller fills them before DoModal
    // and reads them back afterwards.
    double m_xStart = 0.0;
    double m_yStart = 0.0;
    double m_xEnd = 0.0;
    double m_yEnd = 0.0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CColorDlg : public CDialog {
public:
    explicit CColorDlg(CWnd* pParent = nullptr);

    // -1 selects no button in the group; OnSetColor replaces it with the current palette before
    // the dialog opens.
    int m_nPalette = -1;
    int m_bInvertBrightness = 0;
    int m_bReverseOrder = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CInvertDlg : public CDialog {
public:
    explicit CInvertDlg(CWnd* pParent = nullptr);

    // Goes to InversionCircleFor together with the region to give the inversion circle.
    double m_ratio = 0.0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
