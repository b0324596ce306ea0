// The picture window on a scaled screen (run with QT_SCALE_FACTOR set): it works in device pixels,
// so the picture, frame, label, guides and drag are those of the device-size client area, not the
// pixels of an unscaled window enlarged.
#include "support/UiFixture.h"

#include "platform/Dc.h"
#include "res/Resource.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cmath>
#include <string>
#include <tuple>

namespace {

class ScaledWindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        m_nDpi = static_cast<int>(GetDpiForWindow(&View()));
        if (m_nDpi == static_cast<int>(USER_DEFAULT_SCREEN_DPI))
            GTEST_SKIP() << "the screen is not scaled; these tests run with QT_SCALE_FACTOR";
        m_k = m_nDpi / 96.0;
    }

    // A length of a 96-dpi screen in device pixels, rounded as a DPI-aware program rounds it.
    int Px(int n) const { return static_cast<int>(std::lround(n * m_k)); }

    // A client area of logical size w x h, in device pixels.
    void SetLogicalClientSize(int w, int h) { SetViewClientSize(Px(w), Px(h)); }

    CRect Client() {
        CRect rc;
        View().GetClientRect(&rc);
        return rc;
    }

    // Where a square image of side d goes in a client area cw x ch with margins m: its top-left pixel.
    static CPoint SquareImageOrigin(int cw, int ch, int d, int m) {
        return CPoint((cw - d - 2 * m) / 2 + m, (ch - d - 2 * m) / 2 + m);
    }

    int m_nDpi = 96;
    double m_k = 1.0;
};

TEST_F(ScaledWindowTest, ClientSizeAndMarginsAreInDevicePixels) {
    SetLogicalClientSize(560, 420);
    EXPECT_EQ(Client().Width(), Px(560));
    EXPECT_EQ(View().m_nMarginX, Px(20));
    EXPECT_EQ(View().m_nMarginY, Px(20));
    // The checkerboard is fitted to the device-size client area less the scaled margins.
    EXPECT_EQ(View().m_nDispHeight, Px(420) - 2 * Px(20));
    EXPECT_EQ(View().m_nDispWidth, View().m_nDispHeight);
    // Its squares are 10 pixels of a 96-dpi screen, counted from the black bottom-left one.
    const int nSquare = Px(10);
    const std::uint32_t* pDisplay = View().m_pDisplay;
    const int w = View().m_nDispWidth;
    for (const auto& [row, col, expected] :
         {std::tuple{0, nSquare - 1, 0x000000u}, std::tuple{0, nSquare, 0x404040u},
          std::tuple{nSquare, 0, 0x404040u}, std::tuple{nSquare, nSquare, 0u}})
        EXPECT_EQ(pDisplay[static_cast<size_t>(row) * w + col], expected) << row << "," << col;
}

// What the screen gets is the surface itself, one device pixel for one, made opaque: the frame's
// widget rendered at the device ratio holds the picture window's surface below the menu bar.
TEST_F(ScaledWindowTest, SurfaceReachesTheScreenOneToOne) {
    SetLogicalClientSize(400, 300);
    m_pApp->m_bShowGuides = 1; // circles and rings: detail in every device pixel
    Repaint();
    QWidget* pFrame = nullptr;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (pWidget->isVisible() && pWidget->windowTitle() == QStringLiteral("Quadralume"))
            pFrame = pWidget;
    ASSERT_NE(pFrame, nullptr);
    QImage screen(Px(pFrame->width()), Px(pFrame->height()), QImage::Format_ARGB32);
    screen.setDevicePixelRatio(m_k);
    screen.fill(Qt::transparent);
    pFrame->render(&screen);

    int cw = 0, ch = 0;
    const std::vector<std::uint32_t> s = Surface(&cw, &ch);
    const int oy = screen.height() - ch; // the client area is the bottom of the frame
    int nDiffering = 0;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            if (screen.pixel(x, oy + y) != (0xFF000000u | s[static_cast<size_t>(y) * cw + x]) &&
                nDiffering++ < 5)
                ADD_FAILURE() << "device pixel " << x << "," << y;
    EXPECT_EQ(nDiffering, 0);
}

// A run at the low resolution shows, pixel for pixel, the independent fit and box filter of the
// colour image for the device-size client area: a reduction at one ratio, an enlargement at another.
TEST_F(ScaledWindowTest, RunShowsThePictureResampledForTheDevicePixels) {
    SetLogicalClientSize(300, 420);
    m_pFrame->SendCommand(ID_QUALITY_LOW);
    m_pFrame->SendCommand(ID_CALC_START);
    ASSERT_TRUE(AfxPumpEventsUntil([&] { return m_pApp->m_nTimerId == 0; }, 60000));
    AfxPumpEvents(50);
    ASSERT_EQ(m_pApp->m_run.Size().width, 300);

    const int cw = Client().Width();
    const int ch = Client().Height();
    const int m = Px(20);
    const int d = cw - 2 * m; // width-limited: the client area is taller than wide
    ASSERT_EQ(View().m_nDispWidth, d);
    ColorTable table;
    FillColorTable(table, 0, 0, 0);
    const std::vector<std::int32_t> counts =
        IndependentCountImage(-2, -2, 2, 2, 300, 300, m_pApp->m_nThreads);
    std::vector<std::uint32_t> colors(counts.size());
    for (size_t k = 0; k < counts.size(); ++k)
        colors[k] = table[static_cast<size_t>(counts[k])];
    const std::vector<std::uint32_t> display = IndependentBoxFilter(colors, 300, 300, d, d);
    const std::vector<std::uint32_t> s = Surface();
    const CPoint origin = SquareImageOrigin(cw, ch, d, m);
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d; ++x)
            ASSERT_EQ(s[static_cast<size_t>(origin.y + y) * cw + origin.x + x],
                      display[static_cast<size_t>(d - 1 - y) * d + x])
                << x << "," << y;
}

TEST_F(ScaledWindowTest, FrameIsARingOfScaledWidthJustOutsideTheImage) {
    SetLogicalClientSize(400, 300);
    const int cw = Client().Width();
    const int ch = Client().Height();
    const int d = View().m_nDispHeight;
    const int w = Px(1);
    const CPoint o = SquareImageOrigin(cw, ch, d, Px(20));
    const std::vector<std::uint32_t> s = Surface();
    const auto at = [&](int x, int y) { return s[static_cast<size_t>(y) * cw + x]; };
    for (int t = 1; t <= w + 1; ++t) {
        const std::uint32_t expected = t <= w ? 0xFFFFFFu : 0x000000u;
        for (int i = -t; i < d + t; ++i) {
            ASSERT_EQ(at(o.x + i, o.y - t), expected) << "top, ring " << t << " at " << i;
            ASSERT_EQ(at(o.x + i, o.y + d - 1 + t), expected) << "bottom, ring " << t << " at " << i;
            ASSERT_EQ(at(o.x - t, o.y + i), expected) << "left, ring " << t << " at " << i;
            ASSERT_EQ(at(o.x + d - 1 + t, o.y + i), expected) << "right, ring " << t << " at " << i;
        }
    }
}

// The label is rasterised at the size the screen's dots per inch give the 7-point font, not
// enlarged from the 96-dpi label.
TEST_F(ScaledWindowTest, LabelIsTextAtTheScaledFontSizeNotEnlargedPixels) {
    SetLogicalClientSize(400, 300);
    const int cw = Client().Width();
    const int d = View().m_nDispHeight;
    const CPoint o = SquareImageOrigin(cw, Client().Height(), d, Px(20));
    const int ox = o.x - Px(20);
    const int oy = o.y - Px(20);
    const int nStrip = o.y - Px(1); // every row above the frame: black but for the label
    const std::string label = "( -2.000 , -2.000 )---( 2.000 , 2.000 )";
    const auto drawLabel = [&](std::vector<std::uint32_t>& pixels, int w, int h, int dpi, int x, int y) {
        pixels.assign(static_cast<size_t>(w) * h, 0u);
        CDC dc(DrawSurface{pixels.data(), w, h, w});
        dc.SetLogPixels(dpi);
        CFont font;
        font.CreatePointFont(70, "Arial", &dc);
        dc.SelectObject(&font);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.SetBkColor(RGB(0, 0, 0));
        dc.TextOut(x, y, label);
        // Colours only, as Surface() gives them: the top byte is no part of a pixel.
        for (std::uint32_t& pixel : pixels)
            pixel &= 0xFFFFFFu;
    };
    const std::vector<std::uint32_t> s = Surface();
    const std::vector<std::uint32_t> strip(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(nStrip) * cw);

    std::vector<std::uint32_t> scaled;
    drawLabel(scaled, cw, nStrip, m_nDpi, ox, oy);
    EXPECT_EQ(strip, scaled);

    // The 96-dpi label, each pixel enlarged to the device pixels it would cover.
    const int w1 = cw, h1 = nStrip;
    std::vector<std::uint32_t> small;
    drawLabel(small, w1, h1, 96, 0, 0);
    std::vector<std::uint32_t> enlarged(strip.size(), 0u);
    for (int y = oy; y < nStrip; ++y)
        for (int x = ox; x < cw; ++x)
            enlarged[static_cast<size_t>(y) * cw + x] =
                small[static_cast<size_t>((y - oy) / m_k) * w1 + static_cast<size_t>((x - ox) / m_k)];
    EXPECT_NE(strip, enlarged);
}

// Each of the eleven guide circles crosses the centre row as a run of as many pixels as the
// scaled line is wide; showing and hiding them gives the plain picture back.
TEST_F(ScaledWindowTest, GuideCirclesAreRingsOfTheScaledLineWidth) {
    SetLogicalClientSize(400, 300);
    const std::vector<std::uint32_t> plain = Surface();
    m_pApp->m_bShowGuides = 1;
    Repaint();
    const std::vector<std::uint32_t> guided = Surface();
    m_pApp->m_bShowGuides = 0;
    Repaint();
    EXPECT_EQ(Surface(), plain);

    const int cw = Client().Width();
    const int d = View().m_nDispHeight;
    const CPoint o = SquareImageOrigin(cw, Client().Height(), d, Px(20));
    const int cy = o.y + d / 2;
    std::vector<int> runs;
    for (int x = o.x + d / 2; x < cw; ++x) {
        const size_t k = static_cast<size_t>(cy) * cw + x;
        if (guided[k] == plain[k])
            continue;
        if (runs.empty() || guided[k - 1] == plain[k - 1])
            runs.push_back(0);
        ++runs.back();
    }
    EXPECT_EQ(runs, std::vector<int>(11, Px(1)));
}

// The same drag on the screen opens the region dialog with the corners a 96-dpi window gives,
// within one device pixel's worth of the plane; the band leaves the picture as it was.
TEST_F(ScaledWindowTest, DragGivesTheRegionOfTheSameDragUnscaled) {
    SetLogicalClientSize(440, 340);
    const std::vector<std::uint32_t> before = Surface();
    struct Case {
        CPoint from, to; // logical points
    };
    const Case cases[] = {{{70, 20}, {370, 320}}, {{383, 301}, {91, 47}}, {{0, 0}, {439, 339}}};
    for (const Case& c : cases) {
        // The unscaled window: client 440 x 340, square image of 300 at (70, 20), base line 320.
        const double unit = 4.0 / 300;
        const double x1 = -2 + unit * (c.from.x - 70), x2 = -2 + unit * (c.to.x - 70);
        const double y1 = -2 + unit * (320 - c.from.y), y2 = -2 + unit * (320 - c.to.y);
        CRegionDlg* pDlg = nullptr;
        double seen[4] = {};
        OnNextDialog(
            [&](CDialog& dlg) {
                pDlg = dynamic_cast<CRegionDlg*>(&dlg);
                if (pDlg != nullptr) {
                    seen[0] = pDlg->m_xStart;
                    seen[1] = pDlg->m_yStart;
                    seen[2] = pDlg->m_xEnd;
                    seen[3] = pDlg->m_yEnd;
                }
            },
            IDCANCEL);
        const CPoint from(Px(c.from.x), Px(c.from.y)), to(Px(c.to.x), Px(c.to.y));
        Mouse(WM_LBUTTONDOWN, from);
        Mouse(WM_MOUSEMOVE, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        Mouse(WM_MOUSEMOVE, to);
        Mouse(WM_LBUTTONUP, to);
        ASSERT_NE(pDlg, nullptr);
        const double devicePixel = 4.0 / View().m_nDispWidth;
        EXPECT_NEAR(seen[0], std::min(x1, x2), devicePixel);
        EXPECT_NEAR(seen[1], std::min(y1, y2), devicePixel);
        EXPECT_NEAR(seen[2], std::max(x1, x2), devicePixel);
        EXPECT_NEAR(seen[3], std::max(y1, y2), devicePixel);
        EXPECT_EQ(Surface(), before);
    }
}

} // namespace
