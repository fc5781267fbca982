/*
 * Allocates large arrays and advises the kernel on how to back them with pages. A block from
 * allocateLargeBlock starts where huge pages can begin if it is big enough; preferHugePages or
 * prepareForWrite is then called on it before the first write, because pages already mapped gain
 * little from the advice. Failed advice is ignored and changes no contents.
 */
#include "platform/os/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace os {

namespace {

constexpr std::size_t kSmall = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{1} << 21;

} // namespace

void preferHugePages(void* data, std::size_t bytes) {
    if (bytes < kSmall)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t last = first + bytes;
    constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
    // Rounds the start up and the end down to 2 MiB, so neighbouring memory is left out: 4 MiB
    // starting at address 3 MiB give the range 4 to 6 MiB, one huge page.
    const std::uintptr_t hugeBegin = (first + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t hugeEnd = last & ~(kHuge - 1);
    if (hugeEnd > hugeBegin)
        (void)madvise(reinterpret_cast<void*>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
}

void prepareForWrite(void* data, std::size_t bytes) {
    if (bytes < kSmall)
        return;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return;
    // The advice must come before the pages are populated, or they would be mapped as ordinary
    // ones.
    preferHugePages(data, bytes);
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t last = first + bytes;
    const auto pageSize = static_cast<std::uintptr_t>(page);
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t begin = (first + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = last & ~(pageSize - 1);
    if (end > begin)
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
}

void* allocateLargeBlock(std::size_t bytes) noexcept {
    if (bytes == 0)
        return nullptr;
    // The alignment costs address space only: the allocator maps the block with room to move
    // its start, and the room is never touched.
    void* block = nullptr;
    // posix_memalign reports failure by its return value, and its blocks are released with plain
    // free, as freeLargeBlock does.
    if (posix_memalign(&block, bytes >= kHugePage ? kHugePage : 64, bytes) != 0)
        return nullptr;
    return block;
}

void freeLargeBlock(void* block) noexcept {
    std::free(block);
}

} // namespace os
