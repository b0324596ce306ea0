// The memory estimate: the same sums the run's allocations make, compared with what the system
// and the limits of `ulimit -v` and `ulimit -d` leave.
#include "render/MemoryEstimate.h"

#include "render/DeepOptions.h"
#include "render/StripEncoder.h"
#include "render/SuperSample.h"

#include <cstdio>
#include <cstring>

#include <sys/resource.h>

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// zlib's deflate state at window bits 15 and memory level 8, with its own bookkeeping.
constexpr double kDeflateState = (1 << 17) + (1 << 17) + 8 * 1024;
// glibc's stack for a new thread when RLIMIT_STACK sets none, and its guard page.
constexpr double kDefaultStack = 8.0 * kMiB;
constexpr double kGuardPage = 4096.0;
// glibc's reservation for each further arena on a 64-bit system (twice the largest mmap threshold).
constexpr double kArenaReservation = 64.0 * kMiB;

// A figure of /proc, in kB on a line that begins with the key; missing when it cannot be read.
std::optional<double> ProcKiB(const char* path, const char* key) {
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return std::nullopt;
    char line[256];
    std::optional<double> value;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        unsigned long long kib = 0;
        if (std::strncmp(line, key, n) == 0 && std::sscanf(line + n, " %llu kB", &kib) == 1) {
            value = static_cast<double>(kib) * 1024.0;
            break;
        }
    }
    std::fclose(f);
    return value;
}

std::optional<double> Limit(int resource) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return static_cast<double>(limit.rlim_cur);
}

std::string MiB(double bytes) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0f MiB", bytes / kMiB);
    return text;
}

} // namespace

namespace {

// A picture from sub-points: the picture's colours and done flags, every worker's rows, the
// kernel's column table of one grid row in every worker, and the kept counts.
void EstimateSubPoints(const RenderSettings& s, bool bCounts, RunMemoryEstimate* pE) {
    const SubPointGrid g = SubPointGridFor(s);
    const double W = g.picture.width;
    const double H = g.picture.height;
    const double K = g.k;
    const double gridW = g.grid.width;
    pE->pictureBytes = W * H * 4.0 + H;
    const double perWorker = gridW * (4.0 + (s.bSmooth != 0 ? 8.0 : 0.0) + K * 4.0);
    pE->workspaceBytes = s.nBands * perWorker;
    pE->tableBytes = s.nBands * (gridW * 8.0 + 256.0);
    pE->countBytes = bCounts ? (K * W) * (K * H) * 4.0 : 0.0;
}

} // namespace

RunMemoryEstimate EstimateRunMemory(const RenderSettings& s, int nEncoderThreads, bool bCounts) {
    RunMemoryEstimate e;
    e.nThreads = s.nBands + nEncoderThreads;
    // Each thread packs a strip and a few thousand pixels and keeps a deflate state; the window
    // holds four compressed strips per thread, and the writer one more.
    const double strip = static_cast<double>(StripEncoder::kStripBytes);
    const double compressed = strip + strip / 1000.0 + 64.0;
    const double perThread = strip + 4096.0 * 3.0 + kDeflateState + 4.0 * compressed;
    e.encoderBytes = nEncoderThreads * perThread + compressed;
    if (s.HasCenter() && UsesSubPoints(s)) {
        // The grid's workers each compute one grid row at a time with lanes of their own; the
        // engine tells what the grid's orbit and tables take, and what the workers' lanes do.
        EstimateSubPoints(s, bCounts, &e);
        e.bDeep = true;
        e.tableBytes = static_cast<double>(DeepMemoryNeeded(DeepGridViewOf(s), s.nBands));
        return e;
    }
    if (s.HasCenter()) {
        // One thread a band computes the pixels; the engine tells what its orbit and tables take.
        e.bDeep = true;
        e.countBytes = static_cast<double>(s.nWidth) * static_cast<double>(s.nHeight) * 4.0;
        e.tableBytes = static_cast<double>(DeepMemoryNeeded(DeepViewOf(s), s.nBands));
        return e;
    }
    if (UsesSubPoints(s)) {
        EstimateSubPoints(s, bCounts, &e);
        return e;
    }
    const CountImageSize size = CountImageSizeFor(s.region, s.nSize);
    const double W = size.width;
    e.countBytes = W * static_cast<double>(size.height) * 4.0;
    // A band without rows returns before it allocates its table.
    int nBandsWithRows = 0;
    for (std::int32_t k = 0; k < s.nBands; ++k) {
        const BandRows rows = BandRowsFor(s.region, size.height, k, s.nBands);
        nBandsWithRows += rows.end > rows.first ? 1 : 0;
    }
    e.tableBytes = nBandsWithRows * (W * 8.0 + 256.0);
    return e;
}

MemoryRoom MeasureMemoryRoom() {
    MemoryRoom room;
    room.available = ProcKiB("/proc/meminfo", "MemAvailable:");
    const std::optional<double> mapped = ProcKiB("/proc/self/status", "VmSize:");
    const std::optional<double> data = ProcKiB("/proc/self/status", "VmData:");
    if (const auto as = Limit(RLIMIT_AS))
        room.addressSpace = *as - mapped.value_or(0.0);
    if (const auto ds = Limit(RLIMIT_DATA))
        room.data = *ds - data.value_or(0.0);
    room.stackBytes = Limit(RLIMIT_STACK).value_or(kDefaultStack) + kGuardPage;
    room.arenaBytes = sizeof(void*) == 8 ? kArenaReservation : 0.0;
    return room;
}

std::string MemoryShortfall(const RunMemoryEstimate& need, const MemoryRoom& room) {
    const double total = need.Total();
    const double stacks = need.nThreads * room.stackBytes;
    const double reserved = stacks + need.nThreads * room.arenaBytes;
    std::string shortOf;
    if (room.available && total > *room.available)
        shortOf = ", more than the " + MiB(*room.available) + " of memory available";
    else if (room.addressSpace && total + reserved > *room.addressSpace)
        shortOf = ", and " + MiB(reserved) +
                  " of address space for its threads' stacks and allocation arenas, "
                  "more than the " +
                  MiB(*room.addressSpace) + " the address-space limit (ulimit -v) leaves";
    else if (room.data && total + stacks > *room.data)
        shortOf = ", and " + MiB(stacks) + " of thread stacks, more than the " + MiB(*room.data) +
                  " the data limit (ulimit -d) leaves";
    if (shortOf.empty())
        return {};
    const std::string subPoints =
        need.pictureBytes > 0.0
            ? ", the picture " + MiB(need.pictureBytes) + ", the sub-point rows " + MiB(need.workspaceBytes)
            : "";
    return "the run needs " + MiB(total) + " (the count image " + MiB(need.countBytes) +
           (need.bDeep ? ", the reference orbit and its tables " : ", the column tables ") +
           MiB(need.tableBytes) + ", the compression " + MiB(need.encoderBytes) + subPoints + ")" + shortOf;
}
