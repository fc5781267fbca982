#pragma once
// Splitting one long loop over the program's pool: body(begin, end) runs over contiguous parts
// of 0 .. count, the calling thread taking the first part and then any part no worker of the
// pool has taken yet. The caller never waits for a worker to become free (a worker of the
// pool may itself be the caller; when every worker is busy the caller simply does every part
// itself), only for parts that workers have already started. Each index is visited exactly
// once and the parts depend on count, minimumPart and the thread count alone, so a body that
// writes only its own indexes gives the same result as one pass.
#include <algorithm>
#include <cstddef>

#include "platform/threads/thread_pool.h"

namespace thr {

// Caps the threads of this thread's parallel loops (forEachRange) and of the transforms it
// runs while it lives (at least 1): a worker that already runs beside others, such as a batch
// worker, keeps its loops to itself.
class ScopedThreadCap {
public:
    explicit ScopedThreadCap(int maxThreads);
    ~ScopedThreadCap();
    ScopedThreadCap(const ScopedThreadCap&) = delete;
    ScopedThreadCap& operator=(const ScopedThreadCap&) = delete;

private:
    int previous_;
};

// The cap of the innermost ScopedThreadCap on this thread; 0 when there is none.
int threadCap();

// Runs this thread's parallel loops and transforms, and those of the parts it hands to the
// pool's workers, as on a machine of this many processors (1 to 64) while it lives, whatever
// the processors this process may run on: the thread counts that follow from it are used as
// they are, oversubscribing where there are fewer. Tests of threaded code choose their
// worker counts with it.
class ScopedProcessorCount {
public:
    explicit ScopedProcessorCount(int processors);
    ~ScopedProcessorCount();
    ScopedProcessorCount(const ScopedProcessorCount&) = delete;
    ScopedProcessorCount& operator=(const ScopedProcessorCount&) = delete;

private:
    int previous_;
};

// The worker counts that tests of threaded code run at, beside one worker: small machines,
// this project's build machines, and a lab's largest.
inline constexpr int kTestedWorkerCounts[] = {1, 2, 3, 4, 8, 15, 16, 32, 64};

// The processors this thread's loops count with: those of the innermost ScopedProcessorCount,
// else those this process may run on (thr::processorCount()).
int loopProcessors();

// The threads a loop on this thread may use: loopProcessors(), at most the cap, at most 64.
int loopThreads();

namespace detail {

// Calls call(context, i) once for each i in 0 .. parts, part 0 on this thread first, the
// others on this thread and on up to `helpers` workers of the default pool; returns when
// every call has returned.
void runParts(std::size_t parts, int helpers, void (*call)(void*, std::size_t), void* context);

} // namespace detail

// Loops shorter than minimumPart per thread are not split; at most maxThreads parts, and no
// more than loopThreads().
template <class Body>
void forEachRange(std::size_t count, std::size_t minimumPart, Body body, int maxThreads = 64) {
    const std::size_t byLength = minimumPart > 0 ? count / minimumPart : count;
    const int threads = static_cast<int>(std::clamp<std::size_t>(
        std::min<std::size_t>(byLength, static_cast<std::size_t>(std::min(loopThreads(), maxThreads))), 1,
        64));
    if (threads <= 1) {
        body(std::size_t{0}, count);
        return;
    }
    struct Context {
        Body* body;
        std::size_t part;
        std::size_t count;
    };
    Context context{
        &body, (count + static_cast<std::size_t>(threads) - 1) / static_cast<std::size_t>(threads), count};
    const std::size_t parts = (count + context.part - 1) / context.part;
    detail::runParts(
        parts, threads - 1,
        [](void* c, std::size_t i) {
            const Context& ctx = *static_cast<const Context*>(c);
            const std::size_t begin = i * ctx.part;
            (*ctx.body)(begin, std::min(ctx.count, begin + ctx.part));
        },
        &context);
}

// Runs body(i) once for each i in 0 .. parts, part 0 on this thread first; up to maxThreads - 1
// workers of the pool (no more than loopThreads() in all) take the other parts one at a time as
// they come free, and this thread takes every part none has taken yet. With many more parts
// than threads, a worker that starts late or is held up on a busy machine holds back at most
// the part it has started.
template <class Body> void forEachPart(std::size_t parts, int maxThreads, Body body) {
    const int threads = std::clamp(std::min(loopThreads(), maxThreads), 1, 64);
    if (threads <= 1 || parts <= 1) {
        for (std::size_t i = 0; i < parts; ++i)
            body(i);
        return;
    }
    detail::runParts(
        parts, threads - 1, [](void* b, std::size_t i) { (*static_cast<Body*>(b))(i); }, &body);
}

} // namespace thr
