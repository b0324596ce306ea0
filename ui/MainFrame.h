// The main frame: caption, menu and the one child pane that shows the picture.
#pragma once

#include "platform/Wnd.h"
#include "ui/ImageWnd.h"

class CMainFrame : public CFrameWnd {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

    CImageWnd m_wndView;

protected:
    int OnCreate(const CREATESTRUCT* lpCreateStruct);
    void OnSetFocus(CWnd* pOldWnd);

    DECLARE_MESSAGE_MAP()
};
