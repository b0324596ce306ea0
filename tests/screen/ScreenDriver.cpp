// The real program, driven by signals instead of input, for screenshot checks on a compositor that
// takes no injected input: SIGUSR1 writes the picture window's pixels, SIGUSR2 starts a run.
//
// Usage: quadralume_screen_driver DIR. On SIGUSR1 the pane's surface goes to DIR/surface.ppm (written
// whole, then renamed into place); on SIGUSR2 the frame receives the "計算開始(&S)" command, and
// DIR/finished appears once the run's last repaint is done. The program runs until it is killed or
// its window is closed.
#include "app/FractalApp.h"
#include "platform/Timer.h"
#include "res/Resource.h"
#include "ui/MainFrame.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
volatile std::sig_atomic_t g_bDumpAsked = 0;
volatile std::sig_atomic_t g_bRunAsked = 0;
std::string g_dir;

void OnSignal(int nSignal) {
    if (nSignal == SIGUSR1)
        g_bDumpAsked = 1;
    else if (nSignal == SIGUSR2)
        g_bRunAsked = 1;
}

bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes) {
    const std::string temp = path + ".part";
    std::FILE* pFile = std::fopen(temp.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    if (std::fclose(pFile) != 0 || !bWritten)
        return false;
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// The surface as a binary PPM, top row first, as the screen shows it.
bool DumpSurface(const CWnd& wnd, const std::string& path) {
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* bits = wnd.GetSurfaceBits(&w, &h, &pitch);
    if (bits == nullptr)
        return false;
    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<unsigned char> bytes(header.begin(), header.end());
    bytes.reserve(bytes.size() + static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t pixel = bits[static_cast<std::size_t>(y) * pitch + x];
            bytes.push_back(static_cast<unsigned char>(pixel >> 16));
            bytes.push_back(static_cast<unsigned char>(pixel >> 8));
            bytes.push_back(static_cast<unsigned char>(pixel));
        }
    }
    return WriteFileAtomically(path, bytes);
}

class CScreenDriverApp : public CFractalApp {
public:
    BOOL InitInstance() override {
        if (!CFractalApp::InitInstance())
            return FALSE;
        return SetTimer(nullptr, 0, 50, &Poll) != 0 ? TRUE : FALSE;
    }

private:
    static void Poll(HWND, UINT, UINT_PTR, DWORD) {
        auto* pApp = static_cast<CScreenDriverApp*>(GetFractalApp());
        auto* pFrame = static_cast<CMainFrame*>(pApp->m_pMainWnd);
        if (pFrame == nullptr)
            return;
        if (g_bDumpAsked != 0) {
            g_bDumpAsked = 0;
            if (!DumpSurface(pFrame->m_wndView, g_dir + "/surface.ppm"))
                std::fprintf(stderr, "screen driver: cannot write %s/surface.ppm\n", g_dir.c_str());
        }
        if (g_bRunAsked != 0) {
            g_bRunAsked = 0;
            pFrame->SendCommand(ID_CALC_START);
            pApp->m_bRunWatched = pApp->m_nTimerId != 0;
        }
        // The progress timer goes once the last band is done and painted.
        if (pApp->m_bRunWatched && pApp->m_nTimerId == 0) {
            pApp->m_bRunWatched = false;
            if (!WriteFileAtomically(g_dir + "/finished", {}))
                std::fprintf(stderr, "screen driver: cannot write %s/finished\n", g_dir.c_str());
        }
    }

    bool m_bRunWatched = false;
};

CScreenDriverApp theApp;
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argc > 0 ? argv[0] : "quadralume_screen_driver");
        return 2;
    }
    g_dir = argv[1];
    std::signal(SIGUSR1, &OnSignal);
    std::signal(SIGUSR2, &OnSignal);
    return AfxWinMain(1, argv);
}
