// The dialog that asks for the name of a file to open or to save, with its filters, its suggested
// name and its default extension.
#pragma once

#include "platform/Dialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// File dialog flags (only these two have an effect).
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002; // a save asks before replacing a file
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;

class CFileDialog {
public:
    // bOpenFileDialog FALSE makes a save dialog. lpszDefExt (without the dot) is added to a name
    // typed without an extension; lpszFileName is the name suggested; lpszFilter lists pairs of a
    // description and its patterns, each part ended by '|' and the list by one more '|', as in
    // "PNG (*.png)|*.png||" (patterns separated by ';').
    explicit CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr,
                         const char* lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         const char* lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
    ~CFileDialog();
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // Shows the dialog over its owner (the main window when no parent is given) with timers and
    // painting going on; IDOK once a file is chosen, IDCANCEL otherwise.
    INT_PTR DoModal();
    // The chosen file's whole path, in the file system's encoding; empty before a file is chosen.
    std::string GetPathName() const;

    std::string m_strTitle; // the caption; empty for the toolkit's own

    // While the dialog is shown: its caption, its filters as listed and the
    // text of its name field, which can be typed over; pressing IDOK or IDCANCEL as its buttons do.
    std::string GetCaption() const;
    std::vector<std::string> GetFilterTexts() const;
    std::string GetFileNameText() const;
    void SetFileNameText(const char* lpszText);
    void ClickButton(int nID);

    // Called inside every modal loop once the dialog is shown, so that tests can drive it; null
    // for none.
    static void SetModalHook(std::function<void(CFileDialog&)> hook);

    struct Impl; // the toolkit's dialog while it is shown

private:
    BOOL m_bOpenFileDialog;
    std::string m_strDefExt;
    std::string m_strFileName;
    DWORD m_dwFlags;
    std::string m_strFilter;
    CWnd* m_pParentWnd;
    std::string m_strPathName;
    std::unique_ptr<Impl> m_pImpl;
};
