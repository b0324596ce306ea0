// What the layer's own sources share: a window's native state, the window registry, paint
// scheduling, the backing surface and the helpers that take Qt types; included only by platform/*.cpp.
#pragma once

#include "platform/Dc.h"
#include "platform/Resources.h"
#include "platform/Wnd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QDialog;
class QImage;
class QMenuBar;
class QWidget;

// ---------------------------------------------------------------------------------------------
// Start-up and shut-down (App.cpp)

// Called when the application's main window has been destroyed: ends the main loop if it runs.
void AfxOnMainWindowDestroyed();

// The layer's font substitutions ("Arial", the dialogs' Japanese face), installed once.
void AfxInstallFontSubstitutions();

// ---------------------------------------------------------------------------------------------
// Values shared by the drawing context and the windows

// A colour reference (0x00BBGGRR) as a surface pixel (0x00RRGGBB).
constexpr std::uint32_t AfxSurfaceColor(COLORREF cr) {
    return ((cr & 0xFFu) << 16) | (cr & 0xFF00u) | ((cr >> 16) & 0xFFu);
}

// The icon drawn at nSize x nSize pixels with its transparency, or a null image.
QImage AfxIconImage(const IconTemplate& icon, int nSize);

// ---------------------------------------------------------------------------------------------
// Windows

// A window's backing surface: 0x00RRGGBB pixels, row 0 at the top, no gap between rows.
struct AfxSurfaceBuffer {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;

    // A new size; the part both sizes share keeps its pixels, the rest is black.
    void Resize(int cx, int cy);
    // The surface for a drawing context; no pixels while either size is 0.
    DrawSurface Draw();
};

// A registered window class (WndClass.cpp).
struct AfxWndClass {
    std::string name;
    UINT style;
    HCURSOR cursor;
    HBRUSH background;
    HICON icon;
};
const AfxWndClass* AfxFindWndClass(const char* lpszName);

struct CWnd::Impl {
    QWidget* pWidget = nullptr; // the native widget; null while the window does not exist
    // Cleared when the CWnd object goes, so that code which may have deleted it can tell.
    std::shared_ptr<bool> pAlive = std::make_shared<bool>(true);
    CWnd* pParent = nullptr;
    std::vector<CWnd*> children;
    UINT nID = 0;
    DWORD style = 0;
    UINT classStyle = 0;
    std::string text;
    int x = 0, y = 0;   // client position in the parent's client area (children)
    int cx = 0, cy = 0; // client size
    AfxSurfaceBuffer surface;
    bool bNeedsPaint = false;
    bool bInPaintEvent = false;
    int nTopInset = 0;           // pixels above the client area inside the widget (the frame's menu bar)
    MsgArgs* pCurrent = nullptr; // the message being dispatched, for Default

    // Frame windows only.
    std::function<void()> onNativeCreated; // builds the menu bar and friends before WM_CREATE
    const MenuTemplate* pMenu = nullptr;
    const AccelTemplate* pAccel = nullptr;
    const IconTemplate* pIcon = nullptr;
    QMenuBar* pMenuBar = nullptr;
};

// Which windows exist, and which of them hold the focus and the mouse capture.
struct AfxWindowRegistry {
    CWnd* pFocus = nullptr;
    CWnd* pCapture = nullptr;
    std::vector<CWnd*> topLevels; // windows without a parent, in creation order
};
AfxWindowRegistry& AfxWindows();

// Takes a window that is going out of the registry and out of its parent's children (Wnd.cpp).
void AfxForgetWindow(CWnd* pWnd);
// The client size changed (by MoveWindow or by the user): new surface, redraw, WM_SIZE.
void AfxApplyClientSize(CWnd* pWnd, int cx, int cy);
// The parent's menu-bar height, by which a child's widget sits lower than its client position.
int AfxParentInset(const CWnd* pWnd);
// Sends WM_SETFOCUS to pWnd, naming the window that had the focus.
void AfxSendSetFocus(CWnd* pWnd, CWnd* pPrevious);

// Device pixels per logical pixel where the window is shown: the widget's ratio, else the primary
// screen's, else 1 (WndWidget.cpp). Windows work in device pixels; Qt places widgets in logical ones.
double AfxDeviceRatio(const CWnd* pWnd);
// A logical length in device pixels, rounded as Qt maps a widget's geometry to the screen.
int AfxToDevice(int nLogical, double k);
// A device length in logical pixels, the nearest that Qt can place.
int AfxToLogical(int nDevice, double k);

// The native widget (WndWidget.cpp): made for pWnd inside pParent (null for a top-level window),
// and cut loose from its window when the window is destroyed while the widget lives on a little.
QWidget* AfxCreateNativeWidget(CWnd* pWnd, QWidget* pParent);
void AfxDetachNativeWidget(QWidget* pWidget);
// The native top-level window that holds pWnd (for parenting dialogs and message boxes), or null.
QWidget* AfxGetNativeWindow(const CWnd* pWnd);
// Gives the window the keyboard focus, as activating it does, unless it or one of its children
// already holds it; does nothing for other widgets and for disabled windows.
void AfxRestoreFocus(QWidget* pNativeWindow);

// Paint scheduling (WndPaint.cpp).
void AfxMarkForPaint(CWnd* pWnd);
// One posted paint pass serves every invalidation made before it runs.
void AfxSchedulePaint();
// Sends WM_PAINT to the window now.
void AfxPaintWindow(CWnd* pWnd);
// Paints the window and then its children, whatever of them is invalid.
void AfxPaintTree(CWnd* pWnd);
// Shows the surface as it now is.
void AfxShowSurface(CWnd* pWnd);
DrawSurface AfxSurfaceOf(CWnd* pWnd);

// ---------------------------------------------------------------------------------------------
// Dialogs

struct AfxDlgControl {
    int id;
    DlgCtrlKind kind;
    QWidget* pWidget;
    QButtonGroup* pGroup; // radio buttons: the buttons of their group
};

class CDialog;
// Builds the dialog's widget from its template, with every control at its converted position
// (DialogTemplate.cpp); the keys and the close box of the widget become IDOK and IDCANCEL.
QDialog* AfxBuildDialog(CDialog* pDlg, const DialogTemplate& tmpl, std::vector<AfxDlgControl>& controls);
// The widget of the innermost running modal dialog, or null (Dialog.cpp).
QWidget* AfxInnermostDialog();
