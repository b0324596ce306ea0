// The main window as a user meets it: caption, menu, painting and a whole run from the menu.
#include "support/UiFixture.h"

#include "res/Resource.h"
#include "ui/PaintLayout.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Item = CFrameWnd::MenuItemState;

// Texts and ids of the menu, popups and the separator with id 0, and which items are greyed
// before the first run.
struct Expected {
    int depth;
    // An empty text marks a separator; the menu test derives the expected separator flag from it.
    const char* text;
    UINT id;
    bool enabled = true;
};
// Rows stand in the order Flatten visits the menu: an entry, its children, then its next sibling.
// The three quality items at depth 2 therefore follow their popup at depth 1, and a row out of
// place fails the comparison by position.
const Expected kMenu[] = {
    {0, "ﾌｧｲﾙ(&F)", 0},
    {1, "画像を保存(&S)...", ID_FILE_SAVE_PICTURE, false},
    {1, "コマンドラインをコピー(&L)", ID_FILE_COPY_COMMAND_LINE, false},
    {1, "", 0, false},
    {1, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", ID_APP_EXIT},
    {0, "設定(&P)", 0},
    {1, "計算領域(&A)...", ID_SET_REGION},
    {1, "色の変更(&C)...", ID_SET_COLOR},
    {1, "計算の品質と速度(&Q)", 0},
    {2, "汚い、高速(&L)", ID_QUALITY_LOW},
    {2, "普通(&M)", ID_QUALITY_NORMAL},
    {2, "綺麗、低速(&H)", ID_QUALITY_HIGH},
    {0, "計算(&C)", 0},
    {1, "計算開始(&S)", ID_CALC_START},
    {1, "反転(&R)...", ID_CALC_INVERT},
    {0, "ﾍﾙﾌﾟ(&H)", 0},
    {1, "Quadralume のﾊﾞｰｼﾞｮﾝ情報(&A)...", ID_APP_ABOUT},
};

// A depth-first walk that appends to out without clearing it. The pairs point into items, so the
// caller must keep that vector alive and unchanged while it uses out.
void Flatten(const std::vector<Item>& items, int depth, std::vector<std::pair<int, const Item*>>& out) {
    for (const Item& item : items) {
        out.emplace_back(depth, &item);
        Flatten(item.children, depth + 1, out);
    }
}

class WindowTest : public UiTest {};

TEST_F(WindowTest, CaptionAndMenuAreThoseOfTheProgram) {
    EXPECT_EQ(m_pFrame->GetWindowText(), "Quadralume");
    const std::vector<Item> menu = m_pFrame->GetMenuState();
    std::vector<std::pair<int, const Item*>> flat;
    Flatten(menu, 0, flat);
    // This check is fatal because with more items than rows the loop would read past the end of
    // kMenu.
    ASSERT_EQ(flat.size(), std::size(kMenu));
    for (size_t i = 0; i < flat.size(); ++i) {
        EXPECT_EQ(flat[i].first, kMenu[i].depth) << i;
        EXPECT_EQ(flat[i].second->text, kMenu[i].text) << i;
        EXPECT_EQ(flat[i].second->id, kMenu[i].id) << i;
        EXPECT_EQ(flat[i].second->enabled, kMenu[i].enabled) << kMenu[i].text;
        EXPECT_EQ(flat[i].second->separator, *kMenu[i].text == '\0') << i;
    }
}

// The three resolutions, pinned once; everywhere else they go by their names.
static_assert(kResolutionLow == 300 && kResolutionNormal == 1000 && kResolutionHigh == 2000);

TEST_F(WindowTest, OneQualityCheckMarkFollowsTheResolution) {
    struct Case {
        UINT command;
        int resolution;
    };
    // Command 0 sends nothing and checks the starting resolution. ID_QUALITY_NORMAL comes last,
    // after another resolution was set, so that it has something to change.
    const Case cases[] = {{0, kResolutionNormal},
                          {ID_QUALITY_LOW, kResolutionLow},
                          {ID_QUALITY_HIGH, kResolutionHigh},
                          {ID_QUALITY_NORMAL, kResolutionNormal}};
    for (const Case& c : cases) {
        if (c.command != 0)
            m_pFrame->SendCommand(c.command);
        EXPECT_EQ(m_pApp->m_nResolution, c.resolution);
        std::vector<std::pair<int, const Item*>> flat;
        const std::vector<Item> menu = m_pFrame->GetMenuState();
        Flatten(menu, 0, flat);
        // The count covers the whole menu, so a mark left on the old quality or set on an
        // unrelated item makes it differ from 1.
        int nChecked = 0;
        for (const auto& [depth, item] : flat) {
            if (item->checked) {
                ++nChecked;
                const UINT expected = c.resolution == kResolutionLow      ? ID_QUALITY_LOW
                                      : c.resolution == kResolutionNormal ? ID_QUALITY_NORMAL
                                                                          : ID_QUALITY_HIGH;
                EXPECT_EQ(item->id, expected);
            }
        }
        EXPECT_EQ(nChecked, 1);
    }
}

TEST_F(WindowTest, AcceleratorCommandsDoNothing) {
    const UINT commands[] = {ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_UNDO,
                             ID_EDIT_CUT,  ID_NEXT_PANE,  ID_PREV_PANE};
    // Should a command open a dialog after all, this cancels it and the dialog count below shows
    // it.
    OnNextDialog(nullptr, IDCANCEL);
    for (UINT id : commands)
        m_pFrame->SendCommand(id);
    AfxPumpEvents(20);
    EXPECT_EQ(m_nDialogs, 0);
    EXPECT_EQ(m_pApp->m_run.Counts(), nullptr);
    EXPECT_EQ(m_pApp->m_nImageSerial, 0);
}

TEST_F(WindowTest, PaneCoversTheClientAreaAndTakesTheFocus) {
    SetViewClientSize(840, 640);
    CRect rcFrame, rcView;
    m_pFrame->GetClientRect(&rcFrame);
    View().GetClientRect(&rcView);
    EXPECT_EQ(rcView.Width(), rcFrame.Width());
    EXPECT_EQ(View().GetStyle() & WS_BORDER, 0u);
    m_pFrame->SetFocus();
    AfxPumpEvents(10);
    EXPECT_EQ(CWnd::GetFocus(), &View());
}

// A display image of known content painted into an 840 x 640 client: every pixel checked.
TEST_F(WindowTest, PaintDrawsBackgroundImageRingAndLabel) {
    SetViewClientSize(840, 640);
    CImageWnd& v = View();
    // The window owns this buffer, so the old one is freed and its successor comes from malloc. No
    // size or image serial changes afterwards, so the repaint keeps the pattern instead of
    // resampling over it.
    std::free(v.m_pDisplay);
    v.m_nDispWidth = 800;
    v.m_nDispHeight = 400;
    v.m_pDisplay = static_cast<std::uint32_t*>(std::malloc(800 * 400 * sizeof(std::uint32_t)));
    // Red follows the row and green the column, so a flipped picture shows: i 1 and j 2 give
    // 0x070611. The fixed blue of 0x11 keeps the pattern apart from the black background and the
    // white ring.
    for (int i = 0; i < 400; ++i)
        for (int j = 0; j < 800; ++j)
            v.m_pDisplay[i * 800 + j] =
                static_cast<std::uint32_t>(((i * 7) & 0xFF) << 16 | ((j * 3) & 0xFF) << 8 | 0x11);
    Repaint();

    int w = 0, h = 0;
    const std::vector<std::uint32_t> s = Surface(&w, &h);
    ASSERT_EQ(w, 840);
    ASSERT_EQ(h, 640);
    // This gives left 20, top 120, right 820 and bottom 520, the last two exclusive. The ring is
    // therefore columns 19 and 820 and rows 119 and 520, clear of the label's cell in rows 100 to
    // 117.
    const PaintLayout l = ComputePaintLayout(840, 640, 800, 400, 20, 20);
    // The label's cell: its rows start at the margin box's top; nothing else may be non-black.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t px = s[static_cast<size_t>(y) * w + x];
            const bool inImage = x >= l.left && x < l.right && y >= l.top && y < l.bottom;
            const bool onRing =
                !inImage && x >= l.left - 1 && x <= l.right && y >= l.top - 1 && y <= l.bottom;
            if (inImage) {
                const int i = l.bottom - 1 - y; // bottom-up rows
                ASSERT_EQ(px, v.m_pDisplay[i * 800 + (x - l.left)]) << x << "," << y;
            } else if (onRing) {
                ASSERT_EQ(px, 0xFFFFFFu) << x << "," << y;
            } else if (y >= l.oy && y < l.oy + 18 && x >= l.ox && x < l.ox + 400) {
                // the label's text cell: white text on black
                ASSERT_TRUE(px == 0 || (px & 0xFF) == ((px >> 8) & 0xFF)) << x << "," << y;
            } else {
                ASSERT_EQ(px, 0u) << x << "," << y;
            }
        }
    }
    // The label shows something white in the top margin.
    int nLit = 0;
    // Stops before row 119, where the ring alone would light 381 of these 400 columns and pass the
    // check without a label.
    for (int y = l.oy; y < l.top - 1; ++y)
        for (int x = 0; x < 400; ++x)
            nLit += s[static_cast<size_t>(y) * w + x] != 0;
    EXPECT_GT(nLit, 20);
}

TEST_F(WindowTest, GuideCirclesAreXorRingsShownOnlyOverANonInvertedPicture) {
    SetViewClientSize(840, 640);
    const std::vector<std::uint32_t> plain = Surface();
    m_pApp->m_bShowGuides = 1;
    Repaint();
    const std::vector<std::uint32_t> guided = Surface();
    const PaintLayout l = ComputePaintLayout(840, 640, View().m_nDispWidth, View().m_nDispHeight, 20, 20);
    const int cx = (l.left + l.right) / 2, cy = (l.top + l.bottom) / 2;
    // No run has taken place, so the picture is the 600 x 600 placeholder and half is 300. The
    // loop below then accepts changed pixels within one pixel of the radii 1, 31, 61 and so on to
    // 301.
    const int half = std::min(l.right - l.left, l.bottom - l.top) / 2;
    int nChanged = 0;
    for (size_t k = 0; k < plain.size(); ++k) {
        if (plain[k] == guided[k])
            continue;
        ++nChanged;
        EXPECT_EQ(guided[k], plain[k] ^ 0xFFFFFFu);
        const int x = static_cast<int>(k % 840) - cx, y = static_cast<int>(k / 840) - cy;
        const double d = std::sqrt(double(x) * x + double(y) * y);
        bool nearGuide = false;
        for (int i = 0; i <= 10; ++i)
            nearGuide = nearGuide || std::abs(d - (i * half / 10 + 1)) <= 1.0;
        EXPECT_TRUE(nearGuide) << x << "," << y;
    }
    // Radii of 0, 30 and so on to 300 add up to 5.5 times half. Taking 3 for pi and 5 for 5.5
    // gives a floor of 9000 pixels, somewhat below the circles' full length.
    EXPECT_GT(nChanged, 2 * 3 * half * 5);

    // m_bShowGuides stays 1, so the inversion flag alone must hide the guides and bring back the
    // first surface pixel for pixel.
    m_pApp->m_bInversion = 1;
    Repaint();
    EXPECT_EQ(Surface(), plain);
}

// "計算開始(&S)" at the low resolution: ticks until the timer stops, then the window shows exactly
// the picture made from independently computed counts, the colour table and a box filter.
TEST_F(WindowTest, RunFromTheMenuShowsTheFinishedPicture) {
    SetViewClientSize(840, 640);
    m_pFrame->SendCommand(ID_QUALITY_LOW);
    m_pFrame->SendCommand(ID_CALC_START);
    ASSERT_TRUE(AfxPumpEventsUntil([&] { return m_pApp->m_nTimerId == 0; }, 60000));
    // The timer has stopped, but its last change may not be on the screen yet, so the surface is
    // read only after a paint.
    WaitForPaint();
    ASSERT_EQ(m_pApp->m_run.Size().width, kResolutionLow);
    ASSERT_EQ(m_pApp->m_run.Size().height, kResolutionLow);

    ColorTable table;
    // The zeros must match the colour settings the program starts with, as this test changes none
    // of them.
    FillColorTable(table, 0, 0, 0);
    const std::vector<std::int32_t> counts =
        IndependentCountImage(-2, -2, 2, 2, kResolutionLow, kResolutionLow, m_pApp->m_nThreads);
    std::vector<std::uint32_t> colors(counts.size());
    for (size_t k = 0; k < counts.size(); ++k)
        colors[k] = table[static_cast<size_t>(counts[k])];
    const std::vector<std::uint32_t> display =
        IndependentBoxFilter(colors, kResolutionLow, kResolutionLow, 600, 600);
    const std::vector<std::uint32_t> s = Surface();
    const PaintLayout l = ComputePaintLayout(840, 640, 600, 600, 20, 20);
    // The picture fills columns 120 to 719 and rows 20 to 619; surface row 619 is compared with
    // display row 0.
    for (int y = l.top; y < l.bottom; ++y)
        for (int x = l.left; x < l.right; ++x)
            ASSERT_EQ(s[static_cast<size_t>(y) * 840 + x],
                      display[static_cast<size_t>(l.bottom - 1 - y) * 600 + (x - l.left)])
                << x << "," << y;
}

} // namespace
