/*
 * Exercises the thread pool with small pools local to each test and, at the end, the shared
 * default one. The fixture makes the test's own thread the user-interface thread, so a call a task
 * posts there runs when that thread waits with ProcessEvents, drains the queue or destroys the
 * pool. Tasks write to locals captured by reference, so a test waits for them, or lets the pool
 * go, before it reads the results. Where a pool must be seen unfinished, a promise holds a worker
 * until the test releases it.
 */
#include "platform/threads/thread_pool.h"
#include "platform/threads/thread_safe.h"
#include "platform/threads/ui_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

namespace {

class ThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        thr::markUiThread();
        while (thr::runPostedCalls() > 0) {
        }
    }
    void TearDown() override {
        // A pump installed by a test refers to that test's locals, so it must be gone before
        // anything waits with ProcessEvents again.
        thr::setEventPump({});
        while (thr::runPostedCalls() > 0) {
        }
    }
};

TEST_F(ThreadPoolTest, ScheduleAndWaitInBothModes) {
    for (thr::WaitMode mode : {thr::WaitMode::Block, thr::WaitMode::ProcessEvents}) {
        thr::ThreadPool pool(3);
        EXPECT_EQ(pool.threadCount(), 3);
        // Each task writes its own element, so the array needs no lock; the waits below order
        // those writes before the reads.
        std::array<int, 12> results{};
        std::set<int> ids;
        for (int i = 0; i < 12; ++i) {
            const int id = pool.schedule([&results, i] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                results[static_cast<std::size_t>(i)] = i * i;
            });
            EXPECT_GT(id, 0);
            ids.insert(id);
        }
        EXPECT_EQ(ids.size(), 12u);
        pool.wait(*ids.begin(), mode);
        EXPECT_TRUE(pool.isDone(*ids.begin()));
        pool.waitAll(mode);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(results[static_cast<std::size_t>(i)], i * i);
        for (int id : ids)
            EXPECT_TRUE(pool.isDone(id));
    }
}

TEST_F(ThreadPoolTest, EmptyTaskAndUnknownIds) {
    thr::ThreadPool pool(1);
    EXPECT_EQ(pool.schedule({}), -1);
    pool.wait(-1, thr::WaitMode::Block);
    pool.wait(12345, thr::WaitMode::ProcessEvents);
    // An id that was never handed out counts as done, so even a limit of zero gives true.
    EXPECT_TRUE(pool.wait(12345, thr::WaitMode::Block, 0.0));
    pool.waitAll(thr::WaitMode::Block);
}

TEST_F(ThreadPoolTest, ProcessEventsWaitRunsPostedCallsMeanwhile) {
    // The task needs the user-interface thread before it can finish, as a
    // file dialog shown for a worker does.
    thr::ThreadPool pool(2);
    std::thread::id askedOn;
    int answer = 0;
    // The task cannot end until this thread has run the inner call, so the wait on its id has to
    // run posted calls itself.
    const int id = pool.schedule([&] {
        answer = thr::callOnUiThread([&] {
            askedOn = std::this_thread::get_id();
            return 42;
        });
    });
    pool.wait(id, thr::WaitMode::ProcessEvents);
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(askedOn, std::this_thread::get_id());
}

TEST_F(ThreadPoolTest, ProcessEventsWaitUsesInstalledPump) {
    std::atomic<int> pumped{0};
    thr::setEventPump([&] { ++pumped; });
    thr::ThreadPool pool(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The task keeps the only worker until the promise is set, so the 0.05 s wait is bound to run
    // out and give false.
    const int id = pool.schedule([released] { released.wait(); });
    EXPECT_FALSE(pool.wait(id, thr::WaitMode::ProcessEvents, 0.05));
    EXPECT_GE(pumped.load(), 1);
    EXPECT_FALSE(pool.isDone(id));
    release.set_value();
    EXPECT_TRUE(pool.wait(id, thr::WaitMode::Block, 30.0));
}

TEST_F(ThreadPoolTest, TimedBlockWaitGivesUpThenSucceeds) {
    thr::ThreadPool pool(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const int blocker = pool.schedule([released] { released.wait(); });
    // With one worker this task cannot start while the blocker runs, so isDone() is false below
    // whatever the timing.
    const int queued = pool.schedule([] {});
    EXPECT_FALSE(pool.wait(blocker, thr::WaitMode::Block, 0.02));
    EXPECT_FALSE(pool.isDone(queued));
    release.set_value();
    EXPECT_TRUE(pool.wait(queued, thr::WaitMode::Block, 30.0));
}

TEST_F(ThreadPoolTest, DestructorRunsQueuedTasksAndTheirUiCalls) {
    // Both counts outlive the inner scope, since tasks still write to them while the pool is being
    // destroyed. uiCalls can be a plain int because only this thread changes it.
    thr::Counter done;
    int uiCalls = 0;
    {
        thr::ThreadPool pool(2);
        for (int i = 0; i < 20; ++i)
            pool.schedule([&done] { done.increment(); });
        // Without the destructor running posted calls this task would never end.
        pool.schedule([&] {
            thr::callOnUiThread([&] { ++uiCalls; });
            done.increment();
        });
    }
    EXPECT_EQ(done.get(), 21);
    EXPECT_EQ(uiCalls, 1);
}

TEST_F(ThreadPoolTest, TasksMayScheduleTasks) {
    thr::ThreadPool pool(2);
    // Declared after the pool and so destroyed before it: waitAll() has to see the tasks end
    // first. The total is the outer task's 1 plus 5 inner ones.
    thr::Counter done;
    pool.schedule([&] {
        for (int i = 0; i < 5; ++i)
            pool.schedule([&] { done.increment(); });
        done.increment();
    });
    // Each inner task is scheduled before the outer one counts as done.
    pool.waitAll(thr::WaitMode::Block);
    EXPECT_EQ(done.get(), 6);
}

TEST(ThreadPoolDefaults, DefaultPoolAndProcessorCount) {
    EXPECT_GE(thr::processorCount(), 1);
    thr::ThreadPool& pool = thr::defaultPool();
    EXPECT_EQ(&pool, &thr::defaultPool());
    EXPECT_GE(pool.threadCount(), 4);
    std::atomic<int> ran{0};
    std::vector<int> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(pool.schedule([&] { ++ran; }));
    // Waits on its own ids alone, as the default pool is shared with the rest of the program.
    for (int id : ids)
        pool.wait(id, thr::WaitMode::Block);
    EXPECT_EQ(ran.load(), 8);
}

} // namespace
