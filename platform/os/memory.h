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

} // namespace os
