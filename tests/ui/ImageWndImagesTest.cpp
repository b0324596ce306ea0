// The child window's derived images: recolouring, fitting, box-filter resampling and the refresh rule.
#include "app/FractalApp.h"
#include "ui/ImageWnd.h"

#include "support/Counts.h"
#include "support/RunState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

// Takes the window through its image steps without an event loop. Counts in app become colours in
// wnd.m_pColors through a colour table, and those become pixels in wnd.m_pDisplay at a size fitted
// to the client area. Recolor and ResampleDisplay do one step each, RecolorAndResample does both,
// and RefreshImages does what is due. OnSize signals a new size and app.m_nImageSerial new counts
// or colours, so a test sets its sizes and counts first, then signals, then refreshes.
class ImageWndImages : public ::testing::Test {
protected:
    // Gives the window a colour image of its own, as a recolour would leave it.
    void SetColors(int w, int h, const std::vector<ColorValue>& values) {
        std::free(wnd.m_pColors);
        // At least one element is requested, because malloc(0) may return null and a null
        // m_pColors is the state of a window that was never coloured.
        wnd.m_pColors =
            static_cast<ColorValue*>(std::malloc(std::max<size_t>(values.size(), 1) * sizeof(ColorValue)));
        if (!values.empty())
            std::memcpy(wnd.m_pColors, values.data(), values.size() * sizeof(ColorValue));
        wnd.m_nSrcWidth = w;
        wnd.m_nSrcHeight = h;
    }

    // Row 0 is the lowest row on the screen, as painting takes the display rows bottom-up. In a
    // display 300 wide, row 10 and column 10 give index 3010.
    std::uint32_t Pixel(int row, int col) const {
        return wnd.m_pDisplay[static_cast<size_t>(row) * static_cast<size_t>(wnd.m_nDispWidth) + col];
    }

    std::vector<std::uint32_t> Display() const {
        return {wnd.m_pDisplay, wnd.m_pDisplay + static_cast<size_t>(wnd.m_nDispWidth) * wnd.m_nDispHeight};
    }

    // Declared before wnd so that it is built first and destroyed last: wnd is handed no
    // application, yet follows the counts, palette and serial set here.
    CFractalApp app;
    CImageWnd wnd;
};

TEST_F(ImageWndImages, ConstructedEmpty) {
    EXPECT_EQ(wnd.m_nSrcWidth, 0);
    EXPECT_EQ(wnd.m_nSrcHeight, 0);
    EXPECT_EQ(wnd.m_pColors, nullptr);
    EXPECT_EQ(wnd.m_nDispWidth, 0);
    EXPECT_EQ(wnd.m_nDispHeight, 0);
    EXPECT_EQ(wnd.m_pDisplay, nullptr);
    EXPECT_EQ(wnd.m_bDragging, 0);
    EXPECT_EQ(wnd.m_nSeenLayout, 0);
    EXPECT_EQ(wnd.m_nSeenImage, 0);
    EXPECT_EQ(wnd.m_nMarginX, 20);
    EXPECT_EQ(wnd.m_nMarginY, 20);
}

TEST_F(ImageWndImages, RecolorMapsEveryCountThroughTheTable) {
    // 37 shares no factor with 1000, so the 35 counts differ and reach both ends of the table: k 0
    // gives 0, k 27 gives 999 and k 28 wraps to 36.
    SetCountImage(app, 7, 5, [](int k) { return (k * 37) % 1000; });
    app.m_nPalette = PAL_RED;
    for (int invert = 0; invert <= 1; ++invert) {
        app.m_bInvertBrightness = invert;
        wnd.Recolor();
        ColorTable table{};
        FillColorTable(table, PAL_RED, invert, 0);
        ASSERT_EQ(wnd.m_nSrcWidth, 7);
        ASSERT_EQ(wnd.m_nSrcHeight, 5);
        ASSERT_NE(wnd.m_pColors, nullptr);
        EXPECT_EQ(wnd.m_colorTable, table);
        for (int k = 0; k < 35; ++k)
            ASSERT_EQ(wnd.m_pColors[k], table[static_cast<size_t>((k * 37) % 1000)])
                << "invert " << invert << " k " << k;
    }
    // A new count image size gives a colour image of that size.
    SetCountImage(app, 3, 4, [](int k) { return k; });
    wnd.Recolor();
    EXPECT_EQ(wnd.m_nSrcWidth, 3);
    EXPECT_EQ(wnd.m_nSrcHeight, 4);
    EXPECT_EQ(wnd.m_pColors[11], wnd.m_colorTable[11]);
}

TEST_F(ImageWndImages, RecolorOfAnEmptyCountImageLeavesAnEmptyColourImage) {
    wnd.Recolor();
    EXPECT_EQ(wnd.m_nSrcWidth, 0);
    EXPECT_EQ(wnd.m_nSrcHeight, 0);
    EXPECT_NE(wnd.m_pColors, nullptr);
}

// The picture gets the client less a margin of 20 on each side. If it is wider in shape than that
// space it takes the full width, otherwise the full height: 1000 x 500 in 800 x 600 gives 800 x
// 400. With no height the ratio 460 / 0 is infinite, so the height of 0 decides. With a height of
// -10 the ratio is -46, so the width decides and gives 460 x 460, taller than the client.
TEST_F(ImageWndImages, FittedSizes) {
    struct Case {
        const char* name;
        int srcW, srcH; // 0 x 0 without colours: the placeholder
        int clientW, clientH;
        int dispW, dispH;
    };
    const Case cases[] = {
        {"placeholder as a square", 0, 0, 440, 340, 300, 300},
        {"width-limited", 1000, 500, 840, 640, 800, 400},
        {"height-limited", 500, 1000, 840, 640, 300, 600},
        {"same shape is height-limited", 300, 300, 340, 340, 300, 300},
        {"smaller than the margins", 0, 0, 30, 30, -10, -10},
        {"smaller than the margins with an image", 1000, 1000, 30, 30, -10, -10},
        {"no height: infinite ratio", 0, 0, 500, 40, 0, 0},
        {"no width: zero ratio", 0, 0, 40, 500, 0, 0},
        {"negative height: width-limited", 1000, 1000, 500, 30, 460, 460},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves the cases in turn, and a row with srcW 0 leaves its colours alone, so
        // the row expecting the placeholder's black corner must run before the first image.
        if (c.srcW > 0)
            SetColors(c.srcW, c.srcH,
                      std::vector<ColorValue>(static_cast<size_t>(c.srcW) * c.srcH, 0x123456));
        wnd.MoveWindow(0, 0, c.clientW, c.clientH);
        wnd.ResampleDisplay();
        EXPECT_EQ(wnd.m_nDispWidth, c.dispW);
        EXPECT_EQ(wnd.m_nDispHeight, c.dispH);
        // Each side is tested, not the product: -10 times -10 is positive, yet there is no display
        // image.
        if (c.dispW > 0 && c.dispH > 0) {
            ASSERT_NE(wnd.m_pDisplay, nullptr);
            EXPECT_EQ(Pixel(c.dispH - 1, c.dispW - 1), c.srcW > 0 ? 0x123456u : 0x000000u);
        } else {
            EXPECT_EQ(wnd.m_pDisplay, nullptr);
        }
    }
}

// The squares are 10 pixels wide, coloured by whether row / 10 + column / 10 is odd: (15, 5) gives
// 1 + 0 and is grey, (299, 299) gives 29 + 29 and is black.
TEST_F(ImageWndImages, CheckerboardBeforeTheFirstRun) {
    wnd.MoveWindow(0, 0, 440, 340);
    wnd.OnSize(0, 440, 340);
    wnd.RefreshImages();
    ASSERT_EQ(wnd.m_nDispWidth, 300);
    ASSERT_EQ(wnd.m_nDispHeight, 300);
    EXPECT_EQ(Pixel(0, 0), 0x000000u);
    EXPECT_EQ(Pixel(0, 10), 0x404040u);
    EXPECT_EQ(Pixel(10, 10), 0x000000u);
    EXPECT_EQ(Pixel(15, 5), 0x404040u);
    EXPECT_EQ(Pixel(9, 9), 0x000000u);
    EXPECT_EQ(Pixel(299, 299), 0x000000u);
}

// The fitted side is cut, not rounded: 800 * 613 / 997 is 491.9 and gives 491, and 600 * 50 / 70
// is 428.6 and gives 428.
TEST_F(ImageWndImages, ResampleIsTheBoxFilterAtTheFittedSize) {
    struct Case {
        int srcW, srcH, clientW, clientH, dispW, dispH;
    };
    // Reduced, enlarged, and the same size (a copy without top bytes).
    const Case cases[] = {
        {997, 613, 840, 640, 800, 491}, {50, 70, 840, 640, 428, 600}, {300, 300, 340, 340, 300, 300}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.srcW << "x" << c.srcH << " in " << c.clientW << "x" << c.clientH);
        const std::vector<ColorValue> src = RandomColors(c.srcW, c.srcH, seed++);
        SetColors(c.srcW, c.srcH, src);
        wnd.MoveWindow(0, 0, c.clientW, c.clientH);
        wnd.ResampleDisplay();
        ASSERT_EQ(wnd.m_nDispWidth, c.dispW);
        ASSERT_EQ(wnd.m_nDispHeight, c.dispH);
        EXPECT_EQ(Display(), IndependentBoxFilter(src, c.srcW, c.srcH, c.dispW, c.dispH));
    }
}

TEST_F(ImageWndImages, OnePassRecolourAndResampleEqualsTheTwoInTurn) {
    struct Case {
        int srcW, srcH, clientW, clientH;
    };
    // Reduced, enlarged (rows repeat), thin either way, the same size, and a client too small for
    // any display pixel, where the colour image must still be complete.
    const Case cases[] = {{1000, 1000, 340, 340}, {50, 70, 840, 640},   {7, 1000, 840, 640},
                          {1999, 3, 840, 640},    {300, 300, 340, 340}, {400, 300, 30, 30}};
    std::mt19937 gen(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.srcW << "x" << c.srcH << " in " << c.clientW << "x" << c.clientH);
        SetCountImage(app, c.srcW, c.srcH, [&](int) { return static_cast<std::int32_t>(gen() % 1000); });
        CImageWnd twoPasses;
        twoPasses.MoveWindow(0, 0, c.clientW, c.clientH);
        twoPasses.Recolor();
        twoPasses.ResampleDisplay();
        wnd.MoveWindow(0, 0, c.clientW, c.clientH);
        wnd.RecolorAndResample();

        ASSERT_EQ(wnd.m_nSrcWidth, c.srcW);
        ASSERT_EQ(wnd.m_nSrcHeight, c.srcH);
        const size_t nColors = static_cast<size_t>(c.srcW) * c.srcH;
        // The sizes were asserted first, so the comparison stays inside both buffers. It includes
        // the top bytes, which the display drops.
        EXPECT_EQ(std::memcmp(wnd.m_pColors, twoPasses.m_pColors, nColors * sizeof(ColorValue)), 0);
        ASSERT_EQ(wnd.m_nDispWidth, twoPasses.m_nDispWidth);
        ASSERT_EQ(wnd.m_nDispHeight, twoPasses.m_nDispHeight);
        ASSERT_EQ(wnd.m_pDisplay == nullptr, twoPasses.m_pDisplay == nullptr);
        if (wnd.m_pDisplay != nullptr) {
            const size_t nPixels = static_cast<size_t>(wnd.m_nDispWidth) * wnd.m_nDispHeight;
            EXPECT_EQ(std::memcmp(wnd.m_pDisplay, twoPasses.m_pDisplay, nPixels * sizeof(std::uint32_t)), 0);
        }
    }
}

// Only the serial moves, without OnSize or counts. The refresh recolours zero pixels and leaves a
// black square, where a window never recoloured shows the checkerboard.
TEST_F(ImageWndImages, ColourChangeBeforeAnyRunShowsABlackSquare) {
    wnd.MoveWindow(0, 0, 440, 340);
    ++app.m_nImageSerial;
    wnd.RefreshImages();
    EXPECT_EQ(wnd.m_nSeenImage, 1);
    EXPECT_NE(wnd.m_pColors, nullptr);
    EXPECT_EQ(wnd.m_nSrcWidth, 0);
    ASSERT_EQ(wnd.m_nDispWidth, 300);
    ASSERT_EQ(wnd.m_nDispHeight, 300);
    EXPECT_EQ(Display(), std::vector<std::uint32_t>(300 * 300, 0u));
}

TEST_F(ImageWndImages, SeveralResizesBeforeOnePaintResampleOnce) {
    wnd.MoveWindow(0, 0, 440, 340);
    for (int k = 0; k < 3; ++k)
        wnd.OnSize(0, 440, 340);
    // Each resize steps this number down by one instead of resampling, and one refresh settles all
    // three.
    EXPECT_EQ(wnd.m_nSeenLayout, -3);
    wnd.RefreshImages();
    EXPECT_EQ(wnd.m_nSeenLayout, 0);
    ASSERT_EQ(wnd.m_nDispWidth, 300);
    // A paint with nothing new leaves the display image as it is.
    wnd.m_pDisplay[0] = 0xABCDEF;
    // A resample would put the checkerboard's black back into this pixel, so the marker survives
    // only if nothing was redrawn.
    wnd.RefreshImages();
    EXPECT_EQ(wnd.m_pDisplay[0], 0xABCDEFu);
}

TEST_F(ImageWndImages, ImageSerialRecoloursWhileResizeOnlyResamples) {
    SetCountImage(app, 200, 100, [](int k) { return k % 1000; });
    app.m_nPalette = PAL_MONO;
    wnd.MoveWindow(0, 0, 440, 340);
    ++app.m_nImageSerial;
    wnd.RefreshImages();
    ASSERT_EQ(wnd.m_nSrcWidth, 200);
    ASSERT_EQ(wnd.m_nDispWidth, 400);
    ASSERT_EQ(wnd.m_nDispHeight, 200);
    // 200 x 100 doubles to 400 x 200, so display column 100 falls in source column 50, whose count
    // is 50. The mask removes the top byte, which the display does not keep.
    EXPECT_EQ(Pixel(0, 100), wnd.m_colorTable[50] & 0xFFFFFF);
    const ColorValue before = wnd.m_pColors[50];

    // Changed counts alone are not looked at until the serial moves.
    SetCountImage(app, 200, 100, [](int) { return 1; });
    wnd.m_pDisplay[0] = 0xABCDEF;
    wnd.RefreshImages();
    EXPECT_EQ(wnd.m_pDisplay[0], 0xABCDEFu);

    // A resize resamples the existing colour image without recolouring it.
    wnd.MoveWindow(0, 0, 240, 240);
    wnd.OnSize(0, 240, 240);
    wnd.RefreshImages();
    EXPECT_EQ(wnd.m_nDispWidth, 200);
    EXPECT_EQ(wnd.m_nDispHeight, 100);
    // The counts are all 1 by now, so a recolour would have stored entry 1 here. The old value
    // shows that the resize used the stored colours.
    EXPECT_EQ(wnd.m_pColors[50], before);
    EXPECT_EQ(Pixel(0, 50), before & 0xFFFFFF);

    ++app.m_nImageSerial;
    wnd.RefreshImages();
    EXPECT_EQ(wnd.m_pColors[50], wnd.m_colorTable[1]);
    EXPECT_EQ(wnd.m_nSeenLayout, 0);
}

} // namespace
