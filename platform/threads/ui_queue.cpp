/*
 * Keeps one process-wide queue of functions that other threads hand to the user-interface thread.
 * postToUiThread appends under the lock, signals waiting threads and runs the wakeup hook;
 * runPostedCalls, called directly or through pumpEvents, takes the calls off again on the marked
 * thread. Sequence numbers separate the calls of one round from those posted while it runs.
 */
#include "platform/threads/ui_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace thr {

namespace {

struct PostedCall {
    std::uint64_t sequence;
    std::function<void()> fn;
};

struct UiQueue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<PostedCall> calls;
    std::uint64_t nextSequence = 0;

    // Separate from the queue's lock, so that reading or changing a hook does not hold up posting.
    std::mutex hookMutex;
    std::function<void()> wakeup;
    std::function<void()> pump;

    std::atomic<bool> marked{false};
    std::atomic<std::thread::id> uiThread{};
};

UiQueue& queue() {
    static UiQueue instance;
    return instance;
}

} // namespace

namespace detail {

void touchUiQueue() {
    (void)queue();
}

} // namespace detail

void markUiThread() {
    UiQueue& q = queue();
    // The id is stored before the flag: a thread that sees marked set then also sees the id.
    q.uiThread.store(std::this_thread::get_id(), std::memory_order_release);
    q.marked.store(true, std::memory_order_release);
}

bool onUiThread() {
    UiQueue& q = queue();
    if (!q.marked.load(std::memory_order_acquire))
        return true;
    return q.uiThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void postToUiThread(std::function<void()> fn) {
    if (!fn)
        return;
    UiQueue& q = queue();
    {
        std::lock_guard lock(q.mutex);
        q.calls.push_back(PostedCall{q.nextSequence++, std::move(fn)});
    }
    q.posted.notify_all();

    // The hook is copied and run without the lock, so it may itself replace the hook or post.
    std::function<void()> wake;
    {
        std::lock_guard lock(q.hookMutex);
        wake = q.wakeup;
    }
    if (wake)
        wake();
}

std::size_t runPostedCalls() {
    if (!onUiThread())
        return 0;
    UiQueue& q = queue();
    std::uint64_t limit;
    {
        std::lock_guard lock(q.mutex);
        // With calls 0, 1 and 2 queued the limit is 3. A call posted during the round gets 3 and
        // stays for the next one; numbers rise along the queue, so looking at the front is enough.
        limit = q.nextSequence;
    }
    // One call at a time, taken from the front under the lock: a call that
    // processes events itself (a modal popup) then runs the calls behind it
    // in their order, and this round goes on with whatever is left of it.
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(q.mutex);
            if (q.calls.empty() || q.calls.front().sequence >= limit)
                break;
            // The call leaves the queue before it runs, so a nested round cannot run it again.
            fn = std::move(q.calls.front().fn);
            q.calls.pop_front();
        }
        fn();
        ++ran;
    }
    return ran;
}

bool waitForPostedCalls(double timeoutSeconds) {
    UiQueue& q = queue();
    std::unique_lock lock(q.mutex);
    // Zero, negative and not-a-number timeouts only look at the queue. No path here removes a
    // call.
    if (!(timeoutSeconds > 0.0))
        return !q.calls.empty();
    // A year is "for ever" here and keeps the deadline arithmetic in range.
    const auto timeout = std::chrono::duration<double>(std::min(timeoutSeconds, 365.0 * 86400.0));
    return q.posted.wait_for(lock, timeout, [&] { return !q.calls.empty(); });
}

void setPostedCallWakeup(std::function<void()> wake) {
    UiQueue& q = queue();
    std::lock_guard lock(q.hookMutex);
    q.wakeup = std::move(wake);
}

void setEventPump(std::function<void()> pump) {
    UiQueue& q = queue();
    std::lock_guard lock(q.hookMutex);
    q.pump = std::move(pump);
}

void pumpEvents() {
    if (!onUiThread())
        return;
    UiQueue& q = queue();
    std::function<void()> pump;
    {
        std::lock_guard lock(q.hookMutex);
        pump = q.pump;
    }
    if (pump)
        pump();
    else
        runPostedCalls();
}

} // namespace thr
