// Pixel tests of the drawing context on small surfaces, every pixel checked.
#include "platform/Dc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBack = 0x123456;
constexpr std::uint32_t kPad = 0xDEADBEEF; // the pitch's spare pixels, which nothing may touch

// A surface with a pitch wider than its rows, so row addressing is tested too.
struct TestSurface {
    int width;
    int height;
    int pitch;
    std::vector<std::uint32_t> pixels;

    TestSurface(int w, int h, std::uint32_t fill = kBack) : width(w), height(h), pitch(w + 3) {
        pixels.assign(static_cast<std::size_t>(pitch) * h, kPad);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                At(x, y) = fill;
    }
    // A pattern that differs from pixel to pixel, for tests that must restore it.
    void FillPattern() {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                At(x, y) = (static_cast<std::uint32_t>(x * 7919 + y * 104729) * 2654435761u) & 0xFFFFFFu;
    }
    std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * pitch + x]; }
    // The colour of a pixel; the top byte is no part of it.
    std::uint32_t Rgb(int x, int y) { return At(x, y) & 0xFFFFFFu; }
    DrawSurface Surface() { return DrawSurface{pixels.data(), width, height, pitch}; }
    bool PaddingIntact() const {
        for (int y = 0; y < height; ++y)
            for (int x = width; x < pitch; ++x)
                if (pixels[static_cast<std::size_t>(y) * pitch + x] != kPad)
                    return false;
        return true;
    }
    std::set<std::pair<int, int>> PixelsNot(std::uint32_t value) {
        std::set<std::pair<int, int>> set;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Rgb(x, y) != value)
                    set.insert({x, y});
        return set;
    }
};

// Compares every pixel with what expected(x, y) gives and names the first few that differ.
template <class Fn> void ExpectPixels(TestSurface& s, Fn expected) {
    int failures = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.Rgb(x, y) != expected(x, y) && failures++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << s.Rgb(x, y)
                              << ", expected " << expected(x, y);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(s.PaddingIntact());
}

bool OnBorder(int x, int y, int l, int t, int r, int b) {
    return x >= l && x < r && y >= t && y < b && (x == l || x == r - 1 || y == t || y == b - 1);
}

TEST(DcTest, StockObjectsAndSelection) {
    TestSurface s(4, 4);
    CDC dc(s.Surface());
    EXPECT_EQ(GetStockObject(WHITE_PEN), GetStockObject(WHITE_PEN));
    EXPECT_EQ(GetStockObject(3), nullptr);
    // The context starts with the black pen and the white brush.
    EXPECT_EQ(dc.SelectStockObject(WHITE_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.SelectStockObject(BLACK_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(dc.SelectObject(GetStockObject(BLACK_PEN)), GetStockObject(WHITE_PEN));
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(70, "Arial"));
    EXPECT_EQ(font.m_nPixelHeight, 9);
    CGdiObject* pOldFont = dc.SelectObject(&font);
    ASSERT_NE(pOldFont, nullptr);
    EXPECT_EQ(dc.SelectObject(pOldFont), &font);
    EXPECT_EQ(dc.SetROP2(R2_XORPEN), R2_COPYPEN);
    EXPECT_EQ(dc.SetROP2(R2_COPYPEN), R2_XORPEN);
    EXPECT_TRUE(font.DeleteObject());
}

TEST(DcTest, RectangleOutlinesWithPenAndFillsWithBrush) {
    TestSurface s(10, 10);
    CDC dc(s.Surface());
    // Defaults first: black outline, white inside; then the stock black brush with the white pen.
    ASSERT_TRUE(dc.Rectangle(0, 0, 4, 4));
    dc.SelectStockObject(BLACK_BRUSH);
    dc.SelectStockObject(WHITE_PEN);
    ASSERT_TRUE(dc.Rectangle(8, 7, 3, 2)); // not normalised: the same as (3, 2)-(8, 7)
    ExpectPixels(s, [](int x, int y) {
        // The second rectangle lies over the first one's corner.
        if (OnBorder(x, y, 3, 2, 8, 7))
            return kWhite;
        if (x >= 3 && x < 8 && y >= 2 && y < 7)
            return kBlack;
        if (OnBorder(x, y, 0, 0, 4, 4))
            return kBlack;
        if (x < 4 && y < 4)
            return kWhite;
        return kBack;
    });
}

TEST(DcTest, ThinRectanglesAreTheirOutline) {
    TestSurface s(10, 10);
    CDC dc(s.Surface());
    dc.SelectStockObject(WHITE_PEN);
    dc.Rectangle(1, 1, 2, 5); // one column of outline
    dc.Rectangle(3, 1, 8, 2); // one row of outline
    dc.Rectangle(5, 5, 5, 9); // empty: nothing
    dc.SelectStockObject(BLACK_BRUSH);
    dc.Rectangle(3, 6, 8, 8); // two rows: outline only, no inside
    ExpectPixels(s, [](int x, int y) {
        if (x == 1 && y >= 1 && y < 5)
            return kWhite;
        if (y == 1 && x >= 3 && x < 8)
            return kWhite;
        if (y >= 6 && y < 8 && x >= 3 && x < 8)
            return kWhite;
        return kBack;
    });
}

TEST(DcTest, ClipExcludesRectanglesAndResets) {
    TestSurface s(10, 10);
    CDC dc(s.Surface());
    dc.SelectStockObject(BLACK_BRUSH);
    dc.SelectStockObject(BLACK_PEN);
    dc.ExcludeClipRect(2, 2, 5, 6);
    dc.ExcludeClipRect(7, 4, 4, 5); // not normalised, overlapping the first
    EXPECT_FALSE(dc.IsVisible(2, 2));
    EXPECT_TRUE(dc.IsVisible(5, 2));
    EXPECT_FALSE(dc.IsVisible(-1, 0));
    dc.Rectangle(0, 0, 10, 10);
    auto excluded = [](int x, int y) {
        return (x >= 2 && x < 5 && y >= 2 && y < 6) || (x >= 4 && x < 7 && y == 4);
    };
    ExpectPixels(s, [&](int x, int y) { return excluded(x, y) ? kBack : kBlack; });

    // A null clip region brings back the whole base area.
    dc.SelectClipRgn(nullptr);
    dc.SelectStockObject(WHITE_BRUSH);
    dc.SelectStockObject(WHITE_PEN);
    dc.Rectangle(0, 0, 10, 10);
    ExpectPixels(s, [](int, int) { return kWhite; });

    // A base clip limits every later drawing, also after a reset.
    dc.SetBaseClip(CRect(3, 3, 7, 8));
    dc.ExcludeClipRect(0, 0, 10, 4);
    dc.SelectClipRgn(nullptr);
    dc.SelectStockObject(BLACK_BRUSH);
    dc.SelectStockObject(BLACK_PEN);
    dc.Rectangle(-5, -5, 20, 20);
    dc.MoveTo(0, 9);
    dc.LineTo(10, 9);
    EXPECT_FALSE(dc.SetPixelV(0, 0, RGB(1, 2, 3)));
    ExpectPixels(s, [](int x, int y) { return x >= 3 && x < 7 && y >= 3 && y < 8 ? kBlack : kWhite; });
}

TEST(DcTest, LinesLeaveOutTheirEndPoint) {
    TestSurface s(10, 10, kBlack);
    CDC dc(s.Surface());
    dc.SelectStockObject(WHITE_PEN);
    EXPECT_EQ(dc.MoveTo(1, 1), CPoint(0, 0));
    dc.LineTo(8, 1);               // row 1, columns 1 to 7
    dc.LineTo(8, 8);               // column 8, rows 1 to 7
    dc.LineTo(3, 8);               // row 8, columns 8 down to 4
    dc.LineTo(3, 3);               // column 3, rows 8 up to 4
    EXPECT_FALSE(dc.LineTo(6, 6)); // not along an axis: refused, but the position moves
    EXPECT_EQ(dc.MoveTo(0, 9), CPoint(6, 6));
    dc.LineTo(0, 9); // no length: nothing
    EXPECT_EQ(dc.MoveTo(0, 0), CPoint(0, 9));
    ExpectPixels(s, [](int x, int y) {
        const bool on = (y == 1 && x >= 1 && x <= 7) || (x == 8 && y >= 1 && y <= 8) ||
                        (y == 8 && x >= 4 && x <= 8) || (x == 3 && y >= 4 && y <= 8);
        return on ? kWhite : kBlack;
    });
}

// The rubber band's path: move to the first corner, then round the other three and back.
void DrawPath(CDC& dc, const CRect& rc) {
    dc.MoveTo(rc.left, rc.top);
    dc.LineTo(rc.right, rc.top);
    dc.LineTo(rc.right, rc.bottom);
    dc.LineTo(rc.left, rc.bottom);
    dc.LineTo(rc.left, rc.top);
}

TEST(DcTest, ClosedPathDrawsEachOutlinePixelOnce) {
    for (const CRect& rc : {CRect(2, 2, 7, 6), CRect(7, 6, 2, 2), CRect(7, 2, 2, 6), CRect(0, 0, 9, 9)}) {
        SCOPED_TRACE(testing::Message() << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom);
        TestSurface s(10, 10, kBlack);
        CDC dc(s.Surface());
        dc.SelectStockObject(WHITE_PEN);
        dc.SetROP2(R2_XORPEN);
        DrawPath(dc, rc);
        const int l = std::min(rc.left, rc.right), r = std::max(rc.left, rc.right);
        const int t = std::min(rc.top, rc.bottom), b = std::max(rc.top, rc.bottom);
        // The ring at columns l and r and rows t and b, corners included.
        ExpectPixels(s, [&](int x, int y) { return OnBorder(x, y, l, t, r + 1, b + 1) ? kWhite : kBlack; });
    }
}

TEST(DcTest, XorTwiceRestoresEveryPixel) {
    TestSurface s(64, 64);
    s.FillPattern();
    const std::vector<std::uint32_t> before = s.pixels;
    CDC dc(s.Surface());
    dc.SetROP2(R2_XORPEN);
    dc.SelectStockObject(WHITE_PEN);
    CBrush brush;
    brush.m_color = RGB(0x10, 0x20, 0x30);
    dc.SelectObject(&brush);
    dc.ExcludeClipRect(10, 10, 14, 50);
    auto drawAll = [&] {
        for (const CRect& rc : {CRect(5, 5, 40, 30), CRect(40, 30, 5, 5), CRect(60, 3, 2, 61),
                                CRect(-10, -4, 70, 80), CRect(20, 20, 20, 40), CRect(33, 8, 34, 9)})
            DrawPath(dc, rc);
        dc.MoveTo(-100, 17);
        dc.LineTo(200, 17);
        dc.MoveTo(63, -1000);
        dc.LineTo(63, 900);
        dc.Rectangle(50, 50, 3, 12);
        for (int r = 1; r <= 30; ++r)
            dc.Arc(32 - r, 32 - r, 32 + r, 32 + r, 0, 0, 0, 0);
        dc.Arc(50, 50, 90, 90, 0, 0, 0, 0); // partly off the surface
    };
    drawAll();
    EXPECT_NE(s.pixels, before);
    drawAll();
    EXPECT_EQ(s.pixels, before);
}

TEST(DcTest, XorPenUsesTheSurfaceByteOrder) {
    TestSurface s(3, 1, 0x0F0F0F);
    CDC dc(s.Surface());
    CPen pen;
    pen.m_color = RGB(0xFF, 0x00, 0x80);
    dc.SelectObject(&pen);
    dc.SetROP2(R2_XORPEN);
    dc.MoveTo(0, 0);
    dc.LineTo(2, 0);
    ASSERT_TRUE(dc.SetPixelV(2, 0, RGB(0x12, 0x34, 0x56)));
    ExpectPixels(s, [](int x, int) { return x < 2 ? 0x0F0F0Fu ^ 0xFF0080u : 0x123456u; });
    EXPECT_EQ(dc.GetPixel32(2, 0), 0x123456u);
    EXPECT_EQ(dc.GetPixel32(3, 0), 0xFFFFFFFFu);
}

TEST(DcTest, CirclesAreSymmetricWithEachPixelOnce) {
    constexpr int kSize = 64, kC = 32;
    for (int r = 1; r <= 30; ++r) {
        SCOPED_TRACE(r);
        TestSurface xorSurface(kSize, kSize, kBlack), copySurface(kSize, kSize, kBlack);
        CDC xorDc(xorSurface.Surface()), copyDc(copySurface.Surface());
        xorDc.SelectStockObject(WHITE_PEN);
        xorDc.SetROP2(R2_XORPEN);
        copyDc.SelectStockObject(WHITE_PEN);
        xorDc.Arc(kC - r, kC - r, kC + r, kC + r, 0, 0, 0, 0);
        copyDc.Arc(kC - r, kC - r, kC + r, kC + r, 5, 5, 5, 5);
        const auto circle = xorSurface.PixelsNot(kBlack);
        // Under XOR a pixel drawn twice would vanish; the copy pen shows the full set.
        EXPECT_EQ(circle, copySurface.PixelsNot(kBlack));
        EXPECT_TRUE(circle.count({kC + r, kC}) && circle.count({kC - r, kC}) && circle.count({kC, kC + r}) &&
                    circle.count({kC, kC - r}));
        for (const auto& [x, y] : circle) {
            const int dx = x - kC, dy = y - kC;
            for (const auto& [mx, my] : {std::pair{-dx, dy}, std::pair{dx, -dy}, std::pair{dy, dx}})
                EXPECT_TRUE(circle.count({kC + mx, kC + my})) << x << "," << y;
            EXPECT_LT(std::abs(std::hypot(dx, dy) - r), 1.0) << x << "," << y;
        }
    }
}

TEST(DcTest, ArcDrawsNothingButWholeCircles) {
    const struct {
        const char* name;
        int x1, y1, x2, y2, x3, y3, x4, y4;
    } cases[] = {{"an ellipse", 2, 2, 18, 10, 0, 0, 0, 0}, {"a partial arc", 2, 2, 18, 18, 20, 10, 10, 0}};
    for (const auto& c : cases) {
        TestSurface s(21, 21, kBlack);
        CDC dc(s.Surface());
        dc.SelectStockObject(WHITE_PEN);
        EXPECT_FALSE(dc.Arc(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4)) << c.name;
        ExpectPixels(s, [](int, int) { return kBlack; });
    }
}

// A wide pen turns a whole circle into a ring of its width: every pixel whose centre lies within
// half the width of the circle, each drawn once, so XOR twice restores the surface.
TEST(DcTest, WidePenCirclesAreRingsOfItsWidth) {
    constexpr int kSize = 64, kC = 32;
    for (const int w : {2, 3, 4}) {
        for (int r = 1; r <= 26; r += 5) {
            SCOPED_TRACE(testing::Message() << "width " << w << ", radius " << r);
            TestSurface surface(kSize, kSize, kBlack);
            surface.FillPattern();
            const std::vector<std::uint32_t> before = surface.pixels;
            CDC dc(surface.Surface());
            CPen pen;
            ASSERT_TRUE(pen.CreatePen(PS_SOLID, w, RGB(255, 255, 255)));
            dc.SelectObject(&pen);
            dc.SetROP2(R2_XORPEN);
            dc.Arc(kC - r, kC - r, kC + r, kC + r, 0, 0, 0, 0);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const double d = std::hypot(x - kC, y - kC);
                    const bool bOnRing = d >= r - w / 2.0 && d < r + w / 2.0;
                    ASSERT_EQ(surface.At(x, y) != before[static_cast<std::size_t>(y) * surface.pitch + x],
                              bOnRing)
                        << x << "," << y;
                }
            dc.Arc(kC - r, kC - r, kC + r, kC + r, 0, 0, 0, 0);
            EXPECT_EQ(surface.pixels, before);
        }
    }
}

// The point size is turned into pixels at the context's dots per inch, rounded to the nearest.
TEST(DcTest, PointFontTakesTheContextsDotsPerInch) {
    const struct {
        int dpi;
        int pixels;
    } cases[] = {{96, 9}, {120, 12}, {144, 14}, {192, 19}, {288, 28}};
    for (const auto& c : cases) {
        TestSurface surface(4, 4);
        CDC dc(surface.Surface());
        dc.SetLogPixels(c.dpi);
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), c.dpi);
        CFont font;
        ASSERT_TRUE(font.CreatePointFont(70, "Arial", &dc));
        EXPECT_EQ(font.m_nPixelHeight, c.pixels) << c.dpi;
    }
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(70, "Arial"));
    EXPECT_EQ(font.m_nPixelHeight, 9); // without a context, a 96-dpi screen
}

BITMAPINFO Dib32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

TEST(DcTest, StretchDIBitsCopiesBottomUpRowsUnderTheClip) {
    // Three columns, two rows; buffer row 0 is the bottom screen line. The top byte is junk.
    const std::uint32_t bits[] = {0xAA000001, 0xAA000002, 0xAA000003, 0xBB000011, 0xBB000012, 0xBB000013};
    const BITMAPINFO info = Dib32(3, 2);
    TestSurface s(10, 10);
    CDC dc(s.Surface());
    EXPECT_EQ(dc.StretchDIBits(1, 1, 3, 2, 0, 0, 3, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    // Clipped by the surface's right and bottom edges and by an excluded pixel.
    dc.ExcludeClipRect(8, 9, 9, 10);
    EXPECT_EQ(dc.StretchDIBits(8, 8, 3, 2, 0, 0, 3, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    // Off the top-left corner.
    EXPECT_EQ(dc.StretchDIBits(-2, -1, 3, 2, 0, 0, 3, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    ExpectPixels(s, [](int x, int y) -> std::uint32_t {
        if (x >= 1 && x < 4 && y >= 1 && y < 3)
            return (y == 1 ? 0x10u : 0x00u) + static_cast<std::uint32_t>(x);
        if (x >= 8 && y >= 8 && !(x == 8 && y == 9))
            return (y == 8 ? 0x10u : 0x00u) + static_cast<std::uint32_t>(x - 7);
        if (x == 0 && y == 0)
            return 0x03;
        return kBack;
    });
}

// Only a one-to-one copy of a 32-bit bottom-up bitmap from within its bounds is made.
TEST(DcTest, StretchDIBitsRefusesWhatItCannotCopyOneToOne) {
    const std::uint32_t bits[] = {0x000001, 0x000002, 0x000003, 0x000004};
    BITMAPINFO rgb24 = Dib32(2, 2);
    rgb24.bmiHeader.biBitCount = 24;
    const BITMAPINFO bottomUp = Dib32(2, 2), topDown = Dib32(2, -2);
    const struct {
        const char* name;
        const BITMAPINFO* info;
        int destW, destH, srcX, srcY, srcW, srcH;
    } cases[] = {
        {"24-bit pixels", &rgb24, 2, 2, 0, 0, 2, 2}, {"top-down rows", &topDown, 2, 2, 0, 0, 2, 2},
        {"stretched", &bottomUp, 4, 4, 0, 0, 2, 2},  {"mirrored", &bottomUp, -2, 2, 0, 0, -2, 2},
        {"empty", &bottomUp, 0, 0, 0, 0, 0, 0},      {"beyond the bitmap", &bottomUp, 2, 2, 1, 0, 2, 2},
    };
    for (const auto& c : cases) {
        TestSurface s(10, 10);
        CDC dc(s.Surface());
        EXPECT_EQ(dc.StretchDIBits(4, 4, c.destW, c.destH, c.srcX, c.srcY, c.srcW, c.srcH, bits, c.info,
                                   DIB_RGB_COLORS, SRCCOPY),
                  0)
            << c.name;
        ExpectPixels(s, [](int, int) { return kBack; });
    }
}

TEST(DcTest, TextOutFillsItsCellAndKeepsToTheClip) {
    TestSurface s(80, 24);
    CDC dc(s.Surface());
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(70, "Arial"));
    CGdiObject* pOldFont = dc.SelectObject(&font);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkColor(RGB(0, 0, 0));
    dc.ExcludeClipRect(40, 0, 80, 24);
    ASSERT_TRUE(dc.TextOut(3, 4, "( -2.000 , -2.000 )---( 2.000 , 2.000 )"));
    dc.SelectObject(pOldFont);

    const auto changed = s.PixelsNot(kBack);
    ASSERT_FALSE(changed.empty());
    int whites = 0, minX = 80, minY = 24, maxY = 0;
    for (const auto& [x, y] : changed) {
        const std::uint32_t pixel = s.Rgb(x, y);
        EXPECT_TRUE(pixel == kBlack || pixel == kWhite) << x << "," << y;
        whites += pixel == kWhite;
        EXPECT_LT(x, 40) << "drawn inside the excluded area";
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    EXPECT_GT(whites, 10);
    // The cell starts at the given corner and is one line of the 9-pixel font high.
    EXPECT_EQ(minX, 3);
    EXPECT_EQ(minY, 4);
    EXPECT_GE(maxY - minY + 1, 9);
    EXPECT_LE(maxY - minY + 1, 14);
    EXPECT_EQ(s.Rgb(3, 4), kBlack);
    EXPECT_TRUE(s.PaddingIntact());
}

} // namespace
