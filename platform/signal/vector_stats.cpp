#include "platform/signal/vector_stats.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sig {
namespace {

template <typename T> double sumOf(const T* x, std::size_t n) {
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        s += static_cast<double>(x[i]);
    }
    return s;
}

template <typename T> double meanOf(const T* x, std::size_t n) {
    return n == 0 ? 0.0 : sumOf(x, n) / static_cast<double>(n);
}

template <typename T> double stdDevOf(const T* x, std::size_t n) {
    if (n < 2) {
        return 0.0;
    }
    const double m = meanOf(x, n);
    double ss = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(x[i]) - m;
        ss += d * d;
    }
    return std::sqrt(ss / static_cast<double>(n - 1));
}

// First index of the extreme: a later element replaces the best only when strictly better.
template <typename T, typename Better>
bool extremeIndex(const T* x, std::size_t n, T& value, std::size_t& index, Better better) {
    if (n == 0) {
        return false;
    }
    T best = x[0];
    std::size_t at = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (better(x[i], best)) {
            best = x[i];
            at = i;
        }
    }
    value = best;
    index = at;
    return true;
}

// The lanes of minMaxOf: element i goes to lane i % kMinMaxLanes. Sixteen floats or eight
// doubles: four SSE registers for the smallest and four for the largest, so that every lane stays
// in a register through the whole pass.
template <typename T> constexpr std::size_t kMinMaxLanes = 64 / sizeof(T);

// Runs the lanes over the first whole blocks of kMinMaxLanes elements of x and returns how many
// elements it took; the caller takes the rest. A lane takes a new element only when it is
// strictly better than the lane's value, and a NaN is never better: MINPS/MAXPS return their
// second operand when the comparison is false, which is the lane's value.
#if defined(__SSE2__)
std::size_t minMaxLanes(const float* x, std::size_t n, float* lo, float* hi) {
    __m128 l0 = _mm_loadu_ps(lo), l1 = _mm_loadu_ps(lo + 4), l2 = _mm_loadu_ps(lo + 8),
           l3 = _mm_loadu_ps(lo + 12);
    __m128 h0 = _mm_loadu_ps(hi), h1 = _mm_loadu_ps(hi + 4), h2 = _mm_loadu_ps(hi + 8),
           h3 = _mm_loadu_ps(hi + 12);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128 v0 = _mm_loadu_ps(x + i);
        const __m128 v1 = _mm_loadu_ps(x + i + 4);
        const __m128 v2 = _mm_loadu_ps(x + i + 8);
        const __m128 v3 = _mm_loadu_ps(x + i + 12);
        l0 = _mm_min_ps(v0, l0);
        l1 = _mm_min_ps(v1, l1);
        l2 = _mm_min_ps(v2, l2);
        l3 = _mm_min_ps(v3, l3);
        h0 = _mm_max_ps(v0, h0);
        h1 = _mm_max_ps(v1, h1);
        h2 = _mm_max_ps(v2, h2);
        h3 = _mm_max_ps(v3, h3);
    }
    _mm_storeu_ps(lo, l0), _mm_storeu_ps(lo + 4, l1), _mm_storeu_ps(lo + 8, l2), _mm_storeu_ps(lo + 12, l3);
    _mm_storeu_ps(hi, h0), _mm_storeu_ps(hi + 4, h1), _mm_storeu_ps(hi + 8, h2), _mm_storeu_ps(hi + 12, h3);
    return i;
}

std::size_t minMaxLanes(const double* x, std::size_t n, double* lo, double* hi) {
    __m128d l0 = _mm_loadu_pd(lo), l1 = _mm_loadu_pd(lo + 2), l2 = _mm_loadu_pd(lo + 4),
            l3 = _mm_loadu_pd(lo + 6);
    __m128d h0 = _mm_loadu_pd(hi), h1 = _mm_loadu_pd(hi + 2), h2 = _mm_loadu_pd(hi + 4),
            h3 = _mm_loadu_pd(hi + 6);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128d v0 = _mm_loadu_pd(x + i);
        const __m128d v1 = _mm_loadu_pd(x + i + 2);
        const __m128d v2 = _mm_loadu_pd(x + i + 4);
        const __m128d v3 = _mm_loadu_pd(x + i + 6);
        l0 = _mm_min_pd(v0, l0);
        l1 = _mm_min_pd(v1, l1);
        l2 = _mm_min_pd(v2, l2);
        l3 = _mm_min_pd(v3, l3);
        h0 = _mm_max_pd(v0, h0);
        h1 = _mm_max_pd(v1, h1);
        h2 = _mm_max_pd(v2, h2);
        h3 = _mm_max_pd(v3, h3);
    }
    _mm_storeu_pd(lo, l0), _mm_storeu_pd(lo + 2, l1), _mm_storeu_pd(lo + 4, l2), _mm_storeu_pd(lo + 6, l3);
    _mm_storeu_pd(hi, h0), _mm_storeu_pd(hi + 2, h1), _mm_storeu_pd(hi + 4, h2), _mm_storeu_pd(hi + 6, h3);
    return i;
}
#else
template <typename T> std::size_t minMaxLanes(const T* x, std::size_t n, T* lo, T* hi) {
    constexpr std::size_t kLanes = kMinMaxLanes<T>;
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (std::size_t k = 0; k < kLanes; ++k) {
            const T v = x[i + k];
            lo[k] = v < lo[k] ? v : lo[k];
            hi[k] = v > hi[k] ? v : hi[k];
        }
    }
    return i;
}
#endif

// Smallest and largest non-NaN element, in independent lanes held in vector registers: element
// i goes to lane i % kLanes, each lane keeps the first of its extremes (a later element replaces
// it only when strictly better, and a NaN never does), and the lanes are merged in lane order.
// Lanes start at +inf / -inf, so a lane that met no number stays there, and a range without a
// number ends with min > max. Merging lanes loses which zero came first when the extreme is zero
// and both signs met it in different lanes; only then the first zero of the range is looked up,
// so that the result is exactly the one of a single pass in index order.
template <typename T> bool minMaxOf(const T* x, std::size_t n, T& min, T& max) {
    if (n == 0) {
        return false;
    }
    constexpr std::size_t kLanes = kMinMaxLanes<T>;
    constexpr T kInf = std::numeric_limits<T>::infinity();
    T lo[kLanes];
    T hi[kLanes];
    for (std::size_t k = 0; k < kLanes; ++k) {
        lo[k] = kInf;
        hi[k] = -kInf;
    }
    std::size_t i = minMaxLanes(x, n, lo, hi);
    for (std::size_t k = 0; i < n; ++i, ++k) {
        const T v = x[i];
        lo[k] = v < lo[k] ? v : lo[k];
        hi[k] = v > hi[k] ? v : hi[k];
    }
    T a = lo[0];
    T b = hi[0];
    for (std::size_t k = 1; k < kLanes; ++k) {
        a = lo[k] < a ? lo[k] : a;
        b = hi[k] > b ? hi[k] : b;
    }
    if (a > b) {
        min = max = std::numeric_limits<T>::quiet_NaN();
        return true;
    }
    const auto firstZeroIfSignsDiffer = [&](const T* lanes, T& value) {
        if (value != T(0)) {
            return;
        }
        for (std::size_t k = 0; k < kLanes; ++k) {
            if (lanes[k] == T(0) && std::signbit(lanes[k]) != std::signbit(value)) {
                for (std::size_t j = 0; j < n; ++j) {
                    if (x[j] == T(0)) {
                        value = x[j];
                        return;
                    }
                }
            }
        }
    };
    firstZeroIfSignsDiffer(lo, a);
    firstZeroIfSignsDiffer(hi, b);
    min = a;
    max = b;
    return true;
}

constexpr auto greater = [](auto a, auto b) { return a > b; };
constexpr auto less = [](auto a, auto b) { return a < b; };

} // namespace

double sum(const float* x, std::size_t n) {
    return sumOf(x, n);
}
double sum(const double* x, std::size_t n) {
    return sumOf(x, n);
}
float mean(const float* x, std::size_t n) {
    return static_cast<float>(meanOf(x, n));
}
double mean(const double* x, std::size_t n) {
    return meanOf(x, n);
}
float stdDev(const float* x, std::size_t n) {
    return static_cast<float>(stdDevOf(x, n));
}
double stdDev(const double* x, std::size_t n) {
    return stdDevOf(x, n);
}

bool maxIndex(const float* x, std::size_t n, float& value, std::size_t& index) {
    return extremeIndex(x, n, value, index, greater);
}
bool maxIndex(const double* x, std::size_t n, double& value, std::size_t& index) {
    return extremeIndex(x, n, value, index, greater);
}
bool minIndex(const float* x, std::size_t n, float& value, std::size_t& index) {
    return extremeIndex(x, n, value, index, less);
}
bool minIndex(const double* x, std::size_t n, double& value, std::size_t& index) {
    return extremeIndex(x, n, value, index, less);
}
bool minMax(const float* x, std::size_t n, float& min, float& max) {
    return minMaxOf(x, n, min, max);
}
bool minMax(const double* x, std::size_t n, double& min, double& max) {
    return minMaxOf(x, n, min, max);
}

} // namespace sig
