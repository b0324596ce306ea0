// Zero-filled blocks for images that several threads fill at once.
#pragma once

#include <cstddef>

// A block of n elements of size bytes, every byte 0, that std::free releases; null when it cannot
// be had. Large blocks are taken fresh from the system, which supplies their pages already zeroed
// as each is first written, so the threads that fill a block share the zeroing instead of the
// caller doing it alone; where the system offers large pages, the block asks for them.
void* AllocZeroedBlock(std::size_t n, std::size_t size);
