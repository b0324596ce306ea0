// Zero-filled blocks: calloc, with large blocks offered large pages.
#include "platform/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// From this size on a block asks for large pages; smaller ones are left as they come.
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

// Whether the system hands out large pages to mappings that ask for them.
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

// Asked once: the answer does not change while the program runs.
bool AskForLargePages() {
    static std::once_flag s_once;
    static bool s_bOffered = false;
    std::call_once(s_once, [] { s_bOffered = LargePagesOffered(); });
    return s_bOffered;
}

} // namespace

void* AllocZeroedBlock(std::size_t n, std::size_t size) {
    const bool bLargePages = AskForLargePages();
    void* p = std::calloc(n, size);
#if defined(__linux__)
    // calloc has checked that n * size does not overflow.
    if (p != nullptr && bLargePages && n * size >= kLargeBlock) {
        const auto first = reinterpret_cast<std::uintptr_t>(p);
        constexpr std::uintptr_t kPage = 4096;
        const std::uintptr_t begin = (first + kPage - 1) & ~(kPage - 1);
        const std::uintptr_t end = (first + n * size) & ~(kPage - 1);
        // Only a hint: where it is refused, the block is still sound.
        if (end > begin)
            (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    (void)bLargePages;
#endif
    return p;
}
