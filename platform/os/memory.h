#pragma once
// Memory services of the operating system for large arrays.
#include <cstddef>

namespace os {

// Asks the kernel to back a freshly allocated large array (1 MiB or more) with huge pages
// where they fit and to map all its pages in one call, before a read or a computation fills
// it, instead of taking a fault on every page during the first pass. Only whole pages
// inside [data, data + bytes) are touched; a refusal is ignored (the array is then filled
// page by page as usual). Nothing is read or written.
void prepareForWrite(void* data, std::size_t bytes);

// Only the first half of prepareForWrite: asks for huge pages where they fit in a freshly
// allocated large array, and leaves each page to be mapped by the first write to it.
void preferHugePages(void* data, std::size_t bytes);

// bytes of memory for a large array, its start on a huge-page boundary (2 MiB) when it is
// 2 MiB or more, else on a 64-byte one, so that preferHugePages covers all of it but its
// last partial huge page: an array placed anywhere has up to 2 MiB at either end that only
// ordinary pages can back, a fault for every 4 KiB of it. Null when the memory cannot be had
// or bytes is 0. Contents undefined; freed with freeLargeBlock.
void* allocateLargeBlock(std::size_t bytes) noexcept;
void freeLargeBlock(void* block) noexcept;

} // namespace os
