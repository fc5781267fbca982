#include "platform/threads/parallel_ranges.h"
#include "platform/threads/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Every index once, in contiguous parts that do not overlap, for counts around the split
// sizes; the parts are those of count, minimumPart and the thread count alone.
TEST(ForEachRange, VisitsEveryIndexOnceInContiguousParts) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4095},
                                    std::size_t{4096}, std::size_t{4097}, std::size_t{100003}}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> visits(count);
        std::mutex lock;
        std::set<std::pair<std::size_t, std::size_t>> parts;
        thr::forEachRange(count, 1024, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                visits[i].fetch_add(1);
            const std::lock_guard guard(lock);
            parts.insert({begin, end});
        });
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(visits[i].load(), 1) << i;
        std::size_t next = 0;
        for (const auto& [begin, end] : parts) {
            EXPECT_EQ(begin, next);
            next = end;
        }
        EXPECT_EQ(next, count);
    }
}

// A cap of one keeps the loop on the calling thread; a cap travels with the parts to the
// workers that take them, so a loop inside a part keeps to it too.
TEST(ForEachRange, ObeysTheThreadCapOfTheCaller) {
    {
        const thr::ScopedThreadCap cap(1);
        EXPECT_EQ(thr::loopThreads(), 1);
        int calls = 0;
        const std::thread::id caller = std::this_thread::get_id();
        thr::forEachRange(1 << 20, 1, [&](std::size_t begin, std::size_t end) {
            ++calls;
            EXPECT_EQ(begin, 0u);
            EXPECT_EQ(end, std::size_t{1} << 20);
            EXPECT_EQ(std::this_thread::get_id(), caller);
        });
        EXPECT_EQ(calls, 1);
    }
    EXPECT_EQ(thr::threadCap(), 0);
    const thr::ScopedProcessorCount processors(8);
    const thr::ScopedThreadCap cap(2);
    std::atomic<int> parts{0};
    std::atomic<int> wrongCap{0};
    thr::forEachRange(1 << 16, 1, [&](std::size_t, std::size_t) {
        parts.fetch_add(1);
        if (thr::threadCap() != 2 || thr::loopProcessors() != 8)
            wrongCap.fetch_add(1);
    });
    EXPECT_EQ(parts.load(), 2);
    EXPECT_EQ(wrongCap.load(), 0);
}

// A processor count set on a thread is the one its loops split by, whatever the machine has
// (oversubscribing a small one), under the cap, and it ends with its scope.
TEST(ForEachRange, SplitsByTheProcessorCountTheCallerSets) {
    const int machine = thr::loopProcessors();
    EXPECT_EQ(machine, thr::processorCount());
    for (const int workers : thr::kTestedWorkerCounts) {
        SCOPED_TRACE(workers);
        const thr::ScopedProcessorCount processors(workers);
        EXPECT_EQ(thr::loopThreads(), workers);
        std::atomic<int> parts{0};
        std::atomic<int> wrong{0};
        thr::forEachRange(1 << 16, 1, [&](std::size_t, std::size_t) {
            parts.fetch_add(1);
            if (thr::loopProcessors() != workers)
                wrong.fetch_add(1);
        });
        EXPECT_EQ(parts.load(), workers);
        EXPECT_EQ(wrong.load(), 0);
        const thr::ScopedThreadCap cap(3);
        EXPECT_EQ(thr::loopThreads(), std::min(workers, 3));
    }
    EXPECT_EQ(thr::loopProcessors(), machine);
}

// Every part once, on at most maxThreads threads, the caller's first; a cap of one keeps every
// part on the caller, in order.
TEST(ForEachPart, RunsEveryPartOnceOnAtMostTheThreadsAsked) {
    const std::thread::id caller = std::this_thread::get_id();
    for (const std::size_t parts : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{1000}}) {
        SCOPED_TRACE(parts);
        std::vector<std::atomic<int>> visits(parts);
        std::mutex lock;
        std::set<std::thread::id> threads;
        std::thread::id firstPart;
        thr::forEachPart(parts, 4, [&](std::size_t i) {
            visits[i].fetch_add(1);
            const std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
            if (i == 0)
                firstPart = std::this_thread::get_id();
        });
        for (std::size_t i = 0; i < parts; ++i)
            ASSERT_EQ(visits[i].load(), 1) << i;
        EXPECT_LE(threads.size(), 4u);
        if (parts > 0) {
            EXPECT_EQ(firstPart, caller);
        }
    }
    const thr::ScopedThreadCap cap(1);
    std::vector<std::size_t> order;
    thr::forEachPart(50, 4, [&](std::size_t i) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(i);
    });
    ASSERT_EQ(order.size(), 50u);
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i);
}

// Loops started from inside the pool's own workers, more of them than the pool has threads,
// all finish: a caller never waits for a free worker.
TEST(ForEachRange, LoopsOnEveryPoolWorkerAtOnceFinish) {
    thr::ThreadPool& pool = thr::defaultPool();
    const int tasks = 3 * pool.threadCount();
    std::vector<long long> sums(static_cast<std::size_t>(tasks), 0);
    std::vector<int> ids;
    for (int t = 0; t < tasks; ++t) {
        ids.push_back(pool.schedule([&sums, t] {
            std::atomic<long long> sum{0};
            thr::forEachRange(100000, 100, [&](std::size_t begin, std::size_t end) {
                long long s = 0;
                for (std::size_t i = begin; i < end; ++i)
                    s += static_cast<long long>(i);
                sum.fetch_add(s);
            });
            sums[static_cast<std::size_t>(t)] = sum.load();
        }));
    }
    for (const int id : ids)
        pool.wait(id, thr::WaitMode::Block);
    for (const long long s : sums)
        EXPECT_EQ(s, 100000LL * 99999LL / 2);
}

} // namespace
