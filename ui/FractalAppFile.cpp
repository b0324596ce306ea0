// The application object's file commands: saving the finished picture, and copying the command
// line that makes it again with quadralume-render.
#include "app/FractalApp.h"

#include "platform/Clipboard.h"
#include "platform/Dialog.h"
#include "platform/FileDialog.h"
#include "ui/PictureFile.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr const char kSuggestedName[] = "quadralume.png";
constexpr const char kPngFilter[] = "PNG 画像 (*.png)|*.png||";

// The points of a run's count image; none for a run whose picture would be empty.
CountImageSize PictureSizeOf(const RecordedRun& run) {
    return CountImageSizeFor(run.region, run.nResolution);
}

// The run whose picture is on show, finished and holding a point; null before the first run has
// finished and while a run goes on.
const RecordedRun* ShownFinishedRun(const CFractalApp& app) {
    const RecordedRun* pRun = app.m_runRecord.LastFinished();
    if (!app.m_runRecord.IsCurrentFinished() || pRun == nullptr)
        return nullptr;
    int nWidth = 0;
    int nHeight = 0;
    app.GetImageSize(nWidth, nHeight);
    // The count image must be the run's own, and hold a point.
    const CountImageSize size = PictureSizeOf(*pRun);
    if (nWidth < 1 || nHeight < 1 || size.width != nWidth || size.height != nHeight)
        return nullptr;
    return pRun;
}

// The finished picture on show, its counts copied out of the application's count image into counts.
std::optional<PictureSource> FinishedPicture(const CFractalApp& app, std::vector<std::int32_t>& counts) {
    const RecordedRun* pRun = ShownFinishedRun(app);
    if (pRun == nullptr)
        return std::nullopt;
    PictureSource source;
    source.size = PictureSizeOf(*pRun);
    const std::size_t nCells =
        static_cast<std::size_t>(source.size.width) * static_cast<std::size_t>(source.size.height);
    counts.resize(nCells);
    for (std::size_t k = 0; k < nCells; ++k)
        counts[k] = app.GetCount(static_cast<int>(k));
    source.pCounts = counts.data();
    source.run = *pRun;
    app.GetColorSettings(source.nPalette, source.bInvertBrightness, source.bReverseOrder);
    return source;
}

// The run whose command line can be copied: the last finished one, if its picture holds a point.
const RecordedRun* CopyableRun(const CFractalApp& app) {
    const RecordedRun* pRun = app.m_runRecord.LastFinished();
    if (pRun == nullptr)
        return nullptr;
    const CountImageSize size = PictureSizeOf(*pRun);
    return size.width > 0 && size.height > 0 ? pRun : nullptr;
}

// Why a save failed, in the words of the program's other messages.
std::string SaveFailureReason(int nErrno) {
    switch (nErrno) {
    case EACCES:
    case EPERM:
        return "このフォルダーに書き込む権限がありません。";
    case ENOENT:
        return "保存先のフォルダーが見つかりません。";
    case ENOSPC:
    case EDQUOT:
        return "ディスクの空き容量が足りません。";
    case EROFS:
        return "読み取り専用の場所には保存できません。";
    case EISDIR:
        return "同じ名前のフォルダーがあります。";
    case EFBIG:
        return "ファイルが大きすぎます。";
    case ENOMEM:
        return "メモリが足りません。";
    case 0:
        return "ファイルを書き込めませんでした。";
    default:
        // The system's own words name the rarer faults better than any general text.
        return std::string("ファイルを書き込めませんでした（") + std::strerror(nErrno) + "）。";
    }
}

} // namespace

void CFractalApp::OnUpdateFileSavePicture(CCmdUI* pCmdUI) {
    pCmdUI->Enable(ShownFinishedRun(*this) != nullptr ? TRUE : FALSE);
}

void CFractalApp::OnUpdateFileCopyCommandLine(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CopyableRun(*this) != nullptr ? TRUE : FALSE);
}

void CFractalApp::OnFileSavePicture() {
    // A greyed item sends nothing, but the command can still arrive by other roads.
    if (ShownFinishedRun(*this) == nullptr)
        return;
    CFileDialog dlg(FALSE, "png", kSuggestedName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kPngFilter);
    dlg.m_strTitle = "画像を保存";
    if (dlg.DoModal() != IDOK)
        return;
    // The dialog is modal, so no run can have started meanwhile; the picture is taken only now,
    // with the colours as they are shown when the file is written.
    const std::string path = dlg.GetPathName();
    int nErrno = 0;
    try {
        std::vector<std::int32_t> counts;
        const std::optional<PictureSource> picture = FinishedPicture(*this, counts);
        if (!picture || WritePictureFile(path, *picture, m_nThreads, &nErrno))
            return;
    } catch (const std::bad_alloc&) {
        // The copy of the counts, or a buffer of the writer; the temporary file is gone again.
        nErrno = ENOMEM;
    } catch (const std::system_error& error) {
        // A thread of the writer's could not be started.
        nErrno = error.code().value();
    }
    const std::string text = "画像を保存できませんでした。\n" + path + "\n" + SaveFailureReason(nErrno);
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CFractalApp::OnFileCopyCommandLine() {
    const RecordedRun* pRun = CopyableRun(*this);
    if (pRun == nullptr)
        return;
    const std::string line =
        RenderCommandLine(*pRun, m_nPalette, m_bInvertBrightness, m_bReverseOrder, kSuggestedName);
    AfxSetClipboardText(line.c_str());
}
