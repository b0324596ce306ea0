// Dialog widgets built from templates: controls at their dialog-unit positions, tab order, radio
// groups, the icon, and the keys and close box that become the commands IDOK and IDCANCEL.
#include "platform/Dialog.h"
#include "platform/WndPrivate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

namespace {
// The size at which an icon control shows its icon, whatever the template's rectangle.
constexpr int kIconSize = 32;

class DialogWidget : public QDialog {
public:
    explicit DialogWidget(CDialog* pDlg) : m_pDlg(pDlg) {}

    void RouteCommand(int nID) { m_pDlg->OnCmdMsg(static_cast<UINT>(nID), CN_COMMAND, nullptr, nullptr); }

    QPushButton* m_pDefault = nullptr;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override {
        const int key = pEvent->key();
        if (key == Qt::Key_Escape && pEvent->modifiers() == Qt::NoModifier) {
            RouteCommand(IDCANCEL);
            return;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A focused push button takes Enter, as it does on the classic desktop; else the
            // default button does, else the dialog's OK.
            if (auto* pFocused = qobject_cast<QPushButton*>(focusWidget()); pFocused != nullptr) {
                pFocused->click();
            } else if (m_pDefault != nullptr) {
                m_pDefault->click();
            } else {
                RouteCommand(IDOK);
            }
            return;
        }
        QDialog::keyPressEvent(pEvent);
    }
    void closeEvent(QCloseEvent* pEvent) override {
        pEvent->ignore();
        RouteCommand(IDCANCEL);
    }
    void reject() override { RouteCommand(IDCANCEL); }
    void accept() override { RouteCommand(IDOK); }

private:
    CDialog* m_pDlg;
};

// A static's text: '&' marks a mnemonic and "&&" stands for itself, unless prefixes are off.
QString StaticText(const char* text, DWORD marks) {
    const QString source = QString::fromUtf8(text != nullptr ? text : "");
    if ((marks & DCS_NOPREFIX) != 0)
        return source;
    QString result;
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] == u'&' && i + 1 < source.size())
            ++i;
        else if (source[i] == u'&')
            continue;
        result += source[i];
    }
    return result;
}

// The icon drawn for the screen's device pixels, so that it stays sharp on a scaled screen.
QPixmap IconPixmap(UINT iconId, int nSize, double k) {
    const IconTemplate* pIcon = AfxFindIcon(iconId);
    if (pIcon == nullptr)
        return QPixmap();
    QPixmap pixmap = QPixmap::fromImage(AfxIconImage(*pIcon, AfxToDevice(nSize, k)));
    pixmap.setDevicePixelRatio(k);
    return pixmap;
}

QPushButton* MakePushButton(const DialogControlTemplate& c, const QString& text, DialogWidget* pDialog) {
    auto* pButton = new QPushButton(text, pDialog);
    pButton->setAutoDefault(false); // Enter is the dialog's to handle
    if (c.kind == DlgCtrlKind::DefPushButton) {
        pButton->setDefault(true);
        pDialog->m_pDefault = pButton;
    }
    const int nID = c.id;
    QObject::connect(pButton, &QPushButton::clicked, pDialog, [pDialog, nID] {
        if (nID > 0)
            pDialog->RouteCommand(nID);
    });
    return pButton;
}

// The control of one template entry, without its position. Radio buttons join pGroup, which
// a group mark has cleared; the first radio button of a group creates it.
QWidget* MakeControl(const DialogControlTemplate& c, DialogWidget* pDialog, QButtonGroup*& pGroup) {
    const QString text = QString::fromUtf8(c.text != nullptr ? c.text : "");
    switch (c.kind) {
    case DlgCtrlKind::PushButton:
    case DlgCtrlKind::DefPushButton:
        return MakePushButton(c, text, pDialog);
    case DlgCtrlKind::Edit:
        return new QLineEdit(text, pDialog);
    case DlgCtrlKind::Static: {
        auto* pLabel = new QLabel(StaticText(c.text, c.marks), pDialog);
        pLabel->setTextFormat(Qt::PlainText);
        pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        pLabel->setWordWrap(true);
        return pLabel;
    }
    case DlgCtrlKind::StaticIcon: {
        auto* pLabel = new QLabel(pDialog);
        pLabel->setPixmap(IconPixmap(c.iconId, kIconSize, pDialog->devicePixelRatio()));
        return pLabel;
    }
    case DlgCtrlKind::AutoRadioButton: {
        auto* pRadio = new QRadioButton(text, pDialog);
        if (pGroup == nullptr) {
            pGroup = new QButtonGroup(pDialog);
            pGroup->setExclusive(true);
        }
        pGroup->addButton(pRadio);
        return pRadio;
    }
    case DlgCtrlKind::AutoCheckBox:
        return new QCheckBox(text, pDialog);
    }
    return new QWidget(pDialog);
}

// Dialog units: a quarter of the average width of the Latin letters, an eighth of the height.
struct DialogUnits {
    int nAverage;
    int nHeight;
    int X(int x) const { return MulDiv(x, nAverage, 4); }
    int Y(int y) const { return MulDiv(y, nHeight, 8); }
};

DialogUnits SetDialogFont(QWidget* pWidget, const DialogTemplate& tmpl) {
    AfxInstallFontSubstitutions();
    QFont font(QString::fromUtf8(tmpl.fontFace != nullptr ? tmpl.fontFace : ""));
    // Point sizes on the classic 96-dpi screen, so that layout and text keep their proportions.
    font.setPixelSize(MulDiv(tmpl.pointSize, 96, 72));
    pWidget->setFont(font);
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return DialogUnits{(metrics.horizontalAdvance(letters) / 26 + 1) / 2, metrics.height()};
}

// Tab visits the tab stops in template order; statics never take the focus.
void SetFocusPolicy(QWidget* pControl, const DialogControlTemplate& c, QWidget*& pPreviousTabStop) {
    if (c.kind == DlgCtrlKind::Static || c.kind == DlgCtrlKind::StaticIcon) {
        pControl->setFocusPolicy(Qt::NoFocus);
    } else if ((c.marks & DCS_TABSTOP) != 0) {
        pControl->setFocusPolicy(Qt::StrongFocus);
        if (pPreviousTabStop != nullptr)
            QWidget::setTabOrder(pPreviousTabStop, pControl);
        pPreviousTabStop = pControl;
    } else {
        pControl->setFocusPolicy(Qt::ClickFocus); // Tab passes it over
    }
}
} // namespace

QDialog* AfxBuildDialog(CDialog* pDlg, const DialogTemplate& tmpl, std::vector<AfxDlgControl>& controls) {
    auto* pWidget = new DialogWidget(pDlg);
    const DialogUnits du = SetDialogFont(pWidget, tmpl);
    pWidget->setWindowTitle(QString::fromUtf8(tmpl.caption != nullptr ? tmpl.caption : ""));
    pWidget->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    pWidget->setFixedSize(du.X(tmpl.cx), du.Y(tmpl.cy));

    QButtonGroup* pGroup = nullptr;
    QWidget* pPreviousTabStop = nullptr;
    for (const DialogControlTemplate& c : tmpl.controls) {
        if ((c.marks & DCS_GROUP) != 0)
            pGroup = nullptr; // a group mark begins the next group of radio buttons
        QWidget* pControl = MakeControl(c, pWidget, pGroup);
        if (c.kind == DlgCtrlKind::StaticIcon)
            pControl->setGeometry(du.X(c.x), du.Y(c.y), kIconSize,
                                  kIconSize); // an icon shows at its own size
        else
            pControl->setGeometry(du.X(c.x), du.Y(c.y), du.X(c.cx), du.Y(c.cy));
        SetFocusPolicy(pControl, c, pPreviousTabStop);
        controls.push_back(
            {c.id, c.kind, pControl, c.kind == DlgCtrlKind::AutoRadioButton ? pGroup : nullptr});
    }
    return pWidget;
}
