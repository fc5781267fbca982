#pragma once
// Reversal and sorting of arrays. Each returns kNoError or a negative status (analysis_status.h).
#include "platform/analysis/analysis_status.h"

#include <algorithm>
#include <type_traits>

namespace ana {

// out[i] = in[n-1-i]; out may be in. n < 0: kSizeError.
template <typename T> int Reverse(const T* in, int n, T* out) {
    if (n < 0) {
        return kSizeError;
    }
    if (n > 0 && (!in || !out)) {
        return kArgumentError;
    }
    if (in == out) {
        std::reverse(out, out + n);
    } else {
        std::reverse_copy(in, in + n, out);
    }
    return kNoError;
}

// Sorts x[0..n) ascending in place; equal values keep their order and not-a-number values go
// last. When companion is not null, companion[i] moves with x[i]. n < 0: kSizeError.
int Sort(double* x, int n, double* companion = nullptr);

// Heap sort of array[0..n) into ascending order by compare(a, b), which returns a negative
// number, zero or a positive number as a is less than, equal to or greater than b. compare takes
// (const T&, const T&) or, in the manner of qsort, (const void*, const void*) pointing at
// elements. Not stable: equal elements may end in any order. n < 0: kSizeError.
template <typename T, typename Compare> int HeapSort(T* array, int n, Compare compare) {
    if (n < 0) {
        return kSizeError;
    }
    if (n > 0 && !array) {
        return kArgumentError;
    }
    auto less = [&compare](const T& a, const T& b) {
        if constexpr (std::is_invocable_v<Compare&, const void*, const void*>) {
            return compare(static_cast<const void*>(&a), static_cast<const void*>(&b)) < 0;
        } else {
            return compare(a, b) < 0;
        }
    };
    std::make_heap(array, array + n, less);
    std::sort_heap(array, array + n, less);
    return kNoError;
}

} // namespace ana
