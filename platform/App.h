// The application: its one object, start-up, the main event loop and shut-down.
#pragma once

#include "platform/Thread.h"

#include <functional>

class CWnd;

// The base of the program's one application object. Constructing it makes it the object that
// AfxGetApp returns; the program's main calls AfxWinMain, which runs InitInstance on the main
// thread, then the main loop until the main window is destroyed. The object's destructor runs when
// it goes out of scope (a static object: at process exit).
class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    // The main event loop; returns when the main window is gone or PostQuitMessage was called.
    int Run() override;

    // Nothing is stored under the key: the program keeps no settings.
    void SetRegistryKey(const char* /*lpszRegistryKey*/) {}
    void Enable3dControlsStatic() {}

    // The frame window; owned by itself (it deletes itself when destroyed).
    CWnd* m_pMainWnd = nullptr;
    // The application title (string AFX_IDS_APP_TITLE when none was given).
    const char* m_pszAppName = nullptr;

protected:
    void OnAppExit(); // closes the main window

    DECLARE_MESSAGE_MAP()
};

inline constexpr UINT ID_APP_EXIT = 57665;

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// The program's start: sets up the windowing system, InitInstance, Run. Returns the exit code.
int AfxWinMain(int argc, char** argv);

// For tests: sets up the windowing system (Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise) without starting the application.
void AfxInitForTests(int* argc, char** argv);
// For tests: runs the main event loop for about nMilliseconds.
void AfxPumpEvents(int nMilliseconds);
// For tests: runs the main event loop until pred() holds or nTimeoutMs pass; returns pred().
bool AfxPumpEventsUntil(const std::function<bool()>& pred, int nTimeoutMs);
// Whether a display exists to show windows on (false when no windowing system can start).
bool AfxHasDisplay();
