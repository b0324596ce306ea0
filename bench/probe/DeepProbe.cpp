// Computes one deep picture in a process of its own and prints its wall time and a checksum of its
// counts, to be timed process to process beside other programs:
//   quadralume_deep_probe RE IM RADIUS WIDTH HEIGHT ITERATIONS [THREADS [noskips]]
#include "engine/DeepPicture.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s RE IM RADIUS WIDTH HEIGHT ITERATIONS [THREADS [noskips]]\n", argv[0]);
        return 2;
    }
    const DeepView view{
        argv[1], argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoll(argv[6])};
    if (const auto reason = CheckDeepView(view)) {
        std::fprintf(stderr, "%s\n", reason->c_str());
        return 2;
    }
    const int nThreads =
        argc > 7 ? std::atoi(argv[7]) : static_cast<int>(std::thread::hardware_concurrency());
    std::vector<std::int32_t> counts(static_cast<size_t>(view.width) * view.height, 0);
    std::atomic<std::int32_t> stop{0};
    const auto start = std::chrono::steady_clock::now();
    DeepStats stats;
    DeepOptions options;
    options.bBla = !(argc > 8 && std::string(argv[8]) == "noskips");
    if (!ComputeDeepCounts(view, counts.data(), nThreads, stop, nullptr, options, &stats))
        return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uint64_t sum = 0;
    for (std::int32_t c : counts)
        sum = sum * 31 + static_cast<std::uint32_t>(c);
    std::printf("%.3f s (pixels %.3f s), %d threads, checksum %016llx, %lld iterations in %lld steps, "
                "reference %lld at %d bits\n",
                seconds, stats.pixelSeconds, nThreads, static_cast<unsigned long long>(sum),
                static_cast<long long>(stats.nIterations), static_cast<long long>(stats.nSteps),
                static_cast<long long>(stats.nReference), stats.nPrecision);
    return 0;
}
