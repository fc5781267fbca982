// Calls posted to the user-interface thread.
//
// Worker threads never touch panels: they post a call here and the
// user-interface thread runs it, either from its event loop or from any
// nested event processing (a wait that keeps events flowing, a modal popup).
#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace thr {

// Marks the calling thread as the user-interface thread. main() calls it once;
// test fixtures may call it again to take the role for their own thread.
void markUiThread();

// True on the marked thread, and on every thread while none is marked.
bool onUiThread();

// Queues fn for the user-interface thread. Thread-safe; never runs fn inline,
// not even on the user-interface thread. An empty function is ignored.
void postToUiThread(std::function<void()> fn);

// Runs, in the order they were posted, the calls queued before this call
// started; calls posted meanwhile wait for the next round. Returns how many
// ran. Only the user-interface thread runs posted calls: elsewhere it runs
// nothing and returns 0.
std::size_t runPostedCalls();

// Blocks until a call is queued or timeoutSeconds pass; true when one is queued.
bool waitForPostedCalls(double timeoutSeconds);

// Optional hook run, on the posting thread, after every post (the window
// system's loop uses it to wake up). An empty function removes the hook.
void setPostedCallWakeup(std::function<void()> wake);

// What "process events" means for the program; by default runPostedCalls.
// An empty function restores the default.
void setEventPump(std::function<void()> pump);

// Runs the installed pump. On any thread but the user-interface thread it
// does nothing, so a worker can never run user-interface work by accident.
void pumpEvents();

// Runs f on the user-interface thread and returns its result; runs it inline
// when called there. The caller blocks until the user-interface thread runs
// posted calls, so the user-interface thread must not be waiting for the
// caller without processing events.
namespace detail {
// Makes sure the queue exists; a thread pool calls it first so that the queue
// outlives every pool, the program-wide one included.
void touchUiQueue();
} // namespace detail

template <class F> auto callOnUiThread(F&& f) -> decltype(f()) {
    using Result = decltype(f());
    if (onUiThread())
        return std::forward<F>(f)();
    auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<F>(f));
    std::future<Result> result = task->get_future();
    postToUiThread([task] { (*task)(); });
    if constexpr (std::is_void_v<Result>)
        result.get();
    else
        return result.get();
}

} // namespace thr
