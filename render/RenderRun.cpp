// The render program's run: the window program's image size, bands, workers and colour table,
// with the picture encoded while the lower bands still compute.
#include "render/RenderRun.h"

#include "app/BandWorkers.h"
#include "color/ColorTable.h"
#include "engine/CalcBand.h"
#include "engine/WinThreadCalc.h"
#include "platform/Memory.h"
#include "platform/Thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A small chunk, built whole and written in one go.
bool WriteChunk(OutputFile& out, const char* type, const std::uint8_t* pData, std::size_t n) {
    std::vector<std::uint8_t> chunk;
    AppendPngChunk(&chunk, type, pData, n);
    return out.Write(chunk.data(), chunk.size());
}

// One strip's chunk, written around its compressed bytes with the CRC the encoder took of them.
bool WriteImageDataChunk(OutputFile& out, const CompressedStrip& strip) {
    const PngChunkFrame frame = PngChunkFrameFor("IDAT", strip.bytes.size(), strip.crc);
    return out.Write(frame.head, sizeof frame.head) && out.Write(strip.bytes.data(), strip.bytes.size()) &&
           out.Write(frame.crc, sizeof frame.crc);
}

// The workers of one picture, one per band, started and stopped as the run control does it.
class BandWorkers {
public:
    ~BandWorkers() { Stop(); }

    bool Start(std::int32_t* pCounts, CountImageSize size, const RenderSettings& s) {
        m_nHeight = size.height;
        const InversionCircle circle =
            s.bInversion != 0 ? InversionCircleFor(s.region, s.inversionRatio) : InversionCircle{};
        m_workers = CreateBandWorkers(BandJob{pCounts, size, s.region, s.bInversion, circle}, s.nBands);
        if (m_workers.size() != static_cast<std::size_t>(s.nBands)) {
            // A band without its worker would stay 0: no picture rather than a wrong one. The
            // workers that exist abandon their bands at once.
            for (CWinThreadCalc* pWorker : m_workers)
                pWorker->m_bStop.store(1, std::memory_order_relaxed);
            ResumeBandWorkers(m_workers);
            Stop();
            return false;
        }
        // A band without rows has nothing to wait for. Were it waited for, the bands with rows could
        // all be done, and the workers stopped, before its worker is seen idle: its place would then
        // stay open, and the rows above it would never count as final.
        for (std::int32_t k = 0; k < s.nBands; ++k) {
            m_rows.push_back(BandRowsFor(s.region, size.height, k, s.nBands));
            m_done.push_back(m_rows.back().first == m_rows.back().end);
        }
        ResumeBandWorkers(m_workers);
        return true;
    }

    // Looks at the busy flags: the count rows, from the top, that are final, and how many rows
    // are done in all.
    void Poll(std::int64_t* pTopRows, std::int64_t* pDoneRows) {
        std::int64_t top = m_nHeight;
        std::int64_t done = 0;
        bool bContiguous = true;
        for (std::size_t k = m_rows.size(); k-- > 0;) {
            if (!m_done[k] && !m_bStopped)
                m_done[k] = m_workers[k]->m_bBusy.load(std::memory_order_acquire) == 0;
            if (m_done[k]) {
                done += m_rows[k].end - m_rows[k].first;
                if (bContiguous)
                    top = m_rows[k].first;
            } else {
                bContiguous = false;
            }
        }
        *pTopRows = m_nHeight - top;
        *pDoneRows = done;
        if (done == m_nHeight)
            Stop();
    }

    // Asks every worker to quit and waits until all threads have ended. The run control pauses
    // after each quit so that a window stays responsive; here nothing waits on the main thread.
    void Stop() {
        if (m_bStopped)
            return;
        m_bStopped = true;
        StopBandWorkers(m_workers, 0);
    }

private:
    std::int64_t m_nHeight = 0;
    std::vector<CWinThreadCalc*> m_workers;
    std::vector<BandRows> m_rows;
    std::vector<bool> m_done;
    bool m_bStopped = false;
};

// The progress line on a terminal: rows computed and written, time so far and time left.
class Progress {
public:
    Progress(bool bShow, std::int64_t nRows) : m_bShow(bShow), m_nRows(nRows) {}

    void Show(const char* what, std::int64_t nComputed, std::int64_t nWritten, bool bForce = false) {
        if (!m_bShow)
            return;
        const auto now = Clock::now();
        if (!bForce && now - m_last < std::chrono::milliseconds(250))
            return;
        m_last = now;
        const double elapsed = std::chrono::duration<double>(now - m_start).count();
        const double part = static_cast<double>(nComputed + nWritten) / (2.0 * static_cast<double>(m_nRows));
        char left[48] = "";
        if (part > 0.0 && part < 1.0)
            std::snprintf(left, sizeof left, ", about %.1f s left", elapsed * (1.0 - part) / part);
        std::fprintf(stderr, "\rquadralume-render: %s: rows computed %lld/%lld, written %lld, %.1f s%s\x1b[K",
                     what, static_cast<long long>(nComputed), static_cast<long long>(m_nRows),
                     static_cast<long long>(nWritten), elapsed, left);
        std::fflush(stderr);
        m_bShown = true;
    }

    void Clear() {
        if (m_bShown)
            std::fputs("\r\x1b[K", stderr);
        m_bShown = false;
    }

private:
    bool m_bShow;
    std::int64_t m_nRows;
    bool m_bShown = false;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_last{};
};

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// What the system says it can give without swapping, or 0 when it does not say.
double AvailableMemoryBytes() {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (f == nullptr)
        return 0.0;
    char line[256];
    double kib = 0.0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        unsigned long long value = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) {
            kib = static_cast<double>(value);
            break;
        }
    }
    std::fclose(f);
    return kib * 1024.0;
}

int ProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

} // namespace

PngJob PictureJob(const std::int32_t* pCounts, CountImageSize size, const RenderSettings& s, int nThreads) {
    ColorTable table;
    FillColorTable(table, s.nPalette, s.bInvertBrightness, s.bReverseOrder);
    const std::int64_t W = size.width;
    const std::int64_t H = size.height;
    PngJob job;
    job.format = PngFormat{static_cast<std::uint32_t>(W), static_cast<std::uint32_t>(H), 8, kPngColorRgb, 3};
    job.texts = SettingsToText(s);
    const std::string version = RenderVersionText();
    job.texts.emplace_back("Software", version.substr(0, version.size() - 1));
    job.nThreads = nThreads;
    // Picture row r (top row 0) is count row H - 1 - r: the plane's top edge comes first.
    job.pack = [table, pCounts, W, H](std::int64_t row, std::int64_t x0, std::int64_t x1,
                                      std::uint8_t* pOut) {
        ColorValue colors[4096];
        const std::int32_t* pCells = pCounts + static_cast<std::size_t>((H - 1 - row) * W);
        for (std::int64_t x = x0; x < x1; x += 4096) {
            const std::int64_t n = std::min<std::int64_t>(4096, x1 - x);
            MapCountsToColors(pCells + x, static_cast<std::size_t>(n), table, colors);
            for (std::int64_t k = 0; k < n; ++k) {
                const ColorValue c = colors[k];
                *pOut++ = static_cast<std::uint8_t>(c >> 16);
                *pOut++ = static_cast<std::uint8_t>(c >> 8);
                *pOut++ = static_cast<std::uint8_t>(c);
            }
        }
    };
    return job;
}

PngJob CountsJob(const std::int32_t* pCounts, CountImageSize size, const RenderSettings& s, int nThreads) {
    PngJob job = PictureJob(pCounts, size, s, nThreads);
    job.format.bitDepth = 16;
    job.format.colorType = kPngColorGrey;
    job.format.bytesPerPixel = 2;
    const std::int64_t W = size.width;
    const std::int64_t H = size.height;
    job.pack = [pCounts, W, H](std::int64_t row, std::int64_t x0, std::int64_t x1, std::uint8_t* pOut) {
        const std::int32_t* pCells = pCounts + static_cast<std::size_t>((H - 1 - row) * W);
        for (std::int64_t x = x0; x < x1; ++x) {
            const std::int32_t count = LoadCell(pCells + x);
            *pOut++ = static_cast<std::uint8_t>(count >> 8);
            *pOut++ = static_cast<std::uint8_t>(count);
        }
    };
    return job;
}

PngResult WritePng(OutputFile& out, const PngJob& job, const PngPoll& poll, const std::atomic<int>* pStop,
                   std::string* pMessage) {
    const auto writeFailed = [&] {
        *pMessage = out.Failure();
        return PngResult::Failed;
    };
    const std::vector<std::uint8_t> head = PngHead(job.format, job.texts);
    // The zlib stream's header: deflate with a 32 KiB window, no dictionary (0x7801 % 31 == 0).
    const std::uint8_t zlibHead[2] = {0x78, 0x01};
    if (!out.Write(head.data(), head.size()) || !WriteChunk(out, "IDAT", zlibHead, 2))
        return writeFailed();

    StripEncoder encoder(job.format, job.pack, job.nThreads, job.nLevel);
    const std::uint64_t stride = 1 + std::uint64_t{job.format.width} * job.format.bytesPerPixel;
    const std::int64_t height = job.format.height;
    std::uint64_t nTaken = 0;
    CompressedStrip strip;
    while (nTaken < encoder.StripCount()) {
        if (pStop->load(std::memory_order_relaxed) != 0)
            return PngResult::Stopped;
        const auto rowsWritten = static_cast<std::int64_t>(nTaken * StripEncoder::kStripBytes / stride);
        const std::int64_t ready = poll(rowsWritten);
        encoder.SetReadyRows(ready);
        // While rows are still computing, the busy flags are looked at every millisecond.
        const auto wait = std::chrono::milliseconds(ready < height ? 1 : 50);
        for (bool bFirst = true; encoder.TakeNext(&strip, bFirst ? wait : std::chrono::milliseconds(0));
             bFirst = false) {
            if (!WriteImageDataChunk(out, strip))
                return writeFailed();
            ++nTaken;
        }
        if (!encoder.Healthy()) {
            *pMessage = "memory ran short while compressing '" + out.Target() + "'";
            return PngResult::Failed;
        }
    }
    std::uint8_t trailer[4];
    PutPngU32(trailer, encoder.Adler());
    if (!WriteChunk(out, "IDAT", trailer, 4) || !WriteChunk(out, "IEND", nullptr, 0))
        return writeFailed();
    return PngResult::Written;
}

int RunRenderCommand(const RenderCommand& cmd, const std::atomic<int>* pStop, bool bProgress,
                     std::string* pMessage) {
    const RenderSettings& s = cmd.settings;
    const CountImageSize size = CountImageSizeFor(s.region, s.nSize);
    const std::size_t nCells = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
    // The system may promise more than it has and end the process once the pages are touched;
    // a block beyond what is available now is refused before that can happen.
    const double needBytes = static_cast<double>(nCells) * sizeof(std::int32_t);
    const double available = AvailableMemoryBytes();
    std::unique_ptr<std::int32_t, FreeDeleter> counts;
    if (!(available > 0.0 && needBytes > available))
        counts.reset(static_cast<std::int32_t*>(AllocZeroedBlock(nCells, sizeof(std::int32_t))));
    if (!counts) {
        char need[160];
        std::snprintf(need, sizeof need,
                      "the count image of %d x %d points needs %.0f MiB, more than memory allows", size.width,
                      size.height, needBytes / (1024.0 * 1024.0));
        *pMessage = need;
        return kExitFailed;
    }

    OutputFile picture;
    OutputFile countFile;
    if (!picture.Open(cmd.output)) {
        *pMessage = picture.Failure();
        return kExitFailed;
    }
    if (!cmd.countsOutput.empty() && !countFile.Open(cmd.countsOutput)) {
        *pMessage = countFile.Failure();
        return kExitFailed;
    }

    BandWorkers workers;
    if (!workers.Start(counts.get(), size, s)) {
        *pMessage = "a worker thread could not be started";
        return kExitFailed;
    }

    const PngJob job = PictureJob(counts.get(), size, s, ProcessorCount());
    const std::int64_t H = size.height;

    Progress progress(bProgress, H);
    std::int64_t nComputed = 0;
    const PngPoll pollBands = [&](std::int64_t rowsWritten) {
        std::int64_t top = 0;
        workers.Poll(&top, &nComputed);
        progress.Show("picture", nComputed, rowsWritten);
        return top;
    };
    const auto finish = [&](PngResult result) {
        progress.Clear();
        workers.Stop();
        if (result == PngResult::Stopped)
            return 128 + pStop->load();
        return kExitFailed;
    };
    PngResult result = WritePng(picture, job, pollBands, pStop, pMessage);
    if (result != PngResult::Written)
        return finish(result);

    if (!cmd.countsOutput.empty()) {
        const PngJob countJob = CountsJob(counts.get(), size, s, job.nThreads);
        const PngPoll allReady = [&](std::int64_t rowsWritten) {
            progress.Show("counts", H, rowsWritten);
            return H;
        };
        result = WritePng(countFile, countJob, allReady, pStop, pMessage);
        if (result != PngResult::Written)
            return finish(result);
    }
    progress.Clear();

    if (pStop->load() != 0)
        return finish(PngResult::Stopped);
    if (!picture.Commit()) {
        *pMessage = picture.Failure();
        return kExitFailed;
    }
    if (!cmd.countsOutput.empty() && !countFile.Commit()) {
        *pMessage = countFile.Failure();
        return kExitFailed;
    }
    return kExitDone;
}
