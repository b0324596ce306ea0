// Saving the window's picture with quadralume-render's own writer and settings text, and naming
// its command line; every call into render/ is here.
#include "ui/PictureFile.h"

#include "render/OutputFile.h"
#include "render/PngFile.h"
#include "render/RenderRun.h"
#include "render/RenderSettings.h"

#include <atomic>
#include <cerrno>

namespace {

// Both the file writer and the command line take their settings from here, which keeps the saved
// picture and the printed command in step. Flags are reduced to 0 or 1, so an invert value of 5
// becomes 1.
RenderSettings RenderSettingsOf(const RecordedRun& run, int nPalette, int bInvertBrightness,
                                int bReverseOrder) {
    RenderSettings s;
    s.region = run.region;
    s.nSize = run.nResolution;
    s.nPalette = nPalette;
    s.bInvertBrightness = bInvertBrightness != 0 ? 1 : 0;
    s.bReverseOrder = bReverseOrder != 0 ? 1 : 0;
    s.bInversion = run.bInversion != 0 ? 1 : 0;
    // Without inversion the ratio keeps the default of RenderSettings, whatever the run recorded.
    if (s.bInversion != 0)
        s.inversionRatio = run.inversionRatio;
    s.nBands = run.nBands;
    return s;
}

} // namespace

// Runs Open, WritePng and Commit in that order and stops at the first failure; *pErrno is cleared
// first, so it stays 0 on success.
bool WritePictureFile(const std::string& path, const PictureSource& source, int nThreads, int* pErrno) {
    *pErrno = 0;
    OutputFile out;
    if (!out.Open(path)) {
        *pErrno = out.FailureErrno();
        return false;
    }
    const RenderSettings settings =
        RenderSettingsOf(source.run, source.nPalette, source.bInvertBrightness, source.bReverseOrder);
    // A thread count of 0 or less becomes 1.
    const PngJob job = PictureJob(source.pCounts, source.size, settings, nThreads > 0 ? nThreads : 1);
    // The run has finished: every row is final from the start, and nothing asks to stop.
    const std::int64_t height = source.size.height;
    // The argument is ignored and the full height returned, so the writer has no rows to wait for.
    const PngPoll allRowsReady = [height](std::int64_t) { return height; };
    const std::atomic<int> noStop{0};
    std::string message;
    if (WritePng(out, job, allRowsReady, &noStop, &message) != PngResult::Written) {
        // Only a short memory fails the writer without a failed write behind it.
        *pErrno = out.FailureErrno() != 0 ? out.FailureErrno() : ENOMEM;
        // The error number is taken before this call, so it describes the failed write and not the
        // cleanup.
        out.Abandon();
        return false;
    }
    if (!out.Commit()) {
        *pErrno = out.FailureErrno();
        return false;
    }
    return true;
}

// Options that are off are left out: with size 800, only the order reversed and 4 bands, the
// region is followed by --size=800, the palette's name, --reverse-order, --bands=4 and the output.
std::string RenderCommandLine(const RecordedRun& run, int nPalette, int bInvertBrightness, int bReverseOrder,
                              const std::string& output) {
    const RenderSettings s = RenderSettingsOf(run, nPalette, bInvertBrightness, bReverseOrder);
    std::string line = "quadralume-render --region=" + RealToText(s.region.xMin) + "," +
                       RealToText(s.region.yMin) + "," + RealToText(s.region.xMax) + "," +
                       RealToText(s.region.yMax);
    line += " --size=" + std::to_string(s.nSize);
    line += " --palette=" + std::string(PaletteName(s.nPalette));
    if (s.bInvertBrightness != 0)
        line += " --invert-brightness";
    if (s.bReverseOrder != 0)
        line += " --reverse-order";
    if (s.bInversion != 0)
        line += " --inversion=" + RealToText(s.inversionRatio);
    line += " --bands=" + std::to_string(s.nBands);
    line += " -o " + output;
    return line;
}
