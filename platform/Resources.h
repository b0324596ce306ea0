// Resources as data: menus, accelerator tables, dialog templates, strings and icons, handed to the
// layer once by the program (AfxSetResourceSet) and looked up by id.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <span>

struct MenuItemTemplate {
    const char* text;                        // with '&' before the mnemonic; null for a separator
    UINT id;                                 // 0 for a popup
    std::span<const MenuItemTemplate> popup; // the popup's items; empty for a command
};

// The line that parts groups of items in a popup.
inline constexpr MenuItemTemplate kMenuSeparator{nullptr, 0, {}};

struct MenuTemplate {
    UINT id;
    std::span<const MenuItemTemplate> items; // the menu bar's popups
};

// Accelerator modifier flags.
inline constexpr std::uint8_t FVIRTKEY = 0x01;
inline constexpr std::uint8_t FNOINVERT = 0x02;
inline constexpr std::uint8_t FSHIFT = 0x04;
inline constexpr std::uint8_t FCONTROL = 0x08;
inline constexpr std::uint8_t FALT = 0x10;

// Virtual keys used by accelerator tables ('A' to 'Z' are their own codes).
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F6 = 0x75;

struct AccelEntry {
    std::uint8_t fVirt;
    UINT key;
    UINT cmd;
};

struct AccelTemplate {
    UINT id;
    std::span<const AccelEntry> entries;
};

enum class DlgCtrlKind {
    PushButton,
    DefPushButton,
    Edit,
    Static,     // text
    StaticIcon, // the icon named by iconId
    AutoRadioButton,
    AutoCheckBox,
};

// Control style marks.
inline constexpr DWORD DCS_TABSTOP = 0x0001;
inline constexpr DWORD DCS_GROUP = 0x0002;
inline constexpr DWORD DCS_AUTOHSCROLL = 0x0004; // edit
inline constexpr DWORD DCS_STATICEDGE = 0x0008;
inline constexpr DWORD DCS_NOPREFIX = 0x0010;  // static: '&' is shown as it is
inline constexpr DWORD DCS_LEFT = 0x0020;      // static: left aligned (the default)
inline constexpr DWORD DCS_MULTILINE = 0x0040; // static: '\n' breaks lines

struct DialogControlTemplate {
    DlgCtrlKind kind;
    int id; // -1 for controls without an id
    const char* text;
    int x, y, cx, cy; // dialog units
    DWORD marks;
    UINT iconId = 0;
};

struct DialogTemplate {
    UINT id;
    const char* caption;
    int cx, cy; // dialog units
    const char* fontFace;
    int pointSize;
    DWORD style;
    std::span<const DialogControlTemplate> controls; // template order = tab order
};

struct StringEntry {
    UINT id;
    const char* text;
};

// An icon drawn at any of its sizes: fills size x size pixels of 0xAARRGGBB, row 0 at the top.
struct IconTemplate {
    UINT id;
    void (*render)(std::uint32_t* argb, int size);
};

struct ResourceSet {
    std::span<const MenuTemplate> menus;
    std::span<const AccelTemplate> accelerators;
    std::span<const DialogTemplate> dialogs;
    std::span<const StringEntry> strings;
    std::span<const IconTemplate> icons;
    const char* version = nullptr;     // the program's version, "1.0.0.1"
    const char* desktopName = nullptr; // the desktop entry that describes the program
    const char* helpText = nullptr;    // printed by --help, after the usage line
    const char* copyright = nullptr;   // printed by --version, after the name and version
};

void AfxSetResourceSet(const ResourceSet* pResources);
const ResourceSet* AfxGetResourceSet();

const MenuTemplate* AfxFindMenu(UINT id);
const AccelTemplate* AfxFindAccelerators(UINT id);
const DialogTemplate* AfxFindDialog(UINT id);
const IconTemplate* AfxFindIcon(UINT id);
// The string with that id, or null.
const char* AfxLoadString(UINT id);

// Draws icon `id` at size x size pixels and writes it as a PNG file; false on failure.
bool AfxSaveIconPng(UINT id, int size, const char* lpszPath);
