#include "platform/analysis/spline.h"

#include <algorithm>
#include <new>
#include <vector>

namespace ana {

int Spline(const double* x, const double* y, int n, double b1, double b2, double* y2) {
    if (n < 2) {
        return kSizeError;
    }
    if (!x || !y || !y2) {
        return kArgumentError;
    }
    for (int i = 0; i + 1 < n; ++i) {
        if (!(x[i + 1] > x[i])) {
            return kArgumentError;
        }
    }
    try {
        // Interior equations, i = 1 .. n-2:
        //   h[i-1] m[i-1] + 2 (h[i-1] + h[i]) m[i] + h[i] m[i+1] = 6 (d[i] - d[i-1])
        // with h[i] = x[i+1] - x[i], d[i] = (y[i+1] - y[i]) / h[i], m[0] = b1, m[n-1] = b2;
        // solved by forward elimination (diagonal in diag, right side in rhs) and back substitution.
        const std::size_t count = static_cast<std::size_t>(n);
        std::vector<double> m(count), diag(count), rhs(count);
        m[0] = b1;
        m[count - 1] = b2;
        for (std::size_t i = 1; i + 1 < count; ++i) {
            const double hl = x[i] - x[i - 1];
            const double hr = x[i + 1] - x[i];
            diag[i] = 2.0 * (hl + hr);
            rhs[i] = 6.0 * ((y[i + 1] - y[i]) / hr - (y[i] - y[i - 1]) / hl);
            if (i == 1) {
                rhs[i] -= hl * b1;
            } else {
                const double f = hl / diag[i - 1];
                diag[i] -= f * hl;
                rhs[i] -= f * rhs[i - 1];
            }
            if (i + 2 == count) {
                rhs[i] -= hr * b2;
            }
        }
        for (std::size_t i = count - 1; i-- > 1;) {
            const double hr = x[i + 1] - x[i];
            const double next = i + 2 < count ? m[i + 1] : 0.0; // b2 is already in rhs
            m[i] = (rhs[i] - hr * next) / diag[i];
        }
        std::copy(m.begin(), m.end(), y2);
        return kNoError;
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryError;
    }
}

int SpInterp(const double* x, const double* y, const double* y2, int n, double xValue, double* yValue) {
    if (n < 2) {
        return kSizeError;
    }
    if (!x || !y || !y2 || !yValue) {
        return kArgumentError;
    }
    // Interval k with x[k] <= xValue < x[k+1], limited to the first and last interval.
    const auto above = std::upper_bound(x, x + n, xValue);
    const int k = std::clamp(static_cast<int>(above - x) - 1, 0, n - 2);
    const double h = x[k + 1] - x[k];
    const double a = (x[k + 1] - xValue) / h;
    const double b = (xValue - x[k]) / h;
    *yValue =
        a * y[k] + b * y[k + 1] + ((a * a * a - a) * y2[k] + (b * b * b - b) * y2[k + 1]) * (h * h) / 6.0;
    return kNoError;
}

} // namespace ana
