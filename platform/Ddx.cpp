// Data exchange between dialog controls and members: numbers in edits, radio groups, check boxes.
#include "platform/Dialog.h"

#include "platform/RealText.h"
#include "platform/Resources.h"

// The member is written only after a successful parse, so a refused text leaves it as it was. The
// edit is selected before Fail because Fail throws and nothing after it would run.
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    pDX->m_idLastControl = nIDC;
    CDialog* pDlg = pDX->m_pDlgWnd;
    if (!pDX->m_bSaveAndValidate) {
        pDlg->SetDlgItemText(nIDC, AfxFormatReal(value).c_str());
        return;
    }
    double parsed = 0.0;
    if (AfxParseReal(pDlg->GetDlgItemText(nIDC), &parsed)) {
        value = parsed;
        return;
    }
    const char* pszPrompt = AfxLoadString(AFX_IDP_PARSE_REAL);
    AfxMessageBox(pszPrompt != nullptr ? pszPrompt : "数字を入力してください。", MB_ICONEXCLAMATION | MB_OK);
    pDlg->SelectEditText(nIDC);
    pDX->Fail();
}

// Both directions count along the template: with radio, radio, label, radio in the group, checking
// the last one gives 2, as the label does not advance the index. If nIDC is not in the template,
// value stays untouched.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    pDX->m_idLastControl = nIDC;
    CDialog* pDlg = pDX->m_pDlgWnd;
    const DialogTemplate* pTemplate = AfxFindDialog(pDlg->GetTemplateId());
    if (pTemplate == nullptr)
        return;
    const auto& controls = pTemplate->controls;
    std::size_t first = 0;
    while (first < controls.size() && controls[first].id != nIDC)
        ++first;
    if (first == controls.size())
        return;
    // The group runs from nIDC to the next group mark; only radio buttons are counted.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int nIndex = 0;
    for (std::size_t i = first; i < controls.size(); ++i) {
        const DialogControlTemplate& c = controls[i];
        if (i != first && (c.marks & DCS_GROUP) != 0)
            break;
        if (c.kind != DlgCtrlKind::AutoRadioButton)
            continue;
        if (pDX->m_bSaveAndValidate) {
            // The test for -1 keeps the first checked button found.
            if (value == -1 && pDlg->IsDlgButtonChecked(c.id) != 0)
                value = nIndex;
        } else {
            // A value of -1 matches no index, so loading it clears the whole group.
            pDlg->CheckDlgButton(c.id, nIndex == value ? 1 : 0);
        }
        ++nIndex;
    }
}

// Loading treats any nonzero value as checked, while saving stores exactly 0 or 1.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    pDX->m_idLastControl = nIDC;
    if (pDX->m_bSaveAndValidate)
        value = pDX->m_pDlgWnd->IsDlgButtonChecked(nIDC) != 0 ? 1 : 0;
    else
        pDX->m_pDlgWnd->CheckDlgButton(nIDC, value != 0 ? 1 : 0);
}
