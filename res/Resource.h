// Resource and command ids.
#pragma once

#include "platform/Resources.h"

inline constexpr UINT IDR_MAIN = 128;
inline constexpr UINT IDD_ABOUT = 100;
inline constexpr UINT IDD_REGION = 101;
inline constexpr UINT IDD_COLOR = 102;
inline constexpr UINT IDD_INVERT = 103;

inline constexpr int IDC_X_START = 1001;
inline constexpr int IDC_Y_START = 1002;
inline constexpr int IDC_X_END = 1003;
inline constexpr int IDC_Y_END = 1004;
inline constexpr int IDC_PAL_BLUE = 1005;
inline constexpr int IDC_PAL_RED = 1006;
inline constexpr int IDC_PAL_GREEN = 1007;
inline constexpr int IDC_PAL_BLUE2 = 1008;
inline constexpr int IDC_PAL_RED2 = 1009;
inline constexpr int IDC_PAL_GREEN2 = 1010;
inline constexpr int IDC_PAL_MONO = 1011;
inline constexpr int IDC_PAL_NIGHT = 1012;
inline constexpr int IDC_INVERT_BRIGHTNESS = 1013;
inline constexpr int IDC_REVERSE_ORDER = 1014;
inline constexpr int IDC_INVERT_RATIO = 1015;

inline constexpr UINT ID_SET_REGION = 32773;
inline constexpr UINT ID_SET_COLOR = 32775;
inline constexpr UINT ID_QUALITY_LOW = 32776;
inline constexpr UINT ID_QUALITY_NORMAL = 32777;
inline constexpr UINT ID_QUALITY_HIGH = 32778;
inline constexpr UINT ID_CALC_START = 32780;
inline constexpr UINT ID_CALC_INVERT = 32781;
inline constexpr UINT ID_FILE_SAVE_PICTURE = 32782;
inline constexpr UINT ID_FILE_COPY_COMMAND_LINE = 32783;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_EDIT_COPY = 57634;
inline constexpr UINT ID_EDIT_CUT = 57635;
inline constexpr UINT ID_EDIT_PASTE = 57637;
inline constexpr UINT ID_EDIT_UNDO = 57643;
inline constexpr UINT ID_NEXT_PANE = 57680;
inline constexpr UINT ID_PREV_PANE = 57681;

// The program's resources, handed to the framework layer at start-up.
const ResourceSet& QuadralumeResources();

// The sizes, in pixels, of the icon's pre-drawn PNG files in res/icons (quadralume-<size>.png), one
// per size of the hicolor theme that the desktop entry's icon is installed into. The build reads
// this list for its install rules, the icon tool draws it and a test checks the files against it.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
