#pragma once
// The pages of a large new array mapped before it is filled (os::prepareForWrite), split over
// the threads that this thread's loops may use (thr::forEachRange), so that the kernel clears
// the fresh memory of a transient of millions of points on every processor. Parts are whole
// 2 MiB stretches, so huge pages stay whole; an array too short to split, or one made on a
// thread whose loops run on that thread alone, is left to be mapped by its first writes.
// Nothing is read or written. Header-only, as the arrays that use it are.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/os/memory.h"
#include "platform/threads/parallel_ranges.h"

namespace sig {

inline void prepareForWriteOnThreads(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kStretch = std::uintptr_t{1} << 21; // one huge page
    // Stretches a thread takes at least: below 32 MiB the array is not split.
    constexpr std::size_t kStretchesPerThread = 8;
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t last = first + bytes;
    const std::uintptr_t alignedFirst = first & ~(kStretch - 1);
    const auto stretches = static_cast<std::size_t>((last - alignedFirst + kStretch - 1) / kStretch);
    // Mapping the pages in a call of their own pays only when the call is split over several
    // threads. On one thread it clears every page in a pass before the fill, out of the cache,
    // and holds the process's map lock for reading all the while: a worker running beside
    // others (a batch worker) would stall the others' allocations, which then take the lock
    // one after another. Such an array asks for huge pages and has each page mapped by the
    // first write to it, cleared just before it is filled.
    if (stretches / kStretchesPerThread < 2 || thr::loopThreads() < 2) {
        os::preferHugePages(data, bytes);
        return;
    }
    thr::forEachRange(stretches, kStretchesPerThread, [&](std::size_t from, std::size_t to) {
        const std::uintptr_t begin = std::max(first, alignedFirst + from * kStretch);
        const std::uintptr_t end = std::min(last, alignedFirst + to * kStretch);
        if (end > begin)
            os::prepareForWrite(reinterpret_cast<void*>(begin), end - begin);
    });
}

// How a new large array's pages are had: all mapped at once on the threads of this thread's
// loops (prepareForWriteOnThreads, where that splits over several threads), or each by the
// caller's first write to it, for a caller whose first pass writes the whole array on those
// threads anyway (each page is then cleared just before it is written, while it is in the
// cache, instead of in a pass of its own). Huge pages are asked for either way.
enum class FreshPages { MapFirst, OnFirstWrite };

inline void prepareFreshPages(void* data, std::size_t bytes, FreshPages pages) {
    if (pages == FreshPages::MapFirst)
        prepareForWriteOnThreads(data, bytes);
    else
        os::preferHugePages(data, bytes);
}

} // namespace sig
