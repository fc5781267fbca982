#include "platform/threads/parallel_ranges.h"

#include <atomic>
#include <exception>
#include <memory>

namespace thr {

namespace {

thread_local int tlsThreadCap = 0;  // 0: no cap set on this thread
thread_local int tlsProcessors = 0; // 0: the processors this process may run on

// The parts of one loop. Workers that start after the loop is done find no part left and
// never touch the caller's body, which may be gone by then; the state itself lives as long
// as the last worker that holds it.
struct Parts {
    std::size_t count = 0;
    void (*call)(void*, std::size_t) = nullptr;
    void* context = nullptr;
    int cap = 0;        // the caller's thread cap, which the workers keep while they run its parts
    int processors = 0; // likewise the caller's processor count
    std::atomic<std::size_t> next{1}; // part 0 is the caller's
    std::atomic<std::size_t> done{0};
};

void finishOne(Parts& parts) {
    if (parts.done.fetch_add(1, std::memory_order_acq_rel) + 1 == parts.count) {
        parts.done.notify_all();
    }
}

void takeParts(Parts& parts) {
    const int outer = tlsThreadCap;
    const int outerProcessors = tlsProcessors;
    if (parts.cap > 0) {
        tlsThreadCap = parts.cap;
    }
    if (parts.processors > 0) {
        tlsProcessors = parts.processors;
    }
    for (;;) {
        const std::size_t i = parts.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= parts.count) {
            tlsThreadCap = outer;
            tlsProcessors = outerProcessors;
            return;
        }
        parts.call(parts.context, i);
        finishOne(parts);
    }
}

} // namespace

ScopedThreadCap::ScopedThreadCap(int maxThreads) : previous_(tlsThreadCap) {
    tlsThreadCap = std::clamp(maxThreads, 1, 64);
}

ScopedThreadCap::~ScopedThreadCap() {
    tlsThreadCap = previous_;
}

int threadCap() {
    return tlsThreadCap;
}

ScopedProcessorCount::ScopedProcessorCount(int processors) : previous_(tlsProcessors) {
    tlsProcessors = std::clamp(processors, 1, 64);
}

ScopedProcessorCount::~ScopedProcessorCount() {
    tlsProcessors = previous_;
}

int loopProcessors() {
    return tlsProcessors > 0 ? tlsProcessors : processorCount();
}

int loopThreads() {
    const int threads = std::min(loopProcessors(), 64);
    return tlsThreadCap > 0 ? std::min(threads, tlsThreadCap) : threads;
}

namespace detail {

void runParts(std::size_t count, int helpers, void (*call)(void*, std::size_t), void* context) {
    if (count == 0) {
        return;
    }
    std::shared_ptr<Parts> parts;
    try {
        parts = std::make_shared<Parts>();
    } catch (const std::exception&) {
        for (std::size_t i = 0; i < count; ++i) {
            call(context, i);
        }
        return;
    }
    parts->count = count;
    parts->call = call;
    parts->context = context;
    parts->cap = tlsThreadCap;
    parts->processors = tlsProcessors;
    if (count > 1) {
        ThreadPool& pool = defaultPool();
        const std::size_t wanted =
            std::min<std::size_t>(count - 1, static_cast<std::size_t>(std::max(0, helpers)));
        for (std::size_t h = 0; h < wanted; ++h) {
            try {
                if (pool.schedule([parts] { takeParts(*parts); }) < 0) {
                    break;
                }
            } catch (const std::exception&) {
                break; // no memory for the task: this thread does the parts
            }
        }
    }
    call(context, 0);
    finishOne(*parts);
    takeParts(*parts);
    for (std::size_t seen = parts->done.load(std::memory_order_acquire); seen != count;
         seen = parts->done.load(std::memory_order_acquire)) {
        parts->done.wait(seen, std::memory_order_acquire);
    }
}

} // namespace detail

} // namespace thr
