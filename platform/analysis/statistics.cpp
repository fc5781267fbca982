#include "platform/analysis/statistics.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace ana {
namespace {

double meanOf(const double* x, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += x[i];
    }
    return s / n;
}

// A strict weak order that puts not-a-number values last, so that sorting data holding them
// is well defined.
bool nanLastLess(double a, double b) {
    return a < b || (!std::isnan(a) && std::isnan(b));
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
    if (n < 1) {
        return kSizeError;
    }
    if (!x || !median) {
        return kArgumentError;
    }
    try {
        std::vector<double> v(x, x + n);
        const auto mid = v.begin() + n / 2;
        std::nth_element(v.begin(), mid, v.end(), nanLastLess);
        double m = *mid;
        if (n % 2 == 0) {
            const double lower = *std::max_element(v.begin(), mid, nanLastLess);
            m = 0.5 * lower + 0.5 * m;
        }
        *median = m;
        return kNoError;
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryError;
    }
}

int StdDev(const double* x, int n, double* mean, double* stdDev) {
    if (n < 1) {
        return kSizeError;
    }
    if (!x) {
        return kArgumentError;
    }
    const double m = meanOf(x, n);
    double ss = 0.0;
    for (int i = 0; i < n; ++i) {
        ss += (x[i] - m) * (x[i] - m);
    }
    if (mean) {
        *mean = m;
    }
    if (stdDev) {
        *stdDev = n > 1 ? std::sqrt(ss / (n - 1)) : 0.0;
    }
    return kNoError;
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
