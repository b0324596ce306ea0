// Zero-filled blocks for images that several threads fill at once.
#pragma once

#include <cstddef>

// A block of n elements of size bytes, every byte 0, that std::free releases; null when it cannot
// be had. Where the system offers large pages, a large block asks for them (a hint the system may
// refuse). The C library's allocator settings, which are the whole process's, are left alone.
void* AllocZeroedBlock(std::size_t n, std::size_t size);
