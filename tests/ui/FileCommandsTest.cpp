// The ファイル menu's picture commands driven through the real menu and the real save dialog, their
// files checked against the built quadralume-render.
#include "support/UiFixture.h"

#include "platform/Clipboard.h"
#include "platform/FileDialog.h"
#include "render/RenderProcess.h"
#include "res/Resource.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Qt and GLib are not built with ThreadSanitizer, so the synchronisation inside them (the reference
// counts of shared strings, the locks of the file dialog's own threads, GLib's allocator) is hidden
// from it, and the memory calls they make between their threads would look like races. Accesses
// made by the program's own code are still checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n"
           "called_from_lib:libQt6Widgets.so\n"
           "called_from_lib:libglib-2.0.so\n";
}

namespace {

constexpr const char kSave[] = "画像を保存(&S)...";
constexpr const char kCopy[] = "コマンドラインをコピー(&L)";

// The built quadralume-render, run with these arguments; the one place these tests start it.
RenderOutcome Render(const std::vector<std::string>& args) {
    return RunRender(args);
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The word of the line that starts with prefix, empty if none does.
std::string WordStarting(const std::string& line, const std::string& prefix) {
    for (const std::string& word : Words(line))
        if (word.rfind(prefix, 0) == 0)
            return word;
    return {};
}

// While it lives, this thread's writes meet the permission bits of files and folders even as root,
// whose override of them is taken out of the thread's effective capabilities and put back after.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &m_header, reduced);
    }
    ~WithoutPermissionOverride() { syscall(SYS_capset, &m_header, m_saved); }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
};

// While it lives, no file this process writes may grow beyond nBytes; a write past it fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t nBytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{nBytes, m_saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

class FileCommandsTest : public UiTest {
protected:
    void TearDown() override {
        CFileDialog::SetModalHook(nullptr);
        UiTest::TearDown();
    }

    // The ファイル popup of the frame's menu bar, its items' states brought up to date as when it opens.
    QMenu* FilePopup() {
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            auto* pBar = pWidget->isVisible() ? pWidget->findChild<QMenuBar*>() : nullptr;
            if (pBar == nullptr || pBar->actions().isEmpty())
                continue;
            QMenu* pPopup = pBar->actions()[0]->menu();
            Q_EMIT pPopup->aboutToShow();
            return pPopup;
        }
        return nullptr;
    }

    QAction* FileItem(const char* text) {
        QMenu* pPopup = FilePopup();
        if (pPopup == nullptr)
            return nullptr;
        for (QAction* pAction : pPopup->actions())
            if (pAction->text() == QString::fromUtf8(text))
                return pAction;
        return nullptr;
    }

    bool IsEnabled(const char* text) {
        QAction* pAction = FileItem(text);
        return pAction != nullptr && pAction->isEnabled();
    }

    // Chooses the item as a user would: only an enabled item does anything.
    void Choose(const char* text) {
        QAction* pAction = FileItem(text);
        ASSERT_NE(pAction, nullptr) << text;
        ASSERT_TRUE(pAction->isEnabled()) << text;
        pAction->trigger();
    }

    void StartAndFinish(UINT command) {
        m_pFrame->SendCommand(command);
        ASSERT_TRUE(AfxPumpEventsUntil([&] { return m_pApp->m_nTimerId == 0; }, 60000));
    }

    // Through the colour dialog, as shown from then on.
    void SetColors(int palette, int invert, int reverse) {
        OnNextDialog(
            [=](CDialog& dlg) {
                for (int id = IDC_PAL_BLUE; id <= IDC_PAL_NIGHT; ++id)
                    dlg.CheckDlgButton(id, id == IDC_PAL_BLUE + palette ? 1 : 0);
                dlg.CheckDlgButton(IDC_INVERT_BRIGHTNESS, invert);
                dlg.CheckDlgButton(IDC_REVERSE_ORDER, reverse);
            },
            IDOK);
        m_pFrame->SendCommand(ID_SET_COLOR);
    }

    // Chooses 画像を保存 and types path into the save dialog; a question whether to replace a
    // file is answered yes. Returns the messages shown.
    std::vector<std::string> SaveAs(const std::string& path) {
        std::vector<std::string> messages;
        AfxSetMessageBoxHook([&](const char* text, const char*, UINT) {
            messages.emplace_back(text);
            return IDOK;
        });
        m_bAskedToReplace = false;
        CFileDialog::SetModalHook([this, path](CFileDialog& dlg) {
            m_caption = dlg.GetCaption();
            m_filters = dlg.GetFilterTexts();
            m_suggested = dlg.GetFileNameText();
            dlg.SetFileNameText(path.c_str());
            QTimer::singleShot(0, [this] {
                if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    m_bAskedToReplace = true;
                    pBox->button(QMessageBox::Yes)->click();
                }
            });
            dlg.ClickButton(IDOK);
        });
        Choose(kSave);
        CFileDialog::SetModalHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        return messages;
    }

    std::string CopiedLine() {
        AfxSetClipboardText("");
        Choose(kCopy);
        return AfxGetClipboardText();
    }

    std::string m_caption;
    std::vector<std::string> m_filters;
    std::string m_suggested;
    bool m_bAskedToReplace = false;
};

TEST_F(FileCommandsTest, ItemsAreGreyedUntilARunHasFinishedAndSaveWhileOneGoesOn) {
    QMenu* pPopup = FilePopup();
    ASSERT_NE(pPopup, nullptr);
    const QList<QAction*> actions = pPopup->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->data().toUInt(), ID_APP_EXIT);
    EXPECT_FALSE(IsEnabled(kSave));
    EXPECT_FALSE(IsEnabled(kCopy));

    // Until the timer has seen the run end, the picture is not finished: no event is handled
    // between the start and the looks.
    m_pFrame->SendCommand(ID_QUALITY_LOW);
    m_pFrame->SendCommand(ID_CALC_START);
    EXPECT_FALSE(IsEnabled(kSave));
    EXPECT_FALSE(IsEnabled(kCopy));
    ASSERT_TRUE(AfxPumpEventsUntil([&] { return m_pApp->m_nTimerId == 0; }, 60000));
    EXPECT_TRUE(IsEnabled(kSave));
    EXPECT_TRUE(IsEnabled(kCopy));

    // During the next run, of a picture just as large, the line is still the last finished run's.
    m_pApp->SetRegion(-1, -1, 1, 1);
    m_pFrame->SendCommand(ID_CALC_START);
    EXPECT_FALSE(IsEnabled(kSave));
    EXPECT_TRUE(IsEnabled(kCopy));
    EXPECT_EQ(WordStarting(CopiedLine(), "--region="), "--region=-2,-2,2,2");
    ASSERT_TRUE(AfxPumpEventsUntil([&] { return m_pApp->m_nTimerId == 0; }, 60000));
    EXPECT_EQ(WordStarting(CopiedLine(), "--region="), "--region=-1,-1,1,1");

    // A cancelled dialog saves nothing.
    const ScratchFolder scratch;
    int nDialogs = 0;
    CFileDialog::SetModalHook([&](CFileDialog& dlg) {
        ++nDialogs;
        dlg.SetFileNameText((scratch / "cancelled.png").c_str());
        dlg.ClickButton(IDCANCEL);
    });
    Choose(kSave);
    EXPECT_EQ(nDialogs, 1);
    EXPECT_TRUE(scratch.Names().empty());
}

// After each run the colours and the settings change; the file and the line keep the run's
// region, size and inversion, and take the colours shown.
TEST_F(FileCommandsTest, SavedFileAndCopiedLineAreThoseOfQuadralumeRender) {
    struct Case {
        double x1, y1, x2, y2;
        const char* ratio; // null: a plain run
        int palette, invert, reverse;
        const char* typed; // the name typed into the dialog, in the scratch folder
        const char* args;  // what quadralume-render is given for the same picture
    };
    const Case cases[] = {
        {-2, -2, 2, 2, nullptr, 6, 1, 0, "window",
         "--region=-2,-2,2,2 --size=300 --palette=mono --invert-brightness --bands=3"},
        {-0.74, 0.11, -0.75, 0.1, "0.3", 7, 0, 1, "window.png",
         "--region=-0.75,0.10000000000000001,-0.73999999999999999,0.11 --size=300 --palette=night "
         "--reverse-order --inversion=0.29999999999999999 --bands=3"},
    };
    const ScratchFolder scratch;
    const std::string saved = scratch / "window.png";
    bool bFirst = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        m_pApp->SetRegion(c.x1, c.y1, c.x2, c.y2);
        m_pFrame->SendCommand(ID_QUALITY_LOW);
        if (c.ratio != nullptr) {
            OnNextDialog([&](CDialog& dlg) { dlg.SetDlgItemText(IDC_INVERT_RATIO, c.ratio); }, IDOK);
            StartAndFinish(ID_CALC_INVERT);
        } else {
            StartAndFinish(ID_CALC_START);
        }
        SetColors(c.palette, c.invert, c.reverse);
        m_pApp->SetRegion(0, 0, 1, 1);
        m_pFrame->SendCommand(ID_QUALITY_HIGH);

        EXPECT_TRUE(SaveAs(scratch / c.typed).empty());
        EXPECT_EQ(m_bAskedToReplace, !bFirst);
        EXPECT_EQ(m_caption, "画像を保存");
        EXPECT_EQ(m_filters, std::vector<std::string>{"PNG 画像 (*.png)"});
        EXPECT_EQ(m_suggested, "quadralume.png");
        bFirst = false;

        std::vector<std::string> args = Words(c.args);
        args.push_back("-o");
        args.push_back(scratch / "expected.png");
        ASSERT_EQ(Render(args).code, 0);
        const std::string expected = ReadFileBytes(scratch / "expected.png");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(ReadFileBytes(saved), expected);

        // The copied line, run as it stands but for the output's folder, writes the same file.
        const std::string line = CopiedLine();
        EXPECT_EQ(line, std::string("quadralume-render ") + c.args + " -o quadralume.png");
        std::vector<std::string> words = Words(line);
        ASSERT_GE(words.size(), 3u);
        ASSERT_EQ(words.back(), "quadralume.png");
        words.back() = scratch / "from-line.png";
        ASSERT_EQ(Render(std::vector<std::string>(words.begin() + 1, words.end())).code, 0);
        EXPECT_EQ(ReadFileBytes(scratch / "from-line.png"), expected);
        // And the saved file's own settings make it again.
        ASSERT_EQ(Render({"--from=" + saved, "-o", scratch / "from-file.png"}).code, 0);
        EXPECT_EQ(ReadFileBytes(scratch / "from-file.png"), expected);
    }
    EXPECT_EQ(scratch.Names(),
              (std::vector<std::string>{"expected.png", "from-file.png", "from-line.png", "window.png"}));
}

TEST_F(FileCommandsTest, FailedSaveShowsTheReasonAndLeavesTheOldFile) {
    m_pFrame->SendCommand(ID_QUALITY_LOW);
    StartAndFinish(ID_CALC_START);
    const ScratchFolder scratch;
    const std::string oldBytes = "the old file";
    enum class Kind { ReadOnlyFolder, MissingFolder, ParentIsAFile, FileTooLarge };
    struct Case {
        Kind kind;
        const char* reason;
    };
    const std::string notADirectory =
        std::string("ファイルを書き込めませんでした（") + std::strerror(ENOTDIR) + "）。";
    const Case cases[] = {
        {Kind::ReadOnlyFolder, "このフォルダーに書き込む権限がありません。"},
        {Kind::MissingFolder, "保存先のフォルダーが見つかりません。"},
        {Kind::ParentIsAFile, notADirectory.c_str()},
        {Kind::FileTooLarge, "ファイルが大きすぎます。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string folder = scratch / "folder";
        std::filesystem::create_directory(folder);
        const std::string old = folder + "/picture.png";
        WriteFileBytes(old, oldBytes);
        std::string target = old;
        std::vector<std::string> messages;
        if (c.kind == Kind::ReadOnlyFolder) {
            chmod(folder.c_str(), 0555);
            const WithoutPermissionOverride asAnyUser;
            messages = SaveAs(target);
            chmod(folder.c_str(), 0755);
        } else if (c.kind == Kind::MissingFolder || c.kind == Kind::ParentIsAFile) {
            target = (c.kind == Kind::MissingFolder ? folder + "/missing" : old) + "/picture.png";
            messages = SaveAs(target);
        } else {
            const FileSizeLimit limit(1000);
            messages = SaveAs(target);
        }
        EXPECT_EQ(messages,
                  std::vector<std::string>{"画像を保存できませんでした。\n" + target + "\n" + c.reason});
        EXPECT_EQ(ReadFileBytes(old), oldBytes);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"picture.png"});
        std::filesystem::remove_all(folder);
    }
}

} // namespace
