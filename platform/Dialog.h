// Modal dialogs built from dialog templates, with data exchange between controls and members.
#pragma once

#include "platform/Wnd.h"

#include <functional>
#include <string>

using INT_PTR = std::intptr_t;

// Message box types.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;

// The framework's string ids the program relies on.
inline constexpr UINT AFX_IDS_APP_TITLE = 57344;
inline constexpr UINT AFX_IDP_PARSE_REAL = 61713;

class CDialog;

// One pass of data exchange. When saving, a control whose text is refused makes the exchange fail:
// Fail shows nothing itself; the DDX routine has already warned, and UpdateData returns FALSE.
class CDataExchange {
public:
    CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
    int m_idLastControl = 0;
    [[noreturn]] void Fail();
};

// Shows the value with "%.*g" and 15 digits; reads it with AfxParseReal, and on a refused text shows
// the warning "数字を入力してください。", selects the edit's whole text and fails the exchange.
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
// The index, in template order from nIDC, of the checked radio button of the group that nIDC
// starts (controls of other kinds passed over); -1 when none is checked.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Shows the dialog over its owner (the main window when no parent is given), the owner
    // disabled while timers and painting go on; returns the code passed to EndDialog, or -1 when
    // the dialog cannot be created.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog(); // exchanges data into the controls
    virtual void OnOK();         // UpdateData(TRUE), and EndDialog(IDOK) when it succeeds
    virtual void OnCancel();     // EndDialog(IDCANCEL)
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void EndDialog(int nResult);

    UINT GetTemplateId() const { return m_nIDTemplate; }

    // Controls by id, while the dialog exists.
    std::string GetDlgItemText(int nID) const;
    void SetDlgItemText(int nID, const char* lpszString);
    UINT IsDlgButtonChecked(int nID) const;
    void CheckDlgButton(int nID, UINT nCheck);
    // The id of the control with the keyboard focus, 0 if none.
    int GetFocusedControlId() const;
    // Selects the edit's whole text and gives it the focus.
    void SelectEditText(int nID);
    // Selection of an edit: start and end character positions.
    void GetEditSel(int nID, int* pStart, int* pEnd) const;
    // Presses the button as a click would (IDOK, IDCANCEL or any other push button).
    void ClickButton(int nID);

    // Called inside every modal loop once the dialog is shown with its data, so that tests can
    // drive it; null for none.
    static void SetModalHook(std::function<void(CDialog&)> hook);

    struct DialogState; // the layer's state of a running modal loop

protected:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    int m_nModalResult = -1;

    DECLARE_MESSAGE_MAP()

private:
    // Shows the dialog and runs its loop until EndDialog or the program's end.
    void RunModalLoop(DialogState& state);
};

// A modal message box with the application's title as caption; returns IDOK.
int AfxMessageBox(const char* lpszText, UINT nType = MB_OK);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK);
// Called for every message box instead of showing it, so that tests can see and answer it; null
// to show boxes again.
void AfxSetMessageBoxHook(std::function<int(const char* text, const char* caption, UINT type)> hook);
