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
#include <string>
#include <tuple>
#include <vector>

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

namespace {
// The name the program was started under, for the lines it prints.
const char* ProgramName(int argc, char** argv) {
    if (argc < 1 || argv[0] == nullptr || *argv[0] == '\0')
        return "quadralume";
    const char* pszSlash = std::strrchr(argv[0], '/');
    return pszSlash != nullptr ? pszSlash + 1 : argv[0];
}

// The display the windowing system would open, for the line that says it cannot: the one of the
// platform plugin that QT_QPA_PLATFORM names, or those that DISPLAY and WAYLAND_DISPLAY name.
std::string DisplayDescription() {
    const char* pszPlatform = std::getenv("QT_QPA_PLATFORM");
    const char* pszX = std::getenv("DISPLAY");
    const char* pszWayland = std::getenv("WAYLAND_DISPLAY");
    const auto quoted = [](const char* psz) {
        std::string str;
        if (psz == nullptr || *psz == '\0')
            return str.append("(none set)");
        return str.append(1, '"').append(psz).append(1, '"');
    };
    std::string strPlatform = pszPlatform != nullptr ? pszPlatform : "";
    if (strPlatform.empty()) {
        const bool bX = pszX != nullptr && *pszX != '\0';
        const bool bWayland = pszWayland != nullptr && *pszWayland != '\0';
        if (bX && bWayland) // Qt chooses between them by the session type
            return "X display " + quoted(pszX) + " or Wayland display " + quoted(pszWayland);
        return bWayland ? "Wayland display " + quoted(pszWayland) : "X display " + quoted(pszX);
    }
    if (strPlatform.rfind("wayland", 0) == 0)
        return "Wayland display " + quoted(pszWayland) + " (QT_QPA_PLATFORM=" + strPlatform + ")";
    return "display " + quoted(pszX) + " (QT_QPA_PLATFORM=" + strPlatform + ")";
}

// The one line for a window that cannot be opened, instead of Qt's page of diagnostics and abort.
void ReportNoDisplay(const char* pszProgram) {
    std::fprintf(stderr, "%s: cannot open a window on %s; without a display, start it with: xvfb-run -a %s\n",
                 pszProgram, DisplayDescription().c_str(), pszProgram);
    std::fflush(stderr);
}

// While the windowing system starts, Qt's messages are held back: a platform plugin that cannot
// reach its display (xcb, wayland) or cannot be loaded ends in a fatal message, and Qt would then
// abort with a core dump. The fatal message becomes the one line and exit status 1; the held
// messages are dropped with it, or handed on to the usual output once the start succeeded.
struct StartupMessages {
    const char* pszProgram = "quadralume";
    QtMessageHandler previous = nullptr;
    std::vector<std::tuple<QtMsgType, std::string, std::string>> held; // type, category, text
};
StartupMessages* g_pStartup = nullptr;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (type == QtFatalMsg) {
        ReportNoDisplay(g_pStartup->pszProgram);
        // Nothing of the program has started: no thread, no window, nothing to save or release.
        std::_Exit(1);
    }
    g_pStartup->held.emplace_back(type, context.category != nullptr ? context.category : "",
                                  msg.toStdString());
}
} // namespace

int AfxWinMain(int argc, char** argv) {
    const char* pszProgram = ProgramName(argc, argv);
    const ResourceSet* pResources = AfxGetResourceSet();
    // The window takes nothing from the command line; --help and --version answer without starting
    // the windowing system, so they need no display.
    bool bIgnored = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: %s [--help | --version]\n\n%s", pszProgram,
                        pResources != nullptr && pResources->helpText != nullptr ? pResources->helpText : "");
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            const char* pszTitle = AfxLoadString(AFX_IDS_APP_TITLE);
            std::printf("%s %s\n%s", pszTitle != nullptr ? pszTitle : pszProgram,
                        pResources != nullptr && pResources->version != nullptr ? pResources->version : "",
                        pResources != nullptr && pResources->copyright != nullptr ? pResources->copyright
                                                                                  : "");
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        bIgnored = true;
    }
    if (bIgnored)
        std::fprintf(stderr,
                     "%s: ignoring the command line: the program takes no arguments (see %s --help)\n",
                     pszProgram, pszProgram);
    if (!AfxHasDisplay()) {
        ReportNoDisplay(pszProgram);
        return 1;
    }
    // Qt sees only the program's name, so nothing typed after it can change how the windowing
    // system starts (its plugins, paths or styles).
    static int s_argc = 1; // QApplication keeps a reference to the count
    static char* s_argv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    StartupMessages startup;
    startup.pszProgram = pszProgram;
    g_pStartup = &startup;
    startup.previous = qInstallMessageHandler(&HoldStartupMessage);
    QApplication app(s_argc, s_argv);
    qInstallMessageHandler(startup.previous);
    g_pStartup = nullptr;
    for (const auto& [type, category, text] : startup.held) {
        const QMessageLogContext context(nullptr, 0, nullptr, category.c_str());
        qt_message_output(type, context, QString::fromStdString(text));
    }
    PrepareApplication();
    if (pResources != nullptr) {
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
