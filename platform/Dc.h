// The drawing context over a plain 32-bit pixel surface (0xRRGGBB, row 0 at the top, the top byte
// ignored by every reader), with the clip, pen, brush, raster-operation, bitmap and text operations
// the program uses, and no others.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CWnd;

// A colour reference in the classic byte order 0x00BBGGRR.
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;

// Mix modes.
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_COPYPEN = 13;

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0x00CC0020;

struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};

struct RGBQUAD {
    std::uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// Pen styles.
inline constexpr int PS_SOLID = 0;

// Device capabilities.
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Pens, brushes and fonts. Stock objects live for the whole program and need no deletion.
class CGdiObject {
public:
    enum class Kind { None, Pen, Brush, Font };
    virtual ~CGdiObject() = default;
    Kind m_kind = Kind::None;
    COLORREF m_color = 0; // pen and brush colour
    int m_nWidth = 1;     // pen width in pixels
    virtual BOOL DeleteObject() { return TRUE; }
};

class CPen : public CGdiObject {
public:
    CPen() { m_kind = Kind::Pen; }
    // A solid pen nWidth pixels wide (0 counts as 1). Lines are drawn one pixel wide whatever the
    // width; a whole circle drawn by Arc becomes a ring nWidth pixels wide, centred on the circle.
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
};

class CBrush : public CGdiObject {
public:
    CBrush() { m_kind = Kind::Brush; }
};

class CDC;

class CFont : public CGdiObject {
public:
    CFont() { m_kind = Kind::Font; }
    ~CFont() override;
    // nPointSize in tenths of a point, sized for pDC's dots per inch (96 without a context); the
    // face name is matched by the layer's font substitutions ("Arial" by a metric-compatible sans serif).
    BOOL CreatePointFont(int nPointSize, const char* lpszFaceName, CDC* pDC = nullptr);
    BOOL DeleteObject() override;

    int m_nPixelHeight = 0;    // the em height in pixels that the point size gives
    std::string m_strFaceName; // as asked for; the layer substitutes at drawing time
};

CGdiObject* GetStockObject(int fnObject);

// A plain pixel surface that a CDC draws on; the memory belongs to whoever made it.
struct DrawSurface {
    std::uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0; // pixels from one row to the next
};

class CDC {
public:
    // A context on a surface; the clip is the whole surface, the pen black, the brush white, the
    // font the layer's default, the text colour black, the background white, the mix mode
    // R2_COPYPEN, the current position (0, 0). Text cells are always filled with the background.
    explicit CDC(DrawSurface surface);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    const DrawSurface& Surface() const { return m_surface; }

    // LOGPIXELSX and LOGPIXELSY: the dots per inch of the screen the surface is shown on.
    int GetDeviceCaps(int nIndex) const;
    void SetLogPixels(int nDotsPerInch);

    // Clip: with a null region, the base area (the paint's update area, else the surface).
    int SelectClipRgn(std::nullptr_t);
    int ExcludeClipRect(int x1, int y1, int x2, int y2);
    // The area the base clip is reset to (a paint's update area).
    void SetBaseClip(const CRect& rc);

    CGdiObject* SelectStockObject(int nIndex);
    CGdiObject* SelectObject(CGdiObject* pObject); // returns the previous object of the same kind
    int SetROP2(int nDrawMode);                    // R2_COPYPEN or R2_XORPEN; returns the previous mode
    COLORREF SetTextColor(COLORREF crColor);
    COLORREF SetBkColor(COLORREF crColor);

    // Fills the inside with the brush and outlines it one pixel wide with the pen; right and bottom
    // are excluded.
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    CPoint MoveTo(int x, int y);
    // Draws a horizontal or vertical line one pixel wide from the current position to (x, y),
    // leaving out the end point, which becomes current. FALSE, with nothing drawn, for any other line.
    BOOL LineTo(int x, int y);
    // The whole circle inscribed in a square box, when the start and end points are equal; each
    // pixel is drawn once, so an XOR pen drawn twice restores every pixel. A pen nWidth wide makes it
    // a ring of that width. FALSE, with nothing drawn, for any other curve (DcXor.cpp).
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL SetPixelV(int x, int y, COLORREF crColor);

    // Copies 32-bit BI_RGB pixels one to one (source and destination extents equal) from a
    // bottom-up bitmap (positive biHeight: the first row in memory is the bottom). Returns the rows
    // copied, or 0 for any other copy, with nothing drawn.
    int StretchDIBits(int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                      int nSrcWidth, int nSrcHeight, const void* lpBits, const BITMAPINFO* lpBitsInfo,
                      UINT iUsage, DWORD dwRop);

    // Draws the text with its cell's top-left corner at (x, y), the cell filled with the
    // background colour (DcText.cpp).
    BOOL TextOut(int x, int y, std::string_view text);

    // The surface pixel as 0x00RRGGBB, or 0xFFFFFFFF outside the surface.
    std::uint32_t GetPixel32(int x, int y) const;
    // Whether the clip lets (x, y) be drawn.
    bool IsVisible(int x, int y) const;

protected:
    // The surface as a QImage with a painter on it, and the clip as a region: private to the layer.
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;

    DrawSurface m_surface;
    CGdiObject* m_pPen = nullptr;
    CGdiObject* m_pBrush = nullptr;
    CFont* m_pFont = nullptr;
    int m_nRop = R2_COPYPEN;
    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crBk = RGB(255, 255, 255);
    CPoint m_ptCurrent;
    int m_nLogPixels = 96;
};

// The context of one paint of a window: it draws on the window's backing surface with the base
// clip set to the update area, and the window's surface is shown when it is destroyed.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

private:
    CWnd* m_pWnd;
};
