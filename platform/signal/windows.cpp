#include "platform/signal/windows.h"

#include "platform/threads/parallel_ranges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace sig {
namespace {

constexpr std::size_t kBlock = 512;

// Blocks first .. last of applySymmetric: dst[i] = (src[i] - offset) * w(i), or with
// Offset false dst[i] = src[i] * w(i). src may be dst.
template <bool Offset, typename BlockCoefficients>
void applySymmetricBlocks(const float* src, float offset, float* dst, std::size_t n, std::size_t firstBlock,
                          std::size_t lastBlock, BlockCoefficients& coefficients) {
    const std::size_t front = (n + 1) / 2;
    const std::size_t back = n / 2;
    std::array<float, kBlock> w;
    for (std::size_t base = firstBlock * kBlock; base < std::min(front, lastBlock * kBlock); base += kBlock) {
        const std::size_t m = std::min(kBlock, front - base);
        coefficients(base, m, w.data());
        for (std::size_t j = 0; j < m; ++j) {
            if constexpr (Offset) {
                dst[base + j] = (src[base + j] - offset) * w[j];
            } else {
                dst[base + j] = src[base + j] * w[j];
            }
        }
        const std::size_t mb = base < back ? std::min(m, back - base) : 0;
        const std::ptrdiff_t mirror = static_cast<std::ptrdiff_t>(n - 1 - base);
        for (std::size_t j = 0; j < mb; ++j) {
            const std::ptrdiff_t i = mirror - static_cast<std::ptrdiff_t>(j);
            if constexpr (Offset) {
                dst[i] = (src[i] - offset) * w[j];
            } else {
                dst[i] = src[i] * w[j];
            }
        }
    }
}

// Blocks a thread takes at least: long windows are split over threads in whole blocks, whose
// coefficients depend on the block's first index alone, so the result is that of one pass.
// Each value of a block also gives its mirror: 64 blocks are 65,536 samples, one thread for
// every 65,536 as for the transform of the window's transient.
constexpr std::size_t kBlocksPerThread = 64;

// Applies a window that is symmetric about the middle (w(i) = w(n-1-i)): coef(i) gives w(i) for
// the first ceil(n/2) indexes in blocks, and each value also goes to the mirrored index.
template <bool Offset, typename BlockCoefficients>
void applySymmetric(const float* src, float offset, float* dst, std::size_t n,
                    BlockCoefficients coefficients) {
    const std::size_t front = (n + 1) / 2;
    const std::size_t blocks = (front + kBlock - 1) / kBlock;
    thr::forEachRange(blocks, kBlocksPerThread, [&](std::size_t first, std::size_t last) {
        applySymmetricBlocks<Offset>(src, offset, dst, n, first, last, coefficients);
    });
}

// w(i) = a - b * cos(i * theta) with theta = 2*pi/(n-1). The cosines come from the angle
// sum cos(base + j*theta) = cos(base)cos(j*theta) - sin(base)sin(j*theta), with one table of
// cos/sin(j*theta) per call and one exact cos/sin per block: accurate to a few units of the
// last double place, and far cheaper than one library cosine per point.
template <bool Offset>
bool raisedCosine(const float* src, float offset, float* dst, std::size_t n, double a, double b) {
    if (!src || !dst || n < 2) {
        return false;
    }
    const double theta = 2.0 * std::numbers::pi / static_cast<double>(n - 1);
    const std::size_t tableSize = std::min(kBlock, (n + 1) / 2);
    std::array<double, kBlock> c{}, s{};
    for (std::size_t j = 0; j < tableSize; ++j) {
        c[j] = std::cos(static_cast<double>(j) * theta);
        s[j] = std::sin(static_cast<double>(j) * theta);
    }
    applySymmetric<Offset>(src, offset, dst, n, [&](std::size_t base, std::size_t m, float* w) {
        const double angle = static_cast<double>(base) * theta;
        const double cb = std::cos(angle), sb = std::sin(angle);
        for (std::size_t j = 0; j < m; ++j) {
            w[j] = static_cast<float>(a - b * (cb * c[j] - sb * s[j]));
        }
    });
    return true;
}

// Exponentially scaled Bessel function e^-x * I0(x) for x >= 0, to double precision:
// the power series below 20, the asymptotic series above (whose smallest term there is
// below 1e-17).
double besselI0Scaled(double x) {
    if (x < 20.0) {
        const double q = 0.25 * x * x;
        double term = 1.0, total = 1.0;
        for (int k = 1; k < 200; ++k) {
            term *= q / (static_cast<double>(k) * static_cast<double>(k));
            total += term;
            if (term < total * 1e-17) {
                break;
            }
        }
        return total * std::exp(-x);
    }
    const double t = 1.0 / (8.0 * x);
    double term = 1.0, total = 1.0;
    for (int k = 1; k < 40; ++k) {
        const double odd = 2.0 * k - 1.0;
        term *= odd * odd * t / k;
        total += term;
        if (term < total * 1e-17) {
            break;
        }
    }
    return total / std::sqrt(2.0 * std::numbers::pi * x);
}

} // namespace

bool winHann(float* x, std::size_t n) {
    return raisedCosine<false>(x, 0.0f, x, n, 0.5, 0.5);
}

bool winHamming(float* x, std::size_t n) {
    return raisedCosine<false>(x, 0.0f, x, n, 0.54, 0.46);
}

bool winHannFrom(const float* src, float offset, float* dst, std::size_t n) {
    return raisedCosine<true>(src, offset, dst, n, 0.5, 0.5);
}

bool winHammingFrom(const float* src, float offset, float* dst, std::size_t n) {
    return raisedCosine<true>(src, offset, dst, n, 0.54, 0.46);
}

bool winKaiser(float* x, std::size_t n, float alpha) {
    if (!x || n < 2) {
        return false;
    }
    // I0 is even, so the sign of alpha does not matter.
    const double a = std::fabs(static_cast<double>(alpha));
    const double h = 0.5 * static_cast<double>(n - 1);
    const double x2 = a * h;
    const double denominator = besselI0Scaled(x2);
    // w = I0(x1)/I0(x2) = exp(x1 - x2) * scaled(x1)/scaled(x2). The scaled ratio is at most about
    // sqrt(2*pi*x2), far below e^20 for any length, so an exponent below -150 leaves nothing
    // a float can hold.
    applySymmetric<false>(x, 0.0f, x, n, [&](std::size_t base, std::size_t m, float* w) {
        for (std::size_t j = 0; j < m; ++j) {
            const double d = static_cast<double>(base + j) - h;
            // r + h <= 2h, so a d^2 > 300 h already puts the exponent below -150.
            if (a * d * d > 300.0 * h) {
                w[j] = 0.0f;
                continue;
            }
            const double r = std::sqrt(std::max(0.0, h * h - d * d));
            // x1 - x2 = a * (r - h), written without the cancellation of r - h.
            const double exponent = -a * d * d / (r + h);
            if (exponent < -150.0) {
                w[j] = 0.0f;
            } else {
                w[j] = static_cast<float>(std::exp(exponent) * besselI0Scaled(a * r) / denominator);
            }
        }
    });
    return true;
}

} // namespace sig
