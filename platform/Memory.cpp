// Zero-filled blocks: calloc, with large blocks mapped fresh and offered large pages.
#include "platform/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// From this size on a block gets pages of its own; smaller ones come from the heap as usual.
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

// Whether the system hands out large pages to mappings that ask for them. Without them, faulting
// in a fresh block page by page from many threads costs more than zeroing it in one go.
bool LargePagesOffered() {
#if defined(__linux__)
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    if (!std::getline(file, line))
        return false;
    return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
#else
    return false;
#endif
}

bool UseFreshLargeBlocks() {
    static std::once_flag s_once;
    static bool s_bFresh = false;
    std::call_once(s_once, [] {
#if defined(__GLIBC__) && defined(__linux__)
        // A fixed threshold keeps the allocator from moving large blocks back to the heap after
        // the first one is freed; a heap block would be zeroed by calloc on the caller's thread.
        if (LargePagesOffered())
            s_bFresh = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlock)) == 1;
#endif
    });
    return s_bFresh;
}

} // namespace

void* AllocZeroedBlock(std::size_t n, std::size_t size) {
    const bool bFresh = UseFreshLargeBlocks();
    void* p = std::calloc(n, size);
#if defined(__linux__)
    // calloc has checked that n * size does not overflow.
    if (p != nullptr && bFresh && n * size >= kLargeBlock) {
        const auto first = reinterpret_cast<std::uintptr_t>(p);
        constexpr std::uintptr_t kPage = 4096;
        const std::uintptr_t begin = (first + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t end = (first + n * size) & ~(kPage - 1);
        // Only a hint: where it is refused, the block is still sound.
        if (end > begin)
            (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    (void)bFresh;
#endif
    return p;
}
