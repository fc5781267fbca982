#include "platform/signal/vector_stats.h"

#include <cmath>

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

template <typename T> bool minMaxOf(const T* x, std::size_t n, T& min, T& max) {
    if (n == 0) {
        return false;
    }
    T lo = x[0], hi = x[0];
    for (std::size_t i = 1; i < n; ++i) {
        lo = x[i] < lo ? x[i] : lo;
        hi = x[i] > hi ? x[i] : hi;
    }
    min = lo;
    max = hi;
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
