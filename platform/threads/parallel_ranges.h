#pragma once
// Splitting one long loop over threads of its own: body(begin, end) runs over contiguous
// parts of 0 .. count, the calling thread taking the first. Threads are started for the call
// and joined before it returns (not the program's pool, whose workers may be the very callers
// waiting here), so a body may be called from anywhere. Each index is visited exactly once
// and the parts do not overlap, so a body that writes only its own indexes gives the same
// result as one pass.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

#include "platform/threads/thread_pool.h"

namespace thr {

// Loops shorter than minimumPart per thread are not split (a thread costs tens of
// microseconds to start); at most maxThreads parts, and no more than the processors.
template <class Body>
void forEachRange(std::size_t count, std::size_t minimumPart, Body body, int maxThreads = 64) {
    const std::size_t byLength = minimumPart > 0 ? count / minimumPart : count;
    const int threads = static_cast<int>(std::clamp<std::size_t>(
        std::min<std::size_t>(byLength, static_cast<std::size_t>(std::min(processorCount(), maxThreads))), 1,
        64));
    if (threads <= 1) {
        body(std::size_t{0}, count);
        return;
    }
    const std::size_t part =
        (count + static_cast<std::size_t>(threads) - 1) / static_cast<std::size_t>(threads);
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) {
        const std::size_t begin = std::min(count, part * static_cast<std::size_t>(t));
        const std::size_t end = std::min(count, begin + part);
        if (begin >= end)
            continue;
        try {
            helpers.emplace_back([&body, begin, end] { body(begin, end); });
        } catch (const std::exception&) {
            body(begin, end); // no thread to be had: this one does the part
        }
    }
    body(std::size_t{0}, std::min(count, part));
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace thr
