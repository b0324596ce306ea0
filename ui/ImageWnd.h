// The child window that shows the picture: its derived images (colour image, display image),
// the refresh rule, painting and the drag selection.
#pragma once

#include "color/ColorTable.h"
#include "platform/Wnd.h"

#include <cstdint>

class CDC;
class CFractalApp;

class CImageWnd : public CWnd {
public:
    CImageWnd();
    ~CImageWnd() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // Derived images (ui/ImageWndImages.cpp).
    void Recolor();
    void ResizeColorImage();
    void BuildColorTable();
    void FitDisplay();
    void ResampleDisplay();
    // Recolour and resample in one pass, as a new image needs (same result as the two in turn).
    void RecolorAndResample();
    // The start of every paint: recolour and resample when the serials say so.
    void RefreshImages();

    // Drag selection (ui/ImageWndDrag.cpp). The rubber band's steps: the first band at a press,
    // a move to the mouse, and its removal at the release.
    enum BandMode : int { kBandBegin = 1, kBandMove = 2, kBandEnd = 3 };
    void TrackBand(int nMode, CPoint point);
    void DrawXorRect(CRect rc);
    void RegionFromDrag(CPoint ptFrom, CPoint ptTo);

    // A length given for a 96-dpi screen in this window's device pixels, as a program aware of
    // each screen's dots per inch scales it: MulDiv(n, dpi, 96).
    int Scaled(int n) const;
    // The closed path (left, top), (right, top), (right, bottom), (left, bottom) with the pen of
    // the context, and nWidth - 1 more paths around it, each one pixel further out.
    static void DrawOutline(CDC& dc, const CRect& rc, int nWidth);

    // The colour image: m_nSrcWidth x m_nSrcHeight values in the count image's order, or null.
    std::int32_t m_nSrcWidth = 0;
    std::int32_t m_nSrcHeight = 0;
    ColorValue* m_pColors = nullptr;
    ColorTable m_colorTable;
    // The display image: bottom-up rows of 0x00RRGGBB, or null.
    std::int32_t m_nDispWidth = 0;
    std::int32_t m_nDispHeight = 0;
    std::uint32_t* m_pDisplay = nullptr;
    BOOL m_bDragging = 0;
    CPoint m_ptStart;
    CRect m_rcBand;
    std::int32_t m_nSeenLayout = 0;
    std::int32_t m_nSeenImage = 0;
    // 20 pixels of a 96-dpi screen, in device pixels once the window knows its screen.
    std::int32_t m_nMarginX = 20;
    std::int32_t m_nMarginY = 20;

    // Message handlers.
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    // Sizes the colour image and builds the table; whether there are rows to recolour.
    bool PrepareRecolor();
    // Recolours the source rows [y0, y1).
    void RecolorRows(std::int32_t y0, std::int32_t y1);
    // The resample; with pColoredRows, the colour image holds only that many rows and the rest
    // are recoloured as the reduction reaches them, the count moving on with them.
    void ResampleDisplayFrom(std::int32_t* pColoredRows);
};
