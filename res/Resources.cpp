// The program's menu, accelerators, strings, dialog templates and icon.
#include "res/Resource.h"

#include "platform/App.h"
#include "platform/Dialog.h"

#include <cmath>

namespace {

// Holds the user interface as constant tables: submenus feed the main menu, control lists feed the
// dialogs, and every table is gathered into one resource set that a single accessor hands out by
// reference. The tables refer to one another, so an inner table stands before the one that names
// it. The only code that computes anything draws the icon pixel by pixel at whatever size is asked
// for. Nothing here changes at run time.
constexpr MenuItemTemplate kFileMenu[] = {
    {"画像を保存(&S)...", ID_FILE_SAVE_PICTURE, {}},
    {"コマンドラインをコピー(&L)", ID_FILE_COPY_COMMAND_LINE, {}},
    kMenuSeparator,
    {"ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", ID_APP_EXIT, {}},
};
constexpr MenuItemTemplate kQualityMenu[] = {
    {"汚い、高速(&L)", ID_QUALITY_LOW, {}},
    {"普通(&M)", ID_QUALITY_NORMAL, {}},
    {"綺麗、低速(&H)", ID_QUALITY_HIGH, {}},
};
// An entry either runs a command, with its id and an empty item list, or opens a submenu, with id
// 0 and a table, as the last one does with kQualityMenu.
constexpr MenuItemTemplate kSettingsMenu[] = {
    {"計算領域(&A)...", ID_SET_REGION, {}},
    {"色の変更(&C)...", ID_SET_COLOR, {}},
    {"計算の品質と速度(&Q)", 0, kQualityMenu},
};
constexpr MenuItemTemplate kCalcMenu[] = {
    {"計算開始(&S)", ID_CALC_START, {}},
    {"反転(&R)...", ID_CALC_INVERT, {}},
};
constexpr MenuItemTemplate kHelpMenu[] = {
    {"Quadralume のﾊﾞｰｼﾞｮﾝ情報(&A)...", ID_APP_ABOUT, {}},
};
constexpr MenuItemTemplate kMainMenu[] = {
    {"ﾌｧｲﾙ(&F)", 0, kFileMenu},
    {"設定(&P)", 0, kSettingsMenu},
    {"計算(&C)", 0, kCalcMenu},
    {"ﾍﾙﾌﾟ(&H)", 0, kHelpMenu},
};
// IDR_MAIN also keys the accelerators, the title string and the icon. Each kind has its own table,
// so the shared id does not clash.
constexpr MenuTemplate kMenus[] = {{IDR_MAIN, kMainMenu}};

// None of these commands has a handler: the keys exist and do nothing.
constexpr std::uint8_t kVirt = FVIRTKEY | FNOINVERT;
// FVIRTKEY makes the second field a virtual-key code. For letters that is the upper-case
// character, so 'c' would name a numeric keypad key instead. Copy, paste, cut and undo each have
// two key combinations; F6 appears twice and is told apart by FSHIFT alone.
constexpr AccelEntry kMainAccel[] = {
    {kVirt | FCONTROL, 'C', ID_EDIT_COPY},
    {kVirt | FCONTROL, 'V', ID_EDIT_PASTE},
    {kVirt | FALT, VK_BACK, ID_EDIT_UNDO},
    {kVirt | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {kVirt, VK_F6, ID_NEXT_PANE},
    {kVirt | FSHIFT, VK_F6, ID_PREV_PANE},
    {kVirt | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {kVirt | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {kVirt | FCONTROL, 'X', ID_EDIT_CUT},
    {kVirt | FCONTROL, 'Z', ID_EDIT_UNDO},
};
constexpr AccelTemplate kAccels[] = {{IDR_MAIN, kMainAccel}};

// A command's text is a full sentence, a newline and then a short name, so both halves must stay
// when a text is changed. The dot sizes in the three quality texts are typed by hand; nothing here
// ties them to the resolutions that the run uses.
constexpr StringEntry kStrings[] = {
    {IDR_MAIN, "Quadralume"},
    {AFX_IDS_APP_TITLE, "Quadralume"},
    {57345, "ﾚﾃﾞｨ"},
    {ID_SET_REGION, "計算領域を設定します\n計算領域の設定"},
    {ID_SET_COLOR, "表示の色を変更します\n色の変更"},
    {ID_QUALITY_LOW, "計算の解像度を300x300ドットに設定します\n低い解像度"},
    {ID_QUALITY_NORMAL, "計算の解像度を1000x1000ドットに設定します\n普通の解像度"},
    {ID_QUALITY_HIGH, "計算の解像度を2000x2000ドットに設定します\n高い解像度"},
    {ID_CALC_START, "計算をすぐに開始します\n計算開始"},
    {ID_CALC_INVERT, "現在の計算結果を画面中心を原点として裏返します\n反転"},
    {ID_FILE_SAVE_PICTURE, "計算の終わった画像を表示中の色で PNG ファイルに保存します\n画像を保存"},
    {ID_FILE_COPY_COMMAND_LINE, "同じ画像を quadralume-render "
                                "で描くコマンドラインをクリップボードにコピーします\nコマンドラインをコピー"},
    {ID_APP_ABOUT, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示\nﾊﾞｰｼﾞｮﾝ情報"},
    {ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示\n終了"},
    {AFX_IDP_PARSE_REAL, "数字を入力してください。"},
};

constexpr const char* kDialogFont = "ＭＳ Ｐゴシック";
// WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT
constexpr DWORD kDialogStyle = 0x80C800C0;
// Shared by the five edit boxes of the region and inversion dialogs, so a change here alters them
// all.
constexpr DWORD kEdit = DCS_AUTOHSCROLL | DCS_STATICEDGE | DCS_TABSTOP;

constexpr DialogControlTemplate kAboutControls[] = {
    {DlgCtrlKind::StaticIcon, -1, "", 11, 17, 20, 20, 0, IDR_MAIN},
    // Wider than 119 units so that the line is not cut in the substituted Japanese face; it still
    // ends left of the OK button.
    {DlgCtrlKind::Static, -1, "Quadralume\u3000Quadralume Version 1.0", 40, 10, 136, 8, DCS_NOPREFIX},
    {DlgCtrlKind::Static, -1, "二次写像 z ← z² + c の脱出時間図を描きます\n(C) Quadralume の開発者", 40, 25,
     175, 23, DCS_MULTILINE},
    {DlgCtrlKind::DefPushButton, IDOK, "OK", 178, 7, 50, 14, DCS_TABSTOP},
};

// Controls that nothing has to look up have id -1. After the text come x, y, width and height. The
// edit boxes in the right column span 200 to 295, and Cancel, at 245 with width 50, ends on that
// same edge.
constexpr DialogControlTemplate kRegionControls[] = {
    {DlgCtrlKind::Static, -1, "計算開始座標", 5, 15, 50, 10, DCS_LEFT},
    {DlgCtrlKind::Edit, IDC_X_START, "", 80, 10, 95, 12, kEdit},
    {DlgCtrlKind::Static, -1, "横", 65, 15, 10, 10, DCS_LEFT},
    {DlgCtrlKind::Edit, IDC_Y_START, "", 200, 10, 95, 12, kEdit},
    {DlgCtrlKind::Static, -1, "縦", 190, 15, 10, 10, DCS_LEFT},
    {DlgCtrlKind::DefPushButton, IDOK, "OK", 195, 65, 50, 14, DCS_TABSTOP},
    {DlgCtrlKind::PushButton, IDCANCEL, "ｷｬﾝｾﾙ", 245, 65, 50, 14, DCS_TABSTOP},
    {DlgCtrlKind::Static, -1, "計算終了座標", 5, 45, 50, 10, DCS_LEFT},
    {DlgCtrlKind::Edit, IDC_X_END, "", 80, 40, 95, 12, kEdit},
    {DlgCtrlKind::Static, -1, "横", 65, 45, 10, 10, DCS_LEFT},
    {DlgCtrlKind::Edit, IDC_Y_END, "", 200, 40, 95, 12, kEdit},
    {DlgCtrlKind::Static, -1, "縦", 190, 45, 10, 10, DCS_LEFT},
};

// Only the first radio button carries DCS_GROUP; the other seven follow it directly, so the eight
// form one exclusive choice. They stand in the order of their ids, 1005 to 1012, filling columns
// at x 10, 60 and 105.
constexpr DialogControlTemplate kColorControls[] = {
    {DlgCtrlKind::DefPushButton, IDOK, "OK", 220, 15, 50, 14, DCS_TABSTOP},
    {DlgCtrlKind::PushButton, IDCANCEL, "ｷｬﾝｾﾙ", 220, 32, 50, 14, DCS_TABSTOP},
    {DlgCtrlKind::AutoRadioButton, IDC_PAL_BLUE, "青系", 10, 10, 30, 10, DCS_GROUP},
    {DlgCtrlKind::AutoRadioButton, IDC_PAL_RED, "赤系", 10, 25, 30, 10, 0},
    {DlgCtrlKind::AutoRadioButton, IDC_PAL_GREEN, "緑系", 10, 40, 30, 10, 0},
    {DlgCtrlKind::AutoRadioButton, IDC_PAL_BLUE2, "青系2", 60, 10, 30, 10, 0},
    {DlgCtrlKind::AutoRadioButton, IDC_PAL_RED2, "赤系2", 60, 25, 30, 10, 0},
    {DlgCtrlKind::AutoRadioButton, IDC_PAL_GREEN2, "緑系2", 60, 40, 30, 10, 0},
    {DlgCtrlKind::AutoRadioButton, IDC_PAL_MONO, "モノクロ", 105, 10, 35, 10, 0},
    {DlgCtrlKind::AutoRadioButton, IDC_PAL_NIGHT, "夜景", 105, 25, 40, 10, 0},
    {DlgCtrlKind::AutoCheckBox, IDC_INVERT_BRIGHTNESS, "明度反転", 160, 10, 45, 10, DCS_TABSTOP},
    {DlgCtrlKind::AutoCheckBox, IDC_REVERSE_ORDER, "順序反転", 160, 25, 45, 10, DCS_TABSTOP},
};

// The label asks for the base distance relative to the longer side of the region taken as 1. Its
// blank line needs DCS_MULTILINE, and its box ends at 15 + 35 = 50, just above the edit box at 55.
constexpr DialogControlTemplate kInvertControls[] = {
    {DlgCtrlKind::DefPushButton, IDOK, "OK", 130, 7, 50, 14, DCS_TABSTOP},
    {DlgCtrlKind::PushButton, IDCANCEL, "ｷｬﾝｾﾙ", 130, 24, 50, 14, DCS_TABSTOP},
    {DlgCtrlKind::Static, -1, "反転の基準距離\n\n計算領域の幅の長いほうを１とした時の相対量で指定", 10, 15,
     85, 35, DCS_LEFT | DCS_MULTILINE},
    {DlgCtrlKind::Edit, IDC_INVERT_RATIO, "", 15, 55, 50, 15, kEdit},
};

constexpr DialogTemplate kDialogs[] = {
    {IDD_ABOUT, "Quadralume\u3000Quadralumeのﾊﾞｰｼﾞｮﾝ情報", 235, 55, kDialogFont, 9, kDialogStyle,
     kAboutControls},
    {IDD_REGION, "計算領域", 309, 91, kDialogFont, 9, kDialogStyle, kRegionControls},
    {IDD_COLOR, "色の指定", 279, 91, kDialogFont, 9, kDialogStyle, kColorControls},
    {IDD_INVERT, "反転して計算", 189, 87, kDialogFont, 9, kDialogStyle, kInvertControls},
};

// The icon: a small escape-time picture of the map itself on a dark rounded square.
void RenderIcon(std::uint32_t* argb, int size) {
    // Writes size x size pixels row by row, so the buffer must hold that many; a size of 0 writes
    // nothing.
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Sampling at pixel centres keeps the drawing symmetric at each size: for 16 pixels u
            // runs from 0.03125 to 0.96875.
            const double u = (px + 0.5) / size;
            const double v = (py + 0.5) / size;
            const double edge = std::fmin(std::fmin(u, 1.0 - u), std::fmin(v, 1.0 - v));
            // The distance by which the pixel lies inside the 0.18 wide margin, 0 further in. Only
            // where both distances are positive is the pixel in a corner, and there it must lie
            // within 0.18 of the corner circle's centre. At size 16 the outermost pixel gives
            // 0.14875 both ways, a sum of 0.044 against 0.0324, and is cleared; its neighbour
            // gives 0.030 and is drawn.
            const double cornerDx = std::fmax(0.0, 0.18 - std::fmin(u, 1.0 - u));
            const double cornerDy = std::fmax(0.0, 0.18 - std::fmin(v, 1.0 - v));
            if (edge < 0.0 || cornerDx * cornerDx + cornerDy * cornerDy > 0.18 * 0.18) {
                argb[py * size + px] = 0x00000000u;
                continue;
            }
            // Both axes span 2.7, so the figure is not stretched. y grows downwards here, which
            // does no harm because the set is symmetric about the real axis.
            const double x = -2.1 + u * 2.7;
            const double y = -1.35 + v * 2.7;
            double zr = 0.0, zi = 0.0;
            int k = 0;
            for (; k < 64; ++k) {
                const double nr = zr * zr - zi * zi + x;
                // Needs the old zr, which is why both new parts are computed before either is
                // stored.
                const double ni = 2.0 * zr * zi + y;
                zr = nr;
                zi = ni;
                // Leaves k at the step that escaped; k reaches 64 only when no step did, and the
                // colouring below relies on that.
                if (zr * zr + zi * zi > 10.0)
                    break;
            }
            std::uint32_t rgb = 0x101830u;
            if (k < 64) {
                // The ramp is full from step 14 on. Step 7 gives t = 0.5 and the colour 117, 130,
                // 187; the top is 217, 220, 255, so no channel overflows its 8 bits into the next.
                const double t = std::fmin(1.0, k / 14.0);
                const auto r = static_cast<std::uint32_t>(17 + t * 200);
                const auto g = static_cast<std::uint32_t>(40 + t * 180);
                const auto b = static_cast<std::uint32_t>(120 + t * 135);
                rgb = (r << 16) | (g << 8) | b;
            }
            argb[py * size + px] = 0xFF000000u | rgb;
        }
    }
}

// The icon is a function rather than a stored bitmap, so one entry serves every size.
constexpr IconTemplate kIcons[] = {{IDR_MAIN, &RenderIcon}};

// The adjacent literals join into one string, so each line must bring its own newline. The text
// promises that no settings are kept and that only the menu writes a file; keep it true when that
// behaviour changes.
constexpr const char kHelpText[] =
    "Computes and shows escape-time pictures of the quadratic map z <- z^2 + c in one window\n"
    "(its menus and dialogs are in Japanese). All work is done through the menus: the program\n"
    "takes no arguments for it, reads no files, writes one only when its menu saves the picture,\n"
    "and keeps no settings.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "The window opens on the display that DISPLAY or WAYLAND_DISPLAY names; Qt's QT_QPA_PLATFORM\n"
    "and QT_SCALE_FACTOR are honoured. Without a display, use a virtual one: xvfb-run -a quadralume\n";

// Filled by position, so the order must follow the members of ResourceSet. The last entries are
// all texts, and the compiler may not notice two of them swapped.
constexpr ResourceSet kResources = {
    kMenus,
    kAccels,
    kDialogs,
    kStrings,
    kIcons,
    QUADRALUME_VERSION,
    "io.github.quadralume.Quadralume",
    kHelpText,
    "Copyright (c) 2026 the Quadralume developers\nLicensed under the MIT License.\n",
};

} // namespace

// The one way out of the unnamed namespace. The set is a constant with static storage, so the
// reference stays valid for the whole run.
const ResourceSet& QuadralumeResources() {
    return kResources;
}
