/*
 * Checks the locked value, the counter and the busy flag by having several threads update them at
 * once and comparing the totals afterwards. The first test joins its threads before it reads. The
 * second never waits on its pool: the flags alone tell it when a slot's result may be read.
 */
#include "platform/threads/thread_pool.h"
#include "platform/threads/thread_safe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ThreadSafe, ConcurrentUpdatesAreNotLost) {
    thr::ThreadSafe<long> total(0);
    thr::ThreadSafe<std::vector<int>> items;
    thr::Counter counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // The read and the write happen inside one with() call; a get() followed by a
                // set() could lose another thread's step. 8 threads of 2000 steps give 16000.
                total.with([](long& v) { ++v; });
                counter.increment();
            }
            items.with([t](std::vector<int>& v) { v.push_back(t); });
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(total.get(), 16000);
    EXPECT_EQ(counter.get(), 16000);
    EXPECT_EQ(items.with([](const std::vector<int>& v) { return v.size(); }), 8u);

    thr::ThreadSafe<std::string> text;
    EXPECT_EQ(text.get(), "");
    text.set("path");
    EXPECT_EQ(text.get(), "path");
    counter.set(3);
    EXPECT_EQ(counter.increment(), 4);
}

TEST(BusyFlag, WorkersPublishResultsBeforeClearingTheirFlag) {
    // Slots handed out and polled the way the phase search does: the scheduler
    // fills a slot only while its flag is clear; the worker writes its result
    // and clears its own flag last.
    constexpr int kSlots = 4;
    constexpr int kJobs = 200;
    thr::ThreadPool pool(kSlots);
    std::array<thr::BusyFlag, kSlots> busy;
    std::array<int, kSlots> input{};
    std::vector<double> results(kJobs, -1.0);
    std::array<int, kSlots> resultIndex{};

    int next = 0;
    for (;;) {
        bool anyBusy = false;
        for (int k = 0; k < kSlots; ++k) {
            if (busy[k].isBusy()) {
                anyBusy = true;
                continue;
            }
            if (next >= kJobs)
                continue;
            input[k] = next;
            resultIndex[k] = next;
            // Set before the task is scheduled: a quick worker could otherwise clear the flag
            // first, and this set would leave the slot busy for ever and the loop without end.
            busy[k].set();
            // Counts the slot just filled, so the pass that hands out job 199 cannot also end the
            // loop.
            anyBusy = true;
            pool.schedule([&, k] {
                results[static_cast<std::size_t>(resultIndex[k])] = std::sqrt(static_cast<double>(input[k]));
                busy[k].clear();
            });
            ++next;
        }
        if (!anyBusy && next >= kJobs)
            break;
        std::this_thread::yield();
    }
    for (int i = 0; i < kJobs; ++i)
        EXPECT_DOUBLE_EQ(results[static_cast<std::size_t>(i)], std::sqrt(static_cast<double>(i)));
    for (const thr::BusyFlag& f : busy)
        EXPECT_FALSE(f.isBusy());
}

} // namespace
