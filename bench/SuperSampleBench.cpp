// Cost of supersampled and smooth pictures of quadralume-render against the plain one (their peak
// memory is measured in MemoryBench.cpp).
#include "render/RenderRun.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

std::string ScratchPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("quadralume-subpoint-bench-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// The inflated image data of a PNG file, empty when it cannot be read.
std::vector<std::uint8_t> ImageData(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> packed;
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(file.data() + pos);
        const std::uint32_t length = (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        if (std::memcmp(p + 4, "IDAT", 4) == 0)
            packed.insert(packed.end(), p + 8, p + 8 + length);
        pos += 12 + std::size_t{length};
    }
    std::vector<std::uint8_t> out;
    z_stream z{};
    if (packed.empty() || inflateInit(&z) != Z_OK)
        return out;
    z.next_in = packed.data();
    z.avail_in = static_cast<uInt>(packed.size());
    std::uint8_t buffer[1 << 16];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::vector<std::uint8_t>{};
}

RenderCommand CommandOf(std::int32_t nSize, std::int32_t k, int bSmooth, const std::string& output) {
    RenderCommand cmd;
    cmd.settings.nSize = nSize;
    cmd.settings.nSuperSample = k;
    cmd.settings.bSmooth = bSmooth;
    cmd.settings.nBands = static_cast<std::int32_t>(std::thread::hardware_concurrency());
    cmd.output = output;
    return cmd;
}

// The default region at 2000 points, K = range(0), smooth when range(1) is 1. Before it is timed,
// the counts the picture is made of are checked against those of the plain picture at K times
// the size.
void BM_RenderSubPoints(benchmark::State& state) {
    const auto k = static_cast<std::int32_t>(state.range(0));
    const int bSmooth = static_cast<int>(state.range(1));
    const std::string path = ScratchPath("picture.png");
    std::atomic<int> stop{0};
    std::string message;
    RenderCommand checked = CommandOf(2000, k, bSmooth, ScratchPath("checked.png"));
    checked.countsOutput = ScratchPath("counts.png");
    RenderCommand large = CommandOf(2000 * k, 1, 0, ScratchPath("large.png"));
    large.countsOutput = ScratchPath("large-counts.png");
    if (RunRenderCommand(checked, &stop, false, &message) != kExitDone ||
        RunRenderCommand(large, &stop, false, &message) != kExitDone) {
        state.SkipWithError(message.c_str());
        return;
    }
    const bool bSame = ImageData(checked.countsOutput) == ImageData(large.countsOutput);
    for (const std::string& p : {checked.output, checked.countsOutput, large.output, large.countsOutput})
        std::filesystem::remove(p);
    if (!bSame) {
        state.SkipWithError("the sub-points differ from the picture at K times the size");
        return;
    }
    const RenderCommand cmd = CommandOf(2000, k, bSmooth, path);
    for (auto _ : state) {
        if (RunRenderCommand(cmd, &stop, false, &message) != kExitDone)
            state.SkipWithError(message.c_str());
    }
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    std::filesystem::remove(path);
}
BENCHMARK(BM_RenderSubPoints)
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->ArgNames({"k", "smooth"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A small deep picture given by its centre, beside the point i at 1e-50 with 2000 iterations, at
// 640 x 480 pixels: K = range(0), smooth when range(1) is 1, on 4 threads (a busy machine shares
// its processors too unevenly for more to time well).
void BM_RenderDeepSubPoints(benchmark::State& state) {
    RenderCommand cmd = CommandOf(640, static_cast<std::int32_t>(state.range(0)),
                                  static_cast<int>(state.range(1)), ScratchPath("deep.png"));
    cmd.settings.centerRe = "3.1e-51";
    cmd.settings.centerIm = "1.00000000000000000000000000000000000000000000000000027";
    cmd.settings.radius = "1e-50";
    cmd.settings.nWidth = 640;
    cmd.settings.nHeight = 480;
    cmd.settings.nIterations = 2000;
    cmd.settings.nBands = 4;
    std::atomic<int> stop{0};
    std::string message;
    for (auto _ : state) {
        if (RunRenderCommand(cmd, &stop, false, &message) != kExitDone)
            state.SkipWithError(message.c_str());
    }
    std::filesystem::remove(cmd.output);
}
BENCHMARK(BM_RenderDeepSubPoints)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"k", "smooth"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
