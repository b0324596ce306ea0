// The child window's derived images: construction and release, the colour image, the display
// image fitted to the client area, and the refresh rule that rebuilds them at the start of a paint.
#include "ui/ImageWnd.h"

#include "app/FractalApp.h"
#include "ui/BoxFilter.h"

#include <algorithm>
#include <cstdlib>

CImageWnd::CImageWnd() {
    m_nMarginX = 20;
    m_nMarginY = 20;
    m_nSeenLayout = 0;
    m_nSeenImage = 0;
    m_nSrcWidth = 0;
    m_nSrcHeight = 0;
    m_nDispWidth = 0;
    m_nDispHeight = 0;
    m_pColors = nullptr;
    m_pDisplay = nullptr;
    m_bDragging = 0;
}

CImageWnd::~CImageWnd() {
    std::free(m_pColors);
    m_pColors = nullptr;
    std::free(m_pDisplay);
    m_pDisplay = nullptr;
}

void CImageWnd::ResizeColorImage() {
    int w = 0;
    int h = 0;
    GetFractalApp()->GetImageSize(w, h);
    // Every value is rewritten by the recolour, so a block of the right size is kept as it is.
    if (m_pColors != nullptr && w == m_nSrcWidth && h == m_nSrcHeight)
        return;
    std::free(m_pColors);
    m_pColors = nullptr;
    const std::size_t n = static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0));
    // An empty count image still gets a (one-value) block, so that an empty colour image is
    // present and shows as black rather than as the placeholder.
    m_pColors = static_cast<ColorValue*>(std::malloc(std::max<std::size_t>(n, 1) * sizeof(ColorValue)));
    if (m_pColors == nullptr) {
        // Without memory there is no colour image at all, and the display shows its placeholder.
        m_nSrcWidth = 0;
        m_nSrcHeight = 0;
        return;
    }
    m_nSrcWidth = w;
    m_nSrcHeight = h;
}

void CImageWnd::BuildColorTable() {
    int palette = 0;
    int invert = 0;
    int reverse = 0;
    GetFractalApp()->GetColorSettings(palette, invert, reverse);
    FillColorTable(m_colorTable, palette, invert, reverse);
}

void CImageWnd::Recolor() {
    if (PrepareRecolor())
        RecolorRows(0, m_nSrcHeight);
}

bool CImageWnd::PrepareRecolor() {
    ResizeColorImage();
    BuildColorTable();
    return m_pColors != nullptr && m_nSrcWidth > 0 && m_nSrcHeight > 0;
}

void CImageWnd::RecolorRows(std::int32_t y0, std::int32_t y1) {
    // Row by row and column by column is one pass over consecutive cells.
    const std::size_t first = static_cast<std::size_t>(y0) * static_cast<std::size_t>(m_nSrcWidth);
    const std::size_t end = static_cast<std::size_t>(y1) * static_cast<std::size_t>(m_nSrcWidth);
    MapCountsToColors(GetFractalApp()->m_run.Counts() + first, end - first, m_colorTable, m_pColors + first);
}

void CImageWnd::RecolorAndResample() {
    if (!PrepareRecolor()) {
        ResampleDisplay();
        return;
    }
    // Each display row's source rows are recoloured just before they are reduced, so the
    // reduction reads them from the cache rather than from memory.
    std::int32_t nColoredRows = 0;
    ResampleDisplayFrom(&nColoredRows);
    if (nColoredRows < m_nSrcHeight)
        RecolorRows(nColoredRows, m_nSrcHeight);
}

void CImageWnd::FitDisplay() {
    CRect rc;
    GetClientRect(&rc);
    const std::int32_t availW = rc.Width() - 2 * m_nMarginX;
    const std::int32_t availH = rc.Height() - 2 * m_nMarginY;
    const std::int32_t srcW = std::max(m_nSrcWidth, 1);
    const std::int32_t srcH = std::max(m_nSrcHeight, 1);
    // A zero availH gives an infinite or NaN ratio; NaN fails the test and fits by width.
    const double a = static_cast<double>(availW) / static_cast<double>(availH);
    const double s = static_cast<double>(srcW) / static_cast<double>(srcH);
    const std::int32_t oldW = m_nDispWidth;
    const std::int32_t oldH = m_nDispHeight;
    if (a >= s) {
        m_nDispHeight = availH;
        m_nDispWidth = MulDivTrunc(srcW, availH, srcH);
    } else {
        m_nDispWidth = availW;
        m_nDispHeight = MulDivTrunc(srcH, availW, srcW);
    }
    if (m_nDispWidth <= 0 || m_nDispHeight <= 0) {
        std::free(m_pDisplay);
        m_pDisplay = nullptr;
        return;
    }
    // Resampling rewrites every pixel, so a buffer of the same size serves again.
    if (m_pDisplay != nullptr && m_nDispWidth == oldW && m_nDispHeight == oldH)
        return;
    std::free(m_pDisplay);
    const std::size_t n = static_cast<std::size_t>(m_nDispWidth) * static_cast<std::size_t>(m_nDispHeight);
    // Null when memory is short: the sizes stay as fitted and nothing is filled or drawn.
    m_pDisplay = static_cast<std::uint32_t*>(std::malloc(n * sizeof(std::uint32_t)));
}

void CImageWnd::ResampleDisplay() {
    ResampleDisplayFrom(nullptr);
}

void CImageWnd::ResampleDisplayFrom(std::int32_t* pColoredRows) {
    FitDisplay();
    SourceRowsNeeded recolorAhead;
    if (pColoredRows != nullptr) {
        recolorAhead = [this, pColoredRows](std::int32_t y1) {
            if (*pColoredRows < y1) {
                RecolorRows(*pColoredRows, y1);
                *pColoredRows = y1;
            }
        };
    }
    // The placeholder's squares are 10 pixels of a 96-dpi screen.
    BoxFilter(m_pColors, m_nSrcWidth, m_nSrcHeight, m_pDisplay, m_nDispWidth, m_nDispHeight, recolorAhead,
              Scaled(10));
}

void CImageWnd::RefreshImages() {
    const CFractalApp* pApp = GetFractalApp();
    if (pApp->m_nImageSerial != m_nSeenImage) {
        m_nSeenImage = pApp->m_nImageSerial;
        m_nSeenLayout = pApp->m_nLayoutSerial;
        RecolorAndResample();
    }
    if (pApp->m_nLayoutSerial != m_nSeenLayout) {
        m_nSeenLayout = pApp->m_nLayoutSerial;
        ResampleDisplay();
    }
}

void CImageWnd::OnSize(UINT nType, int cx, int cy) {
    (void)nType;
    (void)cx;
    (void)cy;
    Default();
    // The margins are 20 pixels of a 96-dpi screen; a new size may come from a screen of another ratio.
    m_nMarginX = Scaled(20);
    m_nMarginY = Scaled(20);
    // The layout serial never moves, so falling behind it is what asks the next paint to resample.
    --m_nSeenLayout;
    InvalidateRect(nullptr, TRUE);
}
