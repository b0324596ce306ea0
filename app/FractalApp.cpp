// The application object: construction with the defaults, the accessors, the region setter and
// shut-down.
#include "app/FractalApp.h"

#include "app/RunGeometry.h"
#include "res/Resource.h"

CFractalApp::CFractalApp() {
    AfxSetResourceSet(&QuadralumeResources());
    SetRegion(-2.0, -2.0, 2.0, 2.0);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    m_nThreads = static_cast<std::int32_t>(info.dwNumberOfProcessors);
}

CFractalApp::~CFractalApp() {
    StopWorkers();
    // While an event loop still runs (tests make and destroy applications), a live timer would
    // call into a destroyed object; at process exit there is no loop and this does nothing.
    if (m_nTimerId != 0) {
        KillTimer(nullptr, m_nTimerId);
        m_nTimerId = 0;
    }
}

CFractalApp* GetFractalApp() {
    return static_cast<CFractalApp*>(AfxGetApp());
}

void CFractalApp::SetRegion(double x1, double y1, double x2, double y2) {
    m_region = SortedRegion(x1, y1, x2, y2);
}

void CFractalApp::GetRegion(double& xMin, double& yMin, double& xMax, double& yMax) const {
    xMin = m_region.xMin;
    yMin = m_region.yMin;
    xMax = m_region.xMax;
    yMax = m_region.yMax;
}

void CFractalApp::GetImageSize(int& width, int& height) const {
    const CountImageSize size = m_run.Size();
    width = size.width;
    height = size.height;
}

void CFractalApp::GetColorSettings(int& palette, int& invertBrightness, int& reverseOrder) const {
    palette = m_nPalette;
    invertBrightness = m_bInvertBrightness;
    reverseOrder = m_bReverseOrder;
}

std::int32_t CFractalApp::GetCount(int k) const {
    return m_run.GetCount(k);
}

BOOL CFractalApp::AreGuidesVisible() const {
    return (m_bShowGuides != 0 && m_bInversion == 0) ? 1 : 0;
}
