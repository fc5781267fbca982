#include "platform/analysis/fit.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace ana {

int LinFit(const double* x, const double* y, int n, double* fitted, double* slope, double* intercept,
           double* mse) {
    if (n < 2) {
        return kSizeError;
    }
    if (!x || !y || !slope || !intercept) {
        return kArgumentError;
    }
    const auto [lo, hi] = std::minmax_element(x, x + n);
    if (*lo == *hi) {
        return kSingularError;
    }
    double mx = 0.0, my = 0.0;
    for (int i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0.0, sxy = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = x[i] - mx;
        sxx += dx * dx;
        sxy += dx * (y[i] - my);
    }
    if (!(sxx > 0.0)) {
        return kSingularError;
    }
    const double b = sxy / sxx;
    const double a = my - b * mx;
    double sse = 0.0;
    for (int i = 0; i < n; ++i) {
        const double r = y[i] - (a + b * x[i]);
        sse += r * r;
    }
    if (fitted) {
        for (int i = 0; i < n; ++i) {
            fitted[i] = a + b * x[i];
        }
    }
    *slope = b;
    *intercept = a;
    if (mse) {
        *mse = sse / n;
    }
    return kNoError;
}

namespace {

int polyFit(const double* x, const double* y, int n, int order, double* fitted, double* coef, double* mse) {
    const std::size_t rows = static_cast<std::size_t>(n);
    const std::size_t cols = static_cast<std::size_t>(order) + 1;

    // A polynomial of degree `order` is determined only by order + 1 distinct abscissas.
    std::vector<double> sorted(x, x + n);
    std::sort(sorted.begin(), sorted.end());
    const auto distinct =
        static_cast<std::size_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
    if (distinct < cols) {
        return kSingularError;
    }
    // t = (x - centre) / half keeps the powers of t within [-1, 1].
    const double centre = 0.5 * (sorted.front() + sorted[distinct - 1]);
    double half = 0.5 * (sorted[distinct - 1] - sorted.front());
    if (!(half > 0.0)) {
        half = 1.0;
    }
    std::vector<double> t(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        t[i] = (x[i] - centre) / half;
    }

    // Column-major Vandermonde matrix in t and the right-hand side.
    std::vector<double> a(rows * cols);
    for (std::size_t i = 0; i < rows; ++i) {
        double p = 1.0;
        for (std::size_t k = 0; k < cols; ++k) {
            a[k * rows + i] = p;
            p *= t[i];
        }
    }
    std::vector<double> b(y, y + n);

    // Householder QR: column k is reflected onto e_k; the same reflection goes to b.
    double largestDiagonal = 0.0;
    for (std::size_t k = 0; k < cols; ++k) {
        double* col = &a[k * rows];
        double norm = 0.0;
        for (std::size_t i = k; i < rows; ++i) {
            norm = std::hypot(norm, col[i]);
        }
        const double alpha = col[k] > 0.0 ? -norm : norm;
        largestDiagonal = std::max(largestDiagonal, std::fabs(alpha));
        if (!(std::fabs(alpha) > 1e-13 * largestDiagonal) || !std::isfinite(alpha)) {
            return kSingularError;
        }
        // Reflector v = col[k..] - alpha e_k, kept in the column itself.
        col[k] -= alpha;
        double vv = 0.0;
        for (std::size_t i = k; i < rows; ++i) {
            vv += col[i] * col[i];
        }
        auto reflect = [&](double* target) {
            double dot = 0.0;
            for (std::size_t i = k; i < rows; ++i) {
                dot += col[i] * target[i];
            }
            const double f = 2.0 * dot / vv;
            for (std::size_t i = k; i < rows; ++i) {
                target[i] -= f * col[i];
            }
        };
        for (std::size_t j = k + 1; j < cols; ++j) {
            reflect(&a[j * rows]);
        }
        reflect(b.data());
        // The diagonal of R; the rest of the column is no longer needed.
        col[k] = alpha;
    }

    // Back substitution R c = (Q'b)[0..cols).
    std::vector<double> ct(cols);
    for (std::size_t k = cols; k-- > 0;) {
        double s = b[k];
        for (std::size_t j = k + 1; j < cols; ++j) {
            s -= a[j * rows + k] * ct[j];
        }
        ct[k] = s / a[k * rows + k];
    }

    // Fitted values from the t form, then the coefficients in powers of x:
    // sum_k ct[k] ((x - c)/h)^k = sum_j x^j sum_{k>=j} ct[k] h^-k C(k, j) (-c)^(k-j).
    std::vector<double> z(rows);
    double sse = 0.0;
    for (std::size_t i = 0; i < rows; ++i) {
        double v = 0.0;
        for (std::size_t k = cols; k-- > 0;) {
            v = v * t[i] + ct[k];
        }
        z[i] = v;
        sse += (y[i] - v) * (y[i] - v);
    }
    std::vector<double> cx(cols, 0.0);
    for (std::size_t k = 0; k < cols; ++k) {
        const double scaled = ct[k] / std::pow(half, static_cast<double>(k));
        double binom = 1.0; // C(k, j), built up from j = k downwards
        double shift = 1.0; // (-c)^(k-j)
        for (std::size_t j = k + 1; j-- > 0;) {
            cx[j] += scaled * binom * shift;
            binom = binom * static_cast<double>(j) / static_cast<double>(k - j + 1);
            shift *= -centre;
        }
    }

    std::copy(cx.begin(), cx.end(), coef);
    if (mse) {
        *mse = sse / n;
    }
    if (fitted) {
        std::copy(z.begin(), z.end(), fitted);
    }
    return kNoError;
}

} // namespace

int PolyFit(const double* x, const double* y, int n, int order, double* fitted, double* coef, double* mse) {
    if (order < 0) {
        return kArgumentError;
    }
    if (n < 1 || n - 1 < order) {
        return kSizeError;
    }
    if (!x || !y || !coef) {
        return kArgumentError;
    }
    try {
        return polyFit(x, y, n, order, fitted, coef, mse);
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryError;
    }
}

} // namespace ana
