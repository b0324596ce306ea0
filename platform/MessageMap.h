// Objects with run-time class information, command targets and the message maps that dispatch to them.
//
// A class declares its map with DECLARE_MESSAGE_MAP() and defines it in its .cpp file:
//
//     BEGIN_MESSAGE_MAP(CImageWnd, CWnd)
//         ON_WM_PAINT()
//         ON_COMMAND(ID_CALC_START, OnCalcStart)
//     END_MESSAGE_MAP()
//
// Lookup walks from the most derived map to its bases; the first entry that matches wins.
#pragma once

#include "platform/Types.h"

class CObject;
class CCmdTarget;
class CCmdUI;

struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* pBase) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    static const CRuntimeClass classCObject;
};

#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)

#define DECLARE_DYNAMIC(theClass)                                                                            \
public:                                                                                                      \
    static const CRuntimeClass class##theClass;                                                              \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(theClass)                                                                          \
    DECLARE_DYNAMIC(theClass)                                                                                \
    static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(theClass, baseClass)                                                               \
    const CRuntimeClass theClass::class##theClass = {#theClass, nullptr, RUNTIME_CLASS(baseClass)};          \
    const CRuntimeClass* theClass::GetRuntimeClass() const {                                                 \
        return RUNTIME_CLASS(theClass);                                                                      \
    }

#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                                             \
    CObject* theClass::CreateObject() {                                                                      \
        return new theClass;                                                                                 \
    }                                                                                                        \
    const CRuntimeClass theClass::class##theClass = {#theClass, &theClass::CreateObject,                     \
                                                     RUNTIME_CLASS(baseClass)};                              \
    const CRuntimeClass* theClass::GetRuntimeClass() const {                                                 \
        return RUNTIME_CLASS(theClass);                                                                      \
    }

// What kind of event a map entry answers.
enum class MsgKind {
    End,           // terminates an entry list
    Window,        // a window message (WM_PAINT, WM_SIZE, ...)
    Thread,        // a thread message posted with PostThreadMessage
    Command,       // a menu or accelerator command, by id
    UpdateCommand, // the update request for a command's user-interface item, by id
};

// Everything a handler may need from the event; unused members stay zero.
struct MsgArgs {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    CPoint point;                    // mouse messages: client coordinates, negative outside the window
    UINT nFlags = 0;                 // mouse messages: key-state flags
    CSize size;                      // WM_SIZE: the new client size
    UINT nType = 0;                  // WM_SIZE: kind of sizing
    CCmdUI* pCmdUI = nullptr;        // UpdateCommand entries
    const void* pCreate = nullptr;   // WM_CREATE: the creation data
    class CWnd* pOtherWnd = nullptr; // WM_SETFOCUS: the window that lost the focus
    LRESULT result = 0;              // what the handler answers (WM_CREATE: 0 or -1)
};

using MsgHandler = void (*)(CCmdTarget* pTarget, MsgArgs& args);

struct MsgMapEntry {
    MsgKind kind;
    UINT id; // message number, or command id
    MsgHandler pfn;
};

struct MsgMap {
    const MsgMap* (*pfnGetBaseMap)();
    const MsgMapEntry* lpEntries; // terminated by an entry of kind End
};

// Command notification codes passed to OnCmdMsg.
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

class CCmdTarget : public CObject {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Offers a command (nCode CN_COMMAND) or an update request (CN_UPDATE_COMMAND_UI, pExtra the
    // CCmdUI*) to this object's map; TRUE when a handler took it. pHandlerInfo non-null only asks
    // whether a handler exists, without calling it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    // The first entry of this object's maps, most derived first, that answers kind and id.
    const MsgMapEntry* FindMessageEntry(MsgKind kind, UINT id) const;

    virtual const MsgMap* GetMessageMap() const { return GetThisMessageMap(); }
    static const MsgMap* GetThisMessageMap();
};

// The state of one user-interface item (a menu item) while its update handler runs.
class CCmdUI {
public:
    UINT m_nID = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bChecked = FALSE;
    BOOL m_bEnabled = TRUE;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE) {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    virtual void SetCheck(int nCheck = 1) { m_bChecked = nCheck != 0; }
};

#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const MsgMap* GetThisMessageMap();                                                                \
                                                                                                             \
public:                                                                                                      \
    const MsgMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const MsgMap* theClass::GetMessageMap() const {                                                          \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const MsgMap* theClass::GetThisMessageMap() {                                                            \
        using ThisClass [[maybe_unused]] = theClass;                                                         \
        using TheBaseClass = baseClass;                                                                      \
        static const MsgMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    { MsgKind::End, 0, nullptr }                                                                             \
    }                                                                                                        \
    ;                                                                                                        \
    static const MsgMap messageMap = {&TheBaseClass::GetThisMessageMap, &entries[0]};                        \
    return &messageMap;                                                                                      \
    }

#define AFX_MAP_ENTRY(kind, id, call)                                                                        \
    {kind, (id), [](CCmdTarget* pTarget, MsgArgs& a) {                                                       \
         auto* self = static_cast<ThisClass*>(pTarget);                                                      \
         (void)a;                                                                                            \
         call;                                                                                               \
     }},

#define ON_COMMAND(id, memberFxn) AFX_MAP_ENTRY(MsgKind::Command, id, self->memberFxn())
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                  \
    AFX_MAP_ENTRY(MsgKind::UpdateCommand, id, self->memberFxn(a.pCmdUI))
#define ON_THREAD_MESSAGE(message, memberFxn)                                                                \
    AFX_MAP_ENTRY(MsgKind::Thread, message, self->memberFxn(a.wParam, a.lParam))
#define ON_WM_PAINT() AFX_MAP_ENTRY(MsgKind::Window, WM_PAINT, self->OnPaint())
#define ON_WM_SIZE() AFX_MAP_ENTRY(MsgKind::Window, WM_SIZE, self->OnSize(a.nType, a.size.cx, a.size.cy))
#define ON_WM_CREATE()                                                                                       \
    AFX_MAP_ENTRY(MsgKind::Window, WM_CREATE,                                                                \
                  a.result = self->OnCreate(static_cast<const CREATESTRUCT*>(a.pCreate)))
#define ON_WM_SETFOCUS() AFX_MAP_ENTRY(MsgKind::Window, WM_SETFOCUS, self->OnSetFocus(a.pOtherWnd))
#define ON_WM_LBUTTONDOWN()                                                                                  \
    AFX_MAP_ENTRY(MsgKind::Window, WM_LBUTTONDOWN, self->OnLButtonDown(a.nFlags, a.point))
#define ON_WM_LBUTTONUP() AFX_MAP_ENTRY(MsgKind::Window, WM_LBUTTONUP, self->OnLButtonUp(a.nFlags, a.point))
#define ON_WM_MOUSEMOVE() AFX_MAP_ENTRY(MsgKind::Window, WM_MOUSEMOVE, self->OnMouseMove(a.nFlags, a.point))
