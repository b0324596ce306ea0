// The application object, start-up of the windowing system, the main loop and its end.
#include "platform/App.h"

#include "platform/Dialog.h"
#include "platform/Resources.h"
#include "platform/WndPrivate.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
CWinApp* g_pApp = nullptr;
bool g_bInMainLoop = false;

void QuitMainLoop(int nExitCode) {
    QCoreApplication::exit(nExitCode);
}

// Settings that both the program and the tests need before any window exists.
void PrepareApplication() {
    // The windowing system adopts the environment's locale when it starts; numbers the program
    // prints with the C library (the region label) keep their decimal point whatever the user's
    // language.
    std::setlocale(LC_NUMERIC, "C");
    AfxInstallFontSubstitutions();
    QApplication::setQuitOnLastWindowClosed(false);
    AfxSetMainLoopQuitHandler(&QuitMainLoop);
}
} // namespace

void AfxInstallFontSubstitutions() {
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QString::fromUtf8("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
}

void AfxOnMainWindowDestroyed() {
    if (g_bInMainLoop)
        QCoreApplication::exit(0);
}

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

// clang-format off
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()
// clang-format on

CWinApp::CWinApp(const char* lpszAppName) : m_pszAppName(lpszAppName) {
    g_pApp = this;
    // The application object may be constructed before the program hands over its resources;
    // AfxWinMain looks the title up again then.
    if (m_pszAppName == nullptr)
        m_pszAppName = AfxLoadString(AFX_IDS_APP_TITLE);
}

CWinApp::~CWinApp() {
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    if (m_pMainWnd == nullptr)
        return 0;
    g_bInMainLoop = true;
    const int nCode = QApplication::exec();
    g_bInMainLoop = false;
    return nCode;
}

void CWinApp::SetRegistryKey(const char* lpszRegistryKey) {
    m_pszRegistryKey = lpszRegistryKey;
}

void CWinApp::OnAppExit() {
    // Closing the main window as its close box would: the frame destroys itself, and with it the
    // main loop ends.
    if (m_pMainWnd != nullptr) {
        MsgArgs args;
        args.message = WM_CLOSE;
        m_pMainWnd->WindowProc(WM_CLOSE, args);
    }
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

CWnd* AfxGetMainWnd() {
    return g_pApp != nullptr ? g_pApp->m_pMainWnd : nullptr;
}

int AfxWinMain(int argc, char** argv) {
    if (!AfxHasDisplay()) {
        // Qt would abort with a page of diagnostics; one line says what is missing.
        std::fprintf(stderr, "%s: no display to open a window on (set DISPLAY, or start it with xvfb-run)\n",
                     argc > 0 && argv[0] != nullptr ? argv[0] : "program");
        return 1;
    }
    // The program takes no arguments: Qt sees only the program's name, so nothing typed after it
    // can change how the windowing system starts (its plugins, paths or styles).
    static int s_argc = 1; // QApplication keeps a reference to the count
    static char* s_argv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication app(s_argc, s_argv);
    PrepareApplication();
    if (const ResourceSet* pResources = AfxGetResourceSet()) {
        if (pResources->version != nullptr)
            QCoreApplication::setApplicationVersion(QString::fromUtf8(pResources->version));
        if (pResources->desktopName != nullptr)
            QGuiApplication::setDesktopFileName(QString::fromUtf8(pResources->desktopName));
    }
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr)
        return 0;
    if (pApp->m_pszAppName == nullptr)
        pApp->m_pszAppName = AfxLoadString(AFX_IDS_APP_TITLE);
    if (pApp->InitInstance())
        pApp->Run();
    // Windows destroyed on the way out are deleted by the event loop; let it finish that before
    // the application object of the windowing system goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

void AfxInitForTests(int* argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* s_pApp = new QApplication(*argc, argv);
    (void)s_pApp;
    PrepareApplication();
}

bool AfxHasDisplay() {
    if (QCoreApplication::instance() != nullptr)
        return !QGuiApplication::screens().isEmpty();
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    const char* pszPlatform = std::getenv("QT_QPA_PLATFORM");
    if (pszPlatform != nullptr &&
        (std::strncmp(pszPlatform, "offscreen", 9) == 0 || std::strncmp(pszPlatform, "minimal", 7) == 0 ||
         std::strncmp(pszPlatform, "vnc", 3) == 0))
        return true;
    const char* pszX = std::getenv("DISPLAY");
    const char* pszWayland = std::getenv("WAYLAND_DISPLAY");
    return (pszX != nullptr && *pszX != '\0') || (pszWayland != nullptr && *pszWayland != '\0');
#endif
}
