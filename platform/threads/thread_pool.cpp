/*
 * Runs scheduled functions on worker threads that are started on demand. schedule() puts a task
 * into queue_ and its id into pending_; a worker takes it from the front, runs it without the
 * lock, then erases the id and signals taskDone_. The waiting calls and isDone() look only at
 * pending_, so a task counts as unfinished from scheduling until its function has returned and
 * been released. mutex_ guards all of this shared state and is never held while a task or a posted
 * call runs.
 */
#include "platform/threads/thread_pool.h"

#include "platform/threads/ui_queue.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include <sched.h>

namespace thr {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPumpInterval = std::chrono::milliseconds(10);

} // namespace

ThreadPool::ThreadPool(int threads) : maxThreads_(std::max(1, threads)) {
    // The queue of posted calls must outlive the pool, whose destructor may
    // still run posted calls.
    detail::touchUiQueue();
    threads_.reserve(static_cast<std::size_t>(maxThreads_));
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    if (onUiThread()) {
        std::unique_lock lock(mutex_);
        while (!pending_.empty()) {
            // Posted calls run without the lock, since they may use this pool and mutex_ is not
            // recursive.
            lock.unlock();
            runPostedCalls();
            lock.lock();
            taskDone_.wait_for(lock, kPumpInterval, [this] { return pending_.empty(); });
        }
    }
    // A task still running may start a thread as it schedules another; the threads never move
    // (room for all of them was made at the start).
    for (std::size_t i = 0;; ++i) {
        std::thread* thread = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (i >= threads_.size())
                break;
            thread = &threads_[i];
        }
        // Joined outside the lock: the worker needs mutex_ to finish. A thread it starts before
        // ending is found when the size is read again for a later i.
        thread->join();
    }
}

int ThreadPool::schedule(std::function<void()> task) {
    if (!task)
        return -1;
    int id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_;
        // Ids wrap from the largest int to 1, so they stay positive and never collide with the -1
        // for an empty function.
        nextId_ = nextId_ == std::numeric_limits<int>::max() ? 1 : nextId_ + 1;
        pending_.insert(id);
        // idle_ still counts a thread that was notified but has not woken. With one idle thread, a
        // first task gives 1 > 1 and starts nothing; a second one queued before that thread wakes
        // gives 2 > 1 and starts a thread.
        queue_.push_back(Task{id, std::move(task)});
        // A task that no waiting thread will take starts a thread, up to the pool's size.
        if (queue_.size() > static_cast<std::size_t>(idle_) &&
            threads_.size() < static_cast<std::size_t>(maxThreads_))
            threads_.emplace_back([this] { workerLoop(); });
    }
    workAvailable_.notify_one();
    return id;
}

void ThreadPool::workerLoop() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (queue_.empty())
                return; // stopping, and nothing left to run
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // A task must not throw: an exception leaving it would leave the thread function and end
        // the program.
        task.fn();
        task.fn = nullptr; // release what the task holds before it counts as done
        {
            std::lock_guard lock(mutex_);
            pending_.erase(task.id);
        }
        taskDone_.notify_all();
    }
}

template <class Done> bool ThreadPool::waitUntil(Done done, WaitMode mode, double timeoutSeconds) {
    if (!(timeoutSeconds >= 0.0))
        timeoutSeconds = 0.0; // negative or not a number: look once
    // An infinite or very long timeout has no deadline, because converting it to clock ticks would
    // overflow.
    const bool limited = timeoutSeconds < 365.0 * 86400.0;
    const Clock::time_point deadline = limited
                                           ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                                std::chrono::duration<double>(timeoutSeconds))
                                           : Clock::time_point::max();

    std::unique_lock lock(mutex_);
    for (;;) {
        if (done())
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        if (mode == WaitMode::Block) {
            if (limited)
                taskDone_.wait_until(lock, deadline, done);
            else
                taskDone_.wait(lock, done);
            // Back to the top, which tells a finished wait from one that ran out of time.
            continue;
        }
        const Clock::time_point next = std::min(deadline, now + kPumpInterval);
        if (taskDone_.wait_until(lock, next, done))
            return true;
        // Pumped calls may schedule tasks or wait on this pool, which would deadlock if the lock
        // were still held.
        lock.unlock();
        pumpEvents();
        lock.lock();
    }
}

void ThreadPool::wait(int id, WaitMode mode) {
    // A task must not wait this way for its own id: the id leaves pending_ only after the task
    // returns.
    waitUntil([&] { return !pending_.contains(id); }, mode, std::numeric_limits<double>::infinity());
}

bool ThreadPool::wait(int id, WaitMode mode, double timeoutSeconds) {
    return waitUntil([&] { return !pending_.contains(id); }, mode, timeoutSeconds);
}

void ThreadPool::waitAll(WaitMode mode) {
    waitUntil([&] { return pending_.empty(); }, mode, std::numeric_limits<double>::infinity());
}

bool ThreadPool::isDone(int id) const {
    std::lock_guard lock(mutex_);
    return !pending_.contains(id);
}

ThreadPool& defaultPool() {
    static ThreadPool pool(std::max(4, processorCount()));
    return pool;
}

int processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask respects limits set on the process. The call fails where the kernel's mask
    // is larger than cpu_set_t; the hardware count, which may be 0, is then used.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

} // namespace thr
