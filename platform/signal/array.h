#pragma once
// Shared-ownership numeric array: a length and a std::shared_ptr to the elements.
// Copying an Array shares the elements (cheap); the memory goes when the last
// holder drops it. Nothing is ever freed by hand, and nothing is freed twice.
// A large new array (1 MiB or more) has huge pages asked for when it is made, and an array of
// many megabytes has its pages mapped then on several threads (os::prepareForWrite), instead
// of one fault per page while it is first filled. On a thread that keeps its arrays' memory (a batch run's
// worker, kept_arrays.h) a large new array of plain numbers takes a block an earlier one
// handed back, its pages had already.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

#include "platform/signal/kept_arrays.h"
#include "platform/signal/page_touch.h"

namespace sig {

template <typename T> class Array {
public:
    Array() = default;

    // n elements, all zero.
    static Array zeros(std::size_t n) {
        Array a = uninitialized(n);
        std::fill(a.begin(), a.end(), T{});
        return a;
    }
    // n elements whose values the caller writes before reading, their pages had as pages says.
    static Array uninitialized(std::size_t n, FreshPages pages = FreshPages::MapFirst) {
        Array a;
        if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>) {
            if (n > 0 && n <= SIZE_MAX / sizeof(T)) {
                bool reused = false;
                if (auto block = keptArrayBlock(n * sizeof(T), reused)) {
                    a = inBlock(block, reinterpret_cast<T*>(block->data()), n);
                    if (!reused)
                        prepareFreshPages(a.data(), n * sizeof(T), pages);
                    return a;
                }
                // A large array starts on a huge-page boundary, so that huge pages back all of it.
                if (n * sizeof(T) >= KeptArrayBlocks::kKeptMinimumBytes) {
                    a.data_ = std::shared_ptr<T[]>(reinterpret_cast<T*>(newLargeBlock(n * sizeof(T))),
                                                   [](T* p) { os::freeLargeBlock(p); });
                    a.size_ = n;
                    prepareFreshPages(a.data(), n * sizeof(T), pages);
                    return a;
                }
            }
        }
        if (n > 0) {
            a.data_ = std::make_shared_for_overwrite<T[]>(n);
            a.size_ = n;
            prepareFreshPages(a.data_.get(), n * sizeof(T), pages);
        }
        return a;
    }
    // A new array holding a copy of [first, first + n).
    static Array copyOf(const T* first, std::size_t n) {
        Array a = uninitialized(n);
        if (n > 0) {
            std::copy(first, first + n, a.data());
        }
        return a;
    }
    static Array copyOf(std::span<const T> s) { return copyOf(s.data(), s.size()); }

    // n elements at first inside a block that owner keeps alive: the array holds the block,
    // which goes when the last array sharing it is dropped (two halves of one buffer, say).
    template <typename Owner>
    static Array inBlock(const std::shared_ptr<Owner>& owner, T* first, std::size_t n) {
        Array a;
        if (n > 0 && owner) {
            a.data_ = std::shared_ptr<T[]>(owner, first);
            a.size_ = n;
        }
        return a;
    }

    // Same as zeros()/uninitialized(), but reports a failed allocation as an empty array
    // instead of throwing, for callers that turn it into an error code.
    static Array tryZeros(std::size_t n) noexcept {
        try {
            return zeros(n);
        } catch (const std::bad_alloc&) {
            return Array();
        } catch (const std::length_error&) {
            return Array();
        }
    }

    T* data() noexcept { return data_.get(); }
    const T* data() const noexcept { return data_.get(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    explicit operator bool() const noexcept { return size_ != 0; }

    T& operator[](std::size_t i) noexcept { return data_[static_cast<std::ptrdiff_t>(i)]; }
    const T& operator[](std::size_t i) const noexcept { return data_[static_cast<std::ptrdiff_t>(i)]; }

    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size_; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size_; }

    std::span<T> span() noexcept { return {data(), size_}; }
    std::span<const T> span() const noexcept { return {data(), size_}; }

    // Independent copy of the elements (a plain copy of Array shares them).
    Array clone() const { return copyOf(data(), size_); }

    // Drops this holder's reference.
    void reset() noexcept {
        data_.reset();
        size_ = 0;
    }

    // How many holders share the elements (0 for an empty array).
    long useCount() const noexcept { return data_.use_count(); }
    bool sharesWith(const Array& other) const noexcept { return data_ && data_ == other.data_; }

private:
    std::shared_ptr<T[]> data_;
    std::size_t size_ = 0;
};

using FloatArray = Array<float>;
using DoubleArray = Array<double>;
using IntArray = Array<std::int32_t>;

} // namespace sig
