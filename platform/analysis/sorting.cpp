/*
 * Sorts an array of doubles directly or, when a companion must follow, through a sorted index
 * permutation applied to both arrays.
 */
#include "platform/analysis/sorting.h"

#include <cmath>
#include <new>
#include <numeric>
#include <vector>

namespace ana {
namespace {

// Plain < is no strict weak order once NaN is present. Here NaN follows every number and two NaNs
// are equivalent, as stable_sort requires.
bool nanLastLess(double a, double b) {
    return a < b || (!std::isnan(a) && std::isnan(b));
}

} // namespace

int Sort(double* x, int n, double* companion) {
    if (n < 0) {
        return kSizeError;
    }
    if (n > 0 && !x) {
        return kArgumentError;
    }
    if (!companion) {
        std::stable_sort(x, x + n, nanLastLess);
        return kNoError;
    }
    try {
        const std::size_t count = static_cast<std::size_t>(n);
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [x](std::size_t a, std::size_t b) { return nanLastLess(x[a], x[b]); });
        // Both results are gathered before x is overwritten, since order refers to the original
        // positions; a failed allocation therefore leaves both arrays unchanged.
        std::vector<double> keys(count), values(count);
        for (std::size_t i = 0; i < count; ++i) {
            keys[i] = x[order[i]];
            values[i] = companion[order[i]];
        }
        std::copy(keys.begin(), keys.end(), x);
        std::copy(values.begin(), values.end(), companion);
        return kNoError;
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryError;
    }
}

} // namespace ana
