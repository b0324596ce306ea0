// Windows: creation, message dispatch through message maps, invalidation and painting, focus,
// mouse capture, and the frame window with its menu, accelerators and single pane.
//
// A CWnd object exists before its window does. Until Create succeeds it has no window: it reports
// the client size last given to MoveWindow (0 x 0 at first), and invalidation does nothing.
// Every window keeps a 32-bit backing surface the size of its client area; painting and GetDC
// draw into it, and the screen shows it. Sizes, positions and the surface are in device pixels,
// as for a program that is aware of each screen's dots per inch (see GetDpiForWindow).
#pragma once

#include "platform/MessageMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDC;
class CWnd;
using HWND = CWnd*;

// Window styles (only what the program's windows use has an effect).
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

// Window class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;

inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// The dots per inch of a screen that shows one device pixel per logical pixel.
inline constexpr UINT USER_DEFAULT_SCREEN_DPI = 96;

inline constexpr int SW_SHOW = 5;

using HCURSOR = const void*;
using HBRUSH = const void*;
using HICON = const void*;
inline constexpr int IDC_ARROW = 32512;
HCURSOR LoadCursor(void* hInstance, int idCursor);

// Registers (or finds) a window class with these properties and returns its name.
const char* AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                                HICON hIcon = nullptr);

struct CREATESTRUCT {
    const void* lpCreateParams = nullptr;
    CWnd* hwndParent = nullptr;
    UINT nID = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override; // destroys the window if it still exists

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // A child when pParentWnd is given (inside the parent's client area), else a top-level window.
    virtual BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                        const CRect& rect, CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    virtual BOOL DestroyWindow();

    // The window, or null while it does not exist.
    HWND GetSafeHwnd() const;
    UINT GetDlgCtrlID() const;
    DWORD GetStyle() const;
    // The class style of the window class the window was created with.
    UINT GetClassStyle() const;

    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow(); // paints now whatever is invalid
    std::string GetWindowText() const;

    void GetClientRect(CRect* lpRect) const;
    // Client-area position relative to the parent's client area (child) and size.
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);

    // Marks the whole client area (lpRect null) as needing a paint; the paint comes later, once for
    // all pending invalidations. Invalidating a window also invalidates its children unless it has
    // WS_CLIPCHILDREN. Does nothing while the window does not exist.
    void InvalidateRect(const CRect* lpRect, BOOL bErase = TRUE);
    void Invalidate(BOOL bErase = TRUE) { InvalidateRect(nullptr, bErase); }
    // Whether a paint is pending: TRUE from an invalidation until the paint has begun, with the
    // area it will repaint (the whole client area) in lpRect, which may be null. bErase is ignored.
    BOOL GetUpdateRect(CRect* lpRect, BOOL bErase = FALSE) const;

    CWnd* SetFocus();
    static CWnd* GetFocus();

    // While captured, mouse messages go to this window with positions outside it reported as they are.
    CWnd* SetCapture();
    static CWnd* GetCapture();

    // A drawing context on the client area's backing surface; what is drawn shows on screen at
    // ReleaseDC without any paint message.
    CDC* GetDC();
    int ReleaseDC(CDC* pDC);

    // The backing surface: 0x00RRGGBB pixels, row 0 at the top, pitch in pixels. Null before the
    // window exists.
    const std::uint32_t* GetSurfaceBits(int* pWidth, int* pHeight, int* pPitch) const;

    // Dispatches a message through the message map; unhandled ones get the default handling.
    virtual LRESULT WindowProc(UINT message, MsgArgs& args);
    // The default handling of the message being dispatched.
    LRESULT Default();
    // Called after the window is gone; a frame deletes itself here.
    virtual void PostNcDestroy();

    struct Impl; // the layer's native window and its state
    std::unique_ptr<Impl> m_pImpl;

    DECLARE_MESSAGE_MAP()
};

// The dots per inch of the screen that shows the window: 96 times its device pixels per logical
// pixel. Windows work in device pixels (client sizes, mouse positions, drawing), so a window scales
// what it draws with MulDiv(n, GetDpiForWindow(pWnd), USER_DEFAULT_SCREEN_DPI).
UINT GetDpiForWindow(const CWnd* pWnd);

// Ends the mouse capture, whichever window holds it.
BOOL ReleaseCapture();

// The main frame: a top-level window with a caption, a menu bar and accelerators loaded from one
// resource id, and one pane (the child with id AFX_IDW_PANE_FIRST) kept at the size of its client
// area. Commands from the menu and the accelerators arrive at OnCmdMsg; before a popup opens, its
// items' update handlers run; an item whose command has no handler anywhere is shown disabled.
class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Loads title (string nIDResource), menu, accelerators and icon, then creates the window.
    // On failure the object has been deleted, as the framework does, and FALSE is returned.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, void* pContext = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The frame's own map, then the application object.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    void PostNcDestroy() override;

    // Sizes the pane to the whole client area.
    virtual void RecalcLayout();

    // Runs a command as its menu item or accelerator would: routed through OnCmdMsg.
    void SendCommand(UINT nID);
    // The menu as a user would find it after opening each popup: texts, ids, check marks and
    // enabled state, with update handlers run for every popup.
    struct MenuItemState {
        std::string text;
        UINT id = 0; // 0 for a popup
        bool checked = false;
        bool enabled = true;
        bool separator = false; // a separator line: no text, no id, never enabled
        std::vector<MenuItemState> children;
    };
    std::vector<MenuItemState> GetMenuState();

protected:
    int OnCreate(const CREATESTRUCT* lpCreateStruct);

    DECLARE_MESSAGE_MAP()
};
