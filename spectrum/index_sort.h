#pragma once
// Index sort of a float array and integer vectors addressed from any first index, in
// the one-based manner of the classic numerical-methods toolkit.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/signal/array.h"

// An integer vector for the indexes lo..hi: one block of hi - lo + 2 elements with a
// spare element in front, element lo being the block's second element. A default or
// failed vector holds no block.
class IntVector {
public:
    IntVector() = default;
    IntVector(sig::IntArray block, long lo, long hi) : block_(std::move(block)), lo_(lo), hi_(hi) {}

    // True when the vector holds its block (false after a failed allocation or a free).
    explicit operator bool() const noexcept { return !block_.empty(); }
    long low() const noexcept { return lo_; }
    long high() const noexcept { return hi_; }

    // Element i, for lo <= i <= hi.
    std::int32_t& operator[](long i) noexcept { return block_[offset(i)]; }
    const std::int32_t& operator[](long i) const noexcept { return block_[offset(i)]; }

    void reset() noexcept {
        block_.reset();
        lo_ = 1;
        hi_ = 0;
    }

private:
    std::size_t offset(long i) const noexcept {
        return static_cast<std::size_t>(static_cast<long long>(i) - lo_ + 1);
    }

    sig::IntArray block_;
    long lo_ = 1;
    long hi_ = 0;
};

// Writes "Numerical Recipes run-time error...", the message and "...now exiting to
// system..." to the standard-error stream. It returns: the caller reports the failure.
void nrerror(const char* message);

// An integer vector for the indexes lo..hi. On a failed allocation the message
// "allocation failure in ivector()" goes through nrerror and the result holds no block.
IntVector ivector(long lo, long hi);

// Releases the vector made by ivector(lo, hi).
void free_ivector(IntVector& v, long lo, long hi);

// Fills idx[1..n] so that a[idx[1]] <= a[idx[2]] <= ... <= a[idx[n]]; both arrays are
// addressed from 1 (element 0 is not touched) and a is not changed. The sort is not
// stable. Returns 0, or -1 after "NSTACK too small in indexx." (not reachable: the work
// stack holds the deepest nesting that a 32-bit count can produce).
int indexx(unsigned n, const float a[], unsigned idx[]);
