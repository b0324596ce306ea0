// The file dialog on the toolkit's own widget dialog rather than the desktop's, so that it looks
// the same everywhere and tests can drive it like every other dialog.
#include "platform/FileDialog.h"

#include "platform/App.h"
#include "platform/WndPrivate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace {
std::function<void(CFileDialog&)> g_fileDialogHook;

// "description|patterns|...||" as the toolkit lists filters: "description (pattern pattern)".
QStringList NameFilters(const std::string& filter) {
    QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i];
        const QString patterns =
            parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        if (description.isEmpty() || patterns.isEmpty())
            break;
        // A description that already shows its patterns is listed as it is.
        if (description.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
            result.push_back(description);
        else
            result.push_back(description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return result;
}

} // namespace

struct CFileDialog::Impl {
    QPointer<QFileDialog> pDialog;
};

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                         DWORD dwFlags, const char* lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(lpszDefExt != nullptr ? lpszDefExt : ""),
      m_strFileName(lpszFileName != nullptr ? lpszFileName : ""), m_dwFlags(dwFlags),
      m_strFilter(lpszFilter != nullptr ? lpszFilter : ""), m_pParentWnd(pParentWnd),
      m_pImpl(std::make_unique<Impl>()) {}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
    if (QCoreApplication::instance() == nullptr)
        return IDCANCEL;
    CWnd* pOwner = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
    // The owner may go away during the modal loop (the program closing); the pointer tells.
    const QPointer<QWidget> pOwnerWidget = AfxGetNativeWindow(pOwner);

    // On the heap: should the owner go during the loop, it takes the dialog with it.
    auto* pDialog = new QFileDialog(pOwnerWidget);
    m_pImpl->pDialog = pDialog;
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    if ((m_dwFlags & OFN_OVERWRITEPROMPT) == 0)
        options |= QFileDialog::DontConfirmOverwrite;
    pDialog->setOptions(options);
    pDialog->setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    pDialog->setFileMode(m_bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!m_strTitle.empty())
        pDialog->setWindowTitle(QString::fromUtf8(m_strTitle));
    const QStringList filters = NameFilters(m_strFilter);
    if (!filters.isEmpty())
        pDialog->setNameFilters(filters);
    if (!m_strDefExt.empty())
        pDialog->setDefaultSuffix(QString::fromUtf8(m_strDefExt));
    if (!m_strFileName.empty())
        pDialog->selectFile(QFile::decodeName(m_strFileName.c_str()));
    pDialog->setWindowModality(Qt::ApplicationModal);

    QTimer::singleShot(0, pDialog, [this] {
        if (g_fileDialogHook) {
            const std::function<void(CFileDialog&)> hook = g_fileDialogHook;
            hook(*this);
        }
    });
    const int nResult = pDialog->exec();
    QStringList files;
    if (m_pImpl->pDialog != nullptr) {
        files = pDialog->selectedFiles();
        delete pDialog;
    }
    m_pImpl->pDialog = nullptr;
    if (pOwnerWidget != nullptr) {
        pOwnerWidget->activateWindow();
        AfxRestoreFocus(pOwnerWidget);
    }
    if (nResult != QDialog::Accepted || files.isEmpty())
        return IDCANCEL;
    m_strPathName = QFile::encodeName(files.first()).toStdString();
    return IDOK;
}

std::string CFileDialog::GetPathName() const {
    return m_strPathName;
}

std::string CFileDialog::GetCaption() const {
    return m_pImpl->pDialog != nullptr ? m_pImpl->pDialog->windowTitle().toStdString() : std::string();
}

std::vector<std::string> CFileDialog::GetFilterTexts() const {
    std::vector<std::string> result;
    if (m_pImpl->pDialog != nullptr) {
        for (const QString& filter : m_pImpl->pDialog->nameFilters())
            result.push_back(filter.toStdString());
    }
    return result;
}

namespace {
// The name field of the toolkit's dialog, by the name the toolkit gives it.
QLineEdit* NameField(QFileDialog* pDialog) {
    return pDialog != nullptr ? pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
}
} // namespace

std::string CFileDialog::GetFileNameText() const {
    const QLineEdit* pEdit = NameField(m_pImpl->pDialog);
    return pEdit != nullptr ? pEdit->text().toStdString() : std::string();
}

void CFileDialog::SetFileNameText(const char* lpszText) {
    if (QLineEdit* pEdit = NameField(m_pImpl->pDialog))
        pEdit->setText(QString::fromUtf8(lpszText != nullptr ? lpszText : ""));
}

void CFileDialog::ClickButton(int nID) {
    QFileDialog* pDialog = m_pImpl->pDialog;
    if (pDialog == nullptr)
        return;
    // What the accepting button does, the check of the name and the question before replacing a
    // file included; the toolkit keeps it from callers other than the dialog's own base.
    if (nID == IDOK)
        static_cast<QDialog*>(pDialog)->accept();
    else if (nID == IDCANCEL)
        pDialog->reject();
}

void CFileDialog::SetModalHook(std::function<void(CFileDialog&)> hook) {
    g_fileDialogHook = std::move(hook);
}
