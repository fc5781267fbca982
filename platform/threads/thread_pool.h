// Thread pools: a fixed set of worker threads that run scheduled functions.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace thr {

// How the waiting thread spends its time: Block sleeps until the task is
// done; ProcessEvents runs pumpEvents() about every 10 ms while it waits
// (on the user-interface thread; elsewhere it only waits).
enum class WaitMode { Block, ProcessEvents };

class ThreadPool {
public:
    // A pool of at most `threads` threads (fewer than one counts as one). A thread starts when a
    // task is queued that no thread is free for, so a process starts the threads its work
    // uses, not one for each processor it may run on.
    explicit ThreadPool(int threads);
    // Runs every task still queued, then joins the threads. On the
    // user-interface thread it keeps running posted calls meanwhile, so a
    // task that waits for the user-interface thread can finish.
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The most threads the pool runs at once.
    int threadCount() const { return maxThreads_; }

    // Queues task and returns its id (positive), or -1 for an empty function.
    int schedule(std::function<void()> task);

    // Waits until task id has run. An id that is unknown or already done
    // returns at once.
    void wait(int id, WaitMode mode);
    // As above, giving up after timeoutSeconds; true when the task has run.
    bool wait(int id, WaitMode mode, double timeoutSeconds);

    // Waits until every task scheduled so far, and any they schedule, has run.
    void waitAll(WaitMode mode);

    // True when task id is not queued or running.
    bool isDone(int id) const;

private:
    struct Task {
        int id = 0;
        std::function<void()> fn;
    };

    void workerLoop();
    template <class Done> bool waitUntil(Done done, WaitMode mode, double timeoutSeconds);

    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable taskDone_;
    std::deque<Task> queue_;
    std::unordered_set<int> pending_; // queued or running
    int nextId_ = 1;
    bool stopping_ = false;
    int maxThreads_ = 1;
    int idle_ = 0; // threads waiting for a task
    std::vector<std::thread> threads_;
};

// The program-wide pool for short numeric jobs: up to the processors this process may run on,
// and at least four, each started when a job first needs it.
ThreadPool& defaultPool();

// Processors this process may run on (at least 1).
int processorCount();

} // namespace thr
