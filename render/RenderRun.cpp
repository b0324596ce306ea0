// The render program's run: the memory check, the files, the workers and the two images, with
// the picture encoded while the lower bands still compute.
#include "render/RenderRun.h"

#include "platform/Thread.h"
#include "render/BandPoller.h"
#include "render/DeepRun.h"
#include "render/MemoryEstimate.h"
#include "render/NpyFile.h"
#include "render/OutputFile.h"
#include "render/ProgressLine.h"
#include "render/SuperSample.h"

#include <memory>
#include <new>
#include <system_error>

namespace {

int ProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

// The note a message ends with when the picture had already gone where it cannot be taken back.
std::string SentNote(const OutputFile& picture) {
    return picture.HasSentBytes() ? "; part of the picture had already gone to standard output" : "";
}

// The run's state: its files, the count image and the workers, freed in the reverse order (the
// workers end before the count image goes).
class PictureRun {
public:
    PictureRun(const RenderCommand& cmd, const std::atomic<int>* pStop, bool bProgress, std::string* pMessage)
        : m_cmd(cmd), m_s(cmd.settings),
          m_size(m_s.HasCenter() ? CountImageSizeOf(m_s) : PictureSizeFor(m_s)), m_pStop(pStop),
          m_bProgress(bProgress), m_pMessage(pMessage) {}

    int Run();

private:
    int Fail(int code, const std::string& message) {
        *m_pMessage = message;
        return code;
    }
    bool HasCounts() const { return !m_cmd.countsOutput.empty(); }
    int Stopped() {
        *m_pMessage = SentNote(m_picture);
        return 128 + m_pStop->load();
    }
    int PrepareFiles();
    int AllocateCounts();
    int WriteImages();
    int ComputeDeep(ProgressLine& progress);
    int PrepareDeepGrid(ProgressLine& progress);
    int DeepStageEnded(DeepRunResult result, ProgressLine& progress, const char* what);
    int CommitFiles();

    const RenderCommand& m_cmd;
    const RenderSettings& m_s;
    const CountImageSize m_size;
    const std::atomic<int>* m_pStop;
    bool m_bProgress;
    std::string* m_pMessage;
    const int m_nThreads = ProcessorCount();
    OutputFile m_picture;
    OutputFile m_countFile;
    // The count image with the workers of its bands; a centre's picture uses only the image.
    BandPoller m_workers;
    std::int32_t* m_pCounts = nullptr;      // the cells of m_workers's image, once allocated
    std::unique_ptr<SubPointPicture> m_sub; // a picture made from sub-points, else null
};

// Both targets are looked up before anything is computed: a folder that cannot take them fails
// the run at once, and two names for one file are refused as a bad option.
int PictureRun::PrepareFiles() {
    if (!m_picture.Resolve(m_cmd.output))
        return Fail(kExitFailed, m_picture.Failure());
    if (HasCounts()) {
        if (!m_countFile.Resolve(m_cmd.countsOutput))
            return Fail(kExitFailed, m_countFile.Failure());
        if (m_picture.SameFileAs(m_countFile))
            return Fail(kExitUsage, "--counts: names the same file as -o");
    }
    return kExitDone;
}

// The system may promise more than it has and end the process once the pages are touched; a run
// beyond what is available now, or beyond the process's limits, is refused before that can happen.
int PictureRun::AllocateCounts() {
    const RunMemoryEstimate need = EstimateRunMemory(m_s, m_nThreads, HasCounts());
    const std::string shortfall = MemoryShortfall(need, MeasureMemoryRoom());
    if (!shortfall.empty())
        return Fail(kExitFailed, shortfall);
    if (UsesSubPoints(m_s)) {
        // A centre's grid gets its source once its reference orbit is made, after the blocks.
        m_sub = std::make_unique<SubPointPicture>(
            m_s, m_s.HasCenter() ? SubRowFill{} : ExactSubRowFill(m_s, SubPointGridFor(m_s)), HasCounts());
        std::string why;
        return m_sub->Allocate(m_s.nBands, &why) ? kExitDone : Fail(kExitFailed, why);
    }
    m_pCounts = m_workers.Allocate(m_size);
    if (m_pCounts == nullptr)
        return Fail(kExitFailed, "the count image of " + std::to_string(m_size.width) + " x " +
                                     std::to_string(m_size.height) + " points cannot be allocated");
    return kExitDone;
}

// A centre's picture is computed whole before it is encoded: the deep engine hands out tiles, not
// rows from the top.
int PictureRun::ComputeDeep(ProgressLine& progress) {
    return DeepStageEnded(ComputeDeepPicture(m_s, m_pCounts, m_pStop, progress), progress, "the picture");
}

// How a stage of the deep engine ended, as the run's result: stopped, short of memory, or done.
int PictureRun::DeepStageEnded(DeepRunResult result, ProgressLine& progress, const char* what) {
    if (result == DeepRunResult::Stopped) {
        progress.Clear();
        return Stopped();
    }
    if (result == DeepRunResult::Failed)
        return Fail(kExitFailed,
                    std::string("memory ran short while ") + what + " was computed; nothing was written");
    return kExitDone;
}

// A centre's sub-point grid: its reference orbit and tables, made once for all its rows.
int PictureRun::PrepareDeepGrid(ProgressLine& progress) {
    std::shared_ptr<const DeepPrepared> prepared;
    const int code =
        DeepStageEnded(::PrepareDeepGrid(m_s, m_pStop, progress, &prepared), progress, "the reference orbit");
    if (code == kExitDone)
        m_sub->SetFill(DeepSubRowFill(std::move(prepared)));
    return code;
}

int PictureRun::WriteImages() {
    const bool bSub = m_sub != nullptr;
    const bool bDeep = m_s.HasCenter();
    const std::int64_t H = m_size.height;
    ProgressLine progress(m_bProgress, H);
    if (bSub && bDeep) {
        if (const int code = PrepareDeepGrid(progress); code != kExitDone)
            return code;
    }
    if (bSub ? !m_sub->Start() : (!bDeep && !m_workers.Start(m_s)))
        return Fail(kExitFailed, "a worker thread could not be started; nothing was written");
    if (bDeep && !bSub) {
        if (const int code = ComputeDeep(progress); code != kExitDone)
            return code;
    }
    std::int64_t nComputed = bDeep && !bSub ? H : 0;
    const PngPoll pollBands = [&](std::int64_t rowsWritten) {
        std::int64_t top = H;
        if (bSub)
            m_sub->Poll(&top, &nComputed);
        else if (!bDeep)
            m_workers.Poll(&top, &nComputed);
        progress.Show("picture", nComputed, rowsWritten);
        return top;
    };
    PngResult result = WritePng(
        m_picture, bSub ? m_sub->PictureJob(m_nThreads) : PictureJob(m_pCounts, m_size, m_s, m_nThreads),
        pollBands, m_pStop, m_pMessage);
    if (result == PngResult::Written && HasCounts()) {
        // The count image of sub-points has K rows a picture row; the progress counts picture rows.
        const std::int64_t K = bSub ? m_sub->Grid().k : 1;
        const PngPoll allReady = [&](std::int64_t rowsWritten) {
            progress.Show("counts", H, rowsWritten / K);
            return H * K;
        };
        result = WriteCountImage(m_countFile, CountsFormatOf(m_cmd.countsOutput),
                                 bSub ? m_sub->Counts() : m_pCounts, bSub ? m_sub->CountsSize() : m_size, m_s,
                                 m_nThreads, allReady, m_pStop, m_pMessage);
    }
    progress.Clear();
    m_workers.Stop();
    if (bSub)
        m_sub->Stop();
    if (result == PngResult::Stopped || m_pStop->load() != 0)
        return Stopped();
    if (result == PngResult::Failed)
        return Fail(kExitFailed, *m_pMessage + SentNote(m_picture));
    return kExitDone;
}

// Both files are flushed before either is renamed, so that the step that can still fail after the
// first rename is the second rename alone, and the message then says what was put in place.
int PictureRun::CommitFiles() {
    if (!m_picture.Finish())
        return Fail(kExitFailed, m_picture.Failure());
    if (HasCounts() && !m_countFile.Finish())
        return Fail(kExitFailed, m_countFile.Failure() + SentNote(m_picture));
    if (m_pStop->load() != 0)
        return Stopped();
    if (!m_picture.Commit())
        return Fail(kExitFailed, m_picture.Failure());
    if (HasCounts() && !m_countFile.Commit()) {
        const std::string written = m_picture.ToStandardOutput() ? "the picture went to standard output"
                                                                 : m_picture.Shown() + " was written";
        return Fail(kExitFailed, m_countFile.Failure() + "; " + written);
    }
    return kExitDone;
}

int PictureRun::Run() {
    int code = PrepareFiles();
    if (code == kExitDone)
        code = AllocateCounts();
    if (code == kExitDone && !m_picture.Create())
        code = Fail(kExitFailed, m_picture.Failure());
    if (code == kExitDone && HasCounts() && !m_countFile.Create())
        code = Fail(kExitFailed, m_countFile.Failure());
    if (code == kExitDone)
        code = WriteImages();
    if (code == kExitDone)
        code = CommitFiles();
    return code;
}

} // namespace

int RunRenderCommand(const RenderCommand& cmd, const std::atomic<int>* pStop, bool bProgress,
                     std::string* pMessage) {
    pMessage->clear();
    // Whatever the system refuses part-way, a buffer or a thread, ends the run with one line; the
    // run's destructors end its threads and remove its temporary files first.
    try {
        PictureRun run(cmd, pStop, bProgress, pMessage);
        return run.Run();
    } catch (const std::bad_alloc&) {
        *pMessage = "memory ran short; nothing was written";
    } catch (const std::system_error& e) {
        *pMessage = std::string("a thread could not be started (") + e.what() + "); nothing was written";
    }
    return kExitFailed;
}
