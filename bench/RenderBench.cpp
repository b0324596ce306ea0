// Speed of quadralume-render at 2000, 8000 and 16000 points: the whole program's run, the compute
// alone, and the PNG encoding alone at several zlib levels, each picture checked before it is timed.
#include "app/FractalApp.h"
#include "engine/WinThreadCalc.h"
#include "render/OutputFile.h"
#include "render/RenderRun.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One application object for all the sizes: its count image is the window program's.
CFractalApp& App() {
    // Built on the first call and kept until the process ends, so the resolution, count image and
    // workers one benchmark leaves behind are what the next one finds.
    static CFractalApp s_app;
    return s_app;
}

// Computes the default region at nSize points through the run control and waits until idle.
void ComputeToIdle(std::int32_t nSize) {
    CFractalApp& app = App();
    app.m_nResolution = nSize;
    app.StartRun();
    for (CWinThreadCalc* pWorker : app.m_workers) {
        // Workers are polled in turn. The order does not matter, as the loop ends only when each
        // has been seen idle. The acquire load comes before callers read the counts the workers
        // wrote.
        while (pWorker->m_bBusy.load(std::memory_order_acquire) != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

RenderSettings SettingsOf(std::int32_t nSize) {
    RenderSettings s;
    s.nSize = nSize;
    // The same number of bands as the application's own run, because BM_RenderWhole compares the
    // command's picture with that run's counts.
    s.nBands = App().m_nThreads;
    return s;
}

std::string ScratchPath(const char* name) {
    // The process id keeps two benchmark processes running at once from writing the same file.
    return (std::filesystem::temp_directory_path() /
            ("quadralume-render-bench-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// Whether the PNG at path holds exactly the rows the job packs: its image data inflated a piece at
// a time and compared with the rows packed afresh, so that no full-size copy is held.
bool PngHoldsJobRows(const std::string& path, const PngJob& job) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A PNG begins with an 8-byte signature. A file that could not be opened reads as empty and is
    // turned away here too.
    if (file.size() < 8)
        return false;
    // Zeroed, because inflateInit reads the allocator fields (null selects zlib's own) and the
    // input fields.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    const std::uint64_t rowBytes = std::uint64_t{job.format.width} * job.format.bytesPerPixel;
    // One byte more than the pixels: each PNG row starts with its filter type. At 2000 points and
    // 3 bytes per pixel that makes 6001.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes + 1));
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(rowBytes + 1));
    std::uint32_t nRow = 0;
    std::size_t filled = 0;
    bool bOk = true;
    int rc = Z_OK;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the next one starts
    // 12 + length bytes on.
    for (std::size_t pos = 8; bOk && rc != Z_STREAM_END && pos + 12 <= file.size();) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(file.data() + pos);
        // Big-endian: 00 00 20 00 is 8192. The first byte is widened to unsigned before its shift,
        // since 128 or more shifted by 24 would overflow an int.
        const std::uint32_t length = (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        // All IDAT chunks together carry one zlib stream, and a chunk may end in the middle of a
        // row, so z, filled and rc live outside the loop over chunks.
        if (std::memcmp(p + 4, "IDAT", 4) == 0) {
            z.next_in = const_cast<Bytef*>(p + 8);
            z.avail_in = length;
            while (bOk && z.avail_in > 0 && rc != Z_STREAM_END) {
                z.next_out = row.data() + filled;
                z.avail_out = static_cast<uInt>(row.size() - filled);
                rc = inflate(&z, Z_NO_FLUSH);
                if (rc != Z_OK && rc != Z_STREAM_END)
                    bOk = false;
                // With a row of 6001 bytes, 4000 inflated so far leave room for 2001 in the next
                // call. A call never writes past the current row, so it completes one row at most.
                filled = row.size() - z.avail_out;
                if (filled == row.size()) {
                    // Filter type 0 means unfiltered bytes. Rows are compared without undoing a
                    // filter, so a picture written with another filter type fails the check.
                    expected[0] = 0;
                    job.pack(nRow, 0, job.format.width, expected.data() + 1);
                    bOk = bOk && nRow < job.format.height && row == expected;
                    ++nRow;
                    filled = 0;
                }
            }
        }
        pos += 12 + std::size_t{length};
    }
    inflateEnd(&z);
    // A stream cut short never reaches Z_STREAM_END, and one that ends early with too few rows
    // fails the row count.
    return bOk && rc == Z_STREAM_END && nRow == job.format.height;
}

void BM_RenderWhole(benchmark::State& state) {
    const auto nSize = static_cast<std::int32_t>(state.range(0));
    const std::string path = ScratchPath("whole.png");
    RenderCommand cmd;
    cmd.settings = SettingsOf(nSize);
    cmd.output = path;
    std::atomic<int> stop{0};
    std::string message;
    // This untimed run makes the file that is checked below.
    if (RunRenderCommand(cmd, &stop, false, &message) != kExitDone) {
        state.SkipWithError(message.c_str());
        return;
    }
    ComputeToIdle(nSize);
    const CFractalApp& app = App();
    const PngJob job = PictureJob(app.m_run.Counts(), app.m_run.Size(), cmd.settings, 1);
    if (!PngHoldsJobRows(path, job)) {
        state.SkipWithError("the picture differs from the window program's counts");
        return;
    }
    // Ends the application's workers before the timing, so that the loop runs the command without
    // them.
    App().StopWorkers();
    for (auto _ : state) {
        if (RunRenderCommand(cmd, &stop, false, &message) != kExitDone)
            state.SkipWithError(message.c_str());
    }
    // Read before the remove; every pass wrote to this same path, so this is the last pass's file.
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    std::filesystem::remove(path);
}
BENCHMARK(BM_RenderWhole)->Arg(2000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderCompute(benchmark::State& state) {
    const auto nSize = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ComputeToIdle(nSize);
        // Timed by hand to leave StopWorkers out, while StartRun and the wait for the last worker
        // are in.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        App().StopWorkers();
    }
}
BENCHMARK(BM_RenderCompute)->Arg(2000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseManualTime();

// The encoding alone, every row ready from the start: size, zlib level, encoder threads (0: one
// per processor).
void BM_RenderEncode(benchmark::State& state) {
    const auto nSize = static_cast<std::int32_t>(state.range(0));
    ComputeToIdle(nSize);
    const CFractalApp& app = App();
    PngJob job = PictureJob(app.m_run.Counts(), app.m_run.Size(), SettingsOf(nSize),
                            static_cast<int>(std::thread::hardware_concurrency()));
    job.nLevel = static_cast<int>(state.range(1));
    // Zero keeps the processor count already given to PictureJob.
    if (state.range(2) != 0)
        job.nThreads = static_cast<int>(state.range(2));
    const std::string path = ScratchPath("encode.png");
    std::atomic<int> stop{0};
    std::string message;
    // Reports the full height at the first poll, so the encoder never waits for rows.
    const PngPoll allReady = [&](std::int64_t) { return std::int64_t{job.format.height}; };
    std::uintmax_t bytes = 0;
    {
        // Committed, unlike the timed passes, because the size and the check need the finished
        // file at path.
        OutputFile out;
        if (!out.Open(path) || WritePng(out, job, allReady, &stop, &message) != PngResult::Written ||
            !out.Commit()) {
            state.SkipWithError("the picture could not be written");
            return;
        }
        bytes = std::filesystem::file_size(path);
        if (!PngHoldsJobRows(path, job)) {
            state.SkipWithError("the picture does not decode to its rows");
            return;
        }
        std::filesystem::remove(path);
    }
    for (auto _ : state) {
        OutputFile out;
        if (!out.Open(path) || WritePng(out, job, allReady, &stop, &message) != PngResult::Written)
            state.SkipWithError("the picture could not be written");
        // The timed passes end without Commit, so its cost is not measured.
        out.Abandon();
    }
    // Three bytes per pixel before compression: 12,000,000 at 2000 points, so a file of 3,000,000
    // bytes gives a ratio of 4. The byte rate counts these raw bytes, which keeps it comparable
    // between zlib levels.
    const double raw = static_cast<double>(job.format.width) * job.format.height * 3.0;
    state.counters["file_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["ratio"] = raw / static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raw));
}
// Twelve combinations of size and level on all processors, then level 1 on a single thread at two
// sizes, to show what the threads gain. Real time is used because the encoder's threads work
// outside the benchmark's own.
BENCHMARK(BM_RenderEncode)
    ->ArgsProduct({{2000, 8000, 16000}, {1, 2, 3, 6}, {0}})
    ->Args({2000, 1, 1})
    ->Args({8000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
