/*
 * Checks the posted-call queue with real threads: where calls run, in which order, and what
 * waiting, hooks and cross-thread calls with results do. The queue and its hooks are one state
 * shared by the whole process, so the fixture marks the test's own thread and drains the queue
 * before and after each test. Workers are joined before the values they wrote are compared.
 */
#include "platform/threads/ui_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class UiQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first: on a thread other than the marked one runPostedCalls returns 0, and the
        // loop would end without draining anything.
        thr::markUiThread();
        // One round leaves the calls posted during it for the next, so rounds repeat until one
        // runs nothing.
        while (thr::runPostedCalls() > 0) {
        }
    }
    void TearDown() override {
        // The hooks hold references to locals of the finished test, so they go before the drain,
        // in which a call may post again and run the wakeup.
        thr::setPostedCallWakeup({});
        thr::setEventPump({});
        while (thr::runPostedCalls() > 0) {
        }
    }
};

TEST_F(UiQueueTest, CallPostedFromWorkerRunsOnUiThreadDuringRunPostedCalls) {
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        EXPECT_FALSE(thr::onUiThread());
        thr::postToUiThread([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    });
    worker.join();
    EXPECT_TRUE(thr::onUiThread());
    EXPECT_FALSE(ran);
    EXPECT_EQ(thr::runPostedCalls(), 1u);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(UiQueueTest, PostingNeverRunsInlineAndKeepsOrder) {
    std::vector<int> order;
    thr::postToUiThread([&] { order.push_back(1); });
    thr::postToUiThread([&] {
        order.push_back(2);
        // Posted while a round runs: waits for the next round.
        thr::postToUiThread([&] { order.push_back(4); });
    });
    thr::postToUiThread([&] { order.push_back(3); });
    thr::postToUiThread({}); // ignored
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(thr::runPostedCalls(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(thr::runPostedCalls(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(thr::runPostedCalls(), 0u);
}

TEST_F(UiQueueTest, NestedRoundRunsTheRestInOrder) {
    // A posted call that processes events (as a modal popup does) runs the
    // calls queued behind it first; none runs twice or out of order.
    std::vector<int> order;
    thr::postToUiThread([&] {
        order.push_back(1);
        thr::runPostedCalls();
    });
    thr::postToUiThread([&] { order.push_back(2); });
    thr::postToUiThread([&] { order.push_back(3); });
    // The outer round counts only its own call: the nested one took 2 and 3 off the queue, so the
    // outer finds it empty and returns 1.
    EXPECT_EQ(thr::runPostedCalls(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(UiQueueTest, WorkersNeitherRunPostedCallsNorPumpEvents) {
    int ran = 0;
    int pumped = 0;
    thr::setEventPump([&] { ++pumped; });
    thr::postToUiThread([&] { ++ran; });
    std::thread worker([&] {
        EXPECT_EQ(thr::runPostedCalls(), 0u);
        thr::pumpEvents();
    });
    worker.join();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(pumped, 0);
    thr::pumpEvents();
    EXPECT_EQ(pumped, 1);
    EXPECT_EQ(ran, 0); // the installed pump replaced the default
    thr::setEventPump({});
    thr::pumpEvents(); // default pump: the posted calls
    EXPECT_EQ(ran, 1);
}

TEST_F(UiQueueTest, WaitForPostedCallsAndWakeupHook) {
    EXPECT_FALSE(thr::waitForPostedCalls(0.02));
    EXPECT_FALSE(thr::waitForPostedCalls(0.0));

    std::atomic<int> wakes{0};
    thr::setPostedCallWakeup([&] { ++wakes; });
    std::thread worker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        thr::postToUiThread([] {});
    });
    EXPECT_TRUE(thr::waitForPostedCalls(30.0));
    // The wait can end before the worker reaches the hook, which runs after the call is queued and
    // signalled; joining first makes the count final.
    worker.join();
    EXPECT_EQ(wakes.load(), 1);
    // Waiting takes nothing off the queue, so the call is still there to be run.
    EXPECT_TRUE(thr::waitForPostedCalls(0.0));
    EXPECT_EQ(thr::runPostedCalls(), 1u);
}

TEST_F(UiQueueTest, CallOnUiThreadReturnsResultToWorker) {
    std::string fromWorker;
    std::thread::id voidCallRanOn;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        fromWorker = thr::callOnUiThread(
            [] { return std::string("ran on ") + (thr::onUiThread() ? "ui" : "worker"); });
        thr::callOnUiThread([&] { voidCallRanOn = std::this_thread::get_id(); });
        finished = true;
    });
    // The worker blocks in callOnUiThread until this loop runs its call. The timeout lets the loop
    // look at finished again, since setting it posts nothing.
    while (!finished)
        if (thr::waitForPostedCalls(1.0))
            thr::runPostedCalls();
    worker.join();
    EXPECT_EQ(fromWorker, "ran on ui");
    EXPECT_EQ(voidCallRanOn, std::this_thread::get_id());

    // Already on the user-interface thread: inline, nothing queued.
    EXPECT_EQ(thr::callOnUiThread([] { return 7; }), 7);
    EXPECT_FALSE(thr::waitForPostedCalls(0.0));
}

// A plain TEST, because the fixture's SetUp would mark the thread before the body ran.
TEST(UiQueueUnmarked, EveryThreadCountsAsUiThreadUntilMarked) {
    // Runs first in its own process under CTest; in a shared process another
    // test may already have marked the thread, which this test then skips.
    if (!thr::onUiThread())
        GTEST_SKIP();
    bool workerIsUi = false;
    std::thread([&] { workerIsUi = thr::onUiThread(); }).join();
    if (!workerIsUi)
        GTEST_SKIP() << "a user-interface thread is already marked";
    thr::markUiThread();
    std::thread([&] { workerIsUi = thr::onUiThread(); }).join();
    EXPECT_FALSE(workerIsUi);
}

} // namespace
