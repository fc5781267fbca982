#include "platform/analysis/statistics.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace ana {
namespace {

// Sums and differences are taken in double whatever the element type, so that float data gives
// what the same values as doubles give.
template <class T> double meanOf(const T* x, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += static_cast<double>(x[i]);
    }
    return s / n;
}

// A strict weak order that puts not-a-number values last, so that sorting data holding them
// is well defined.
template <class T> bool nanLastLess(T a, T b) {
    return a < b || (!std::isnan(a) && std::isnan(b));
}

// The selection works on the values as given: a float and its double compare alike with every
// other value, so the same elements are moved and chosen.
template <class T> int medianOf(const T* x, int n, double* median) {
    if (n < 1) {
        return kSizeError;
    }
    if (!x || !median) {
        return kArgumentError;
    }
    try {
        std::vector<T> v(x, x + n);
        const auto mid = v.begin() + n / 2;
        std::nth_element(v.begin(), mid, v.end(), nanLastLess<T>);
        double m = static_cast<double>(*mid);
        if (n % 2 == 0) {
            const double lower = static_cast<double>(*std::max_element(v.begin(), mid, nanLastLess<T>));
            m = 0.5 * lower + 0.5 * m;
        }
        *median = m;
        return kNoError;
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryError;
    }
}

template <class T> int stdDevOf(const T* x, int n, double* mean, double* stdDev) {
    if (n < 1) {
        return kSizeError;
    }
    if (!x) {
        return kArgumentError;
    }
    const double m = meanOf(x, n);
    double ss = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = static_cast<double>(x[i]) - m;
        ss += d * d;
    }
    if (mean) {
        *mean = m;
    }
    if (stdDev) {
        *stdDev = n > 1 ? std::sqrt(ss / (n - 1)) : 0.0;
    }
    return kNoError;
}

} // namespace

int Mean(const double* x, int n, double* mean) {
    if (n < 1) {
        return kSizeError;
    }
    if (!x || !mean) {
        return kArgumentError;
    }
    *mean = meanOf(x, n);
    return kNoError;
}

int Median(const double* x, int n, double* median) {
    return medianOf(x, n, median);
}

int Median(const float* x, int n, double* median) {
    return medianOf(x, n, median);
}

int StdDev(const double* x, int n, double* mean, double* stdDev) {
    return stdDevOf(x, n, mean, stdDev);
}

int StdDev(const float* x, int n, double* mean, double* stdDev) {
    return stdDevOf(x, n, mean, stdDev);
}

int RMS(const double* x, int n, double* rms) {
    if (n < 1) {
        return kSizeError;
    }
    if (!x || !rms) {
        return kArgumentError;
    }
    double ss = 0.0;
    for (int i = 0; i < n; ++i) {
        ss += x[i] * x[i];
    }
    *rms = std::sqrt(ss / n);
    return kNoError;
}

} // namespace ana
