// Values shared between the user-interface thread and workers.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>

namespace thr {

// A value behind its own lock. with() holds the lock for the whole call, so a
// worker can fill a large value while the reader waits for it.
template <class T> class ThreadSafe {
public:
    ThreadSafe() = default;
    explicit ThreadSafe(T value) : value_(std::move(value)) {}

    ThreadSafe(const ThreadSafe&) = delete;
    ThreadSafe& operator=(const ThreadSafe&) = delete;

    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

    // Calls fn(T&) under the lock and returns what fn returns.
    template <class Fn> auto with(Fn&& fn) -> decltype(std::forward<Fn>(fn)(std::declval<T&>())) {
        std::lock_guard lock(mutex_);
        return std::forward<Fn>(fn)(value_);
    }

    template <class Fn> auto with(Fn&& fn) const -> decltype(std::forward<Fn>(fn)(std::declval<const T&>())) {
        std::lock_guard lock(mutex_);
        return std::forward<Fn>(fn)(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

// A worker slot's busy flag. The scheduler sets it before handing out a job;
// the worker clears it as its last act, after writing its results, and the
// release/acquire pair makes those results visible to whoever sees it clear.
class BusyFlag {
public:
    void set() { busy_.store(true, std::memory_order_release); }
    void clear() { busy_.store(false, std::memory_order_release); }
    bool isBusy() const { return busy_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> busy_{false};
};

// A shared count, such as the files the workers have finished.
class Counter {
public:
    explicit Counter(int value = 0) : value_(value) {}

    // Adds one and returns the new value.
    int increment() { return value_.fetch_add(1, std::memory_order_acq_rel) + 1; }
    int get() const { return value_.load(std::memory_order_acquire); }
    void set(int value) { value_.store(value, std::memory_order_release); }

private:
    std::atomic<int> value_;
};

} // namespace thr
