#include "transform/apodization.h"

#include "platform/signal/vector_math.h"
#include "platform/signal/windows.h"
#include "platform/threads/parallel_ranges.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Half Hann in the single-precision steps of the vector routines: angle, cosine, negation,
// addition of 1 and scaling by 0.5, each rounded to float; then x[i] *= w[i].
// Each value's factor depends on its index alone, so long transients are split over threads
// with the same result: one thread for every 65,536 samples, as for the transient's transform.
constexpr std::size_t kWindowPart = std::size_t{1} << 16;

void halfHannRange(float* x, std::size_t n, std::size_t first, std::size_t last) {
    const float step = static_cast<float>(2.0 * kPi / (2.0 * static_cast<double>(n) - 1.0));
    constexpr std::size_t kBlock = 1024;
    float w[kBlock];
    for (std::size_t base = first; base < last; base += kBlock) {
        const std::size_t m = std::min(kBlock, last - base);
        for (std::size_t j = 0; j < m; ++j) {
            w[j] = static_cast<float>(n + base + j) * step;
        }
        sig::cosine(w, w, m);
        for (std::size_t j = 0; j < m; ++j) {
            w[j] = 0.5f * (1.0f + (-w[j]));
        }
        sig::multiply(x + base, w, m);
    }
}

void halfHann(float* x, std::size_t n) {
    thr::forEachRange(n, kWindowPart,
                      [&](std::size_t first, std::size_t last) { halfHannRange(x, n, first, last); });
}

// Half Hamming and half Blackman-Harris in double precision over x[first..last) of n.
void halfCosineSumRange(float* x, std::size_t first, std::size_t last, double step, double a0, double a1,
                        double a2) {
    for (std::size_t i = first; i < last; ++i) {
        const double angle = step * static_cast<double>(i);
        double w = a0 + a1 * std::cos(angle);
        if (a2 != 0.0) {
            w += a2 * std::cos(2.0 * angle);
        }
        x[i] = static_cast<float>(static_cast<double>(x[i]) * w);
    }
}

// Half Hamming and half Blackman-Harris in double precision over x[start..n).
void halfCosineSum(float* x, std::size_t n, std::size_t start, double a0, double a1, double a2) {
    const double step = n > 1 ? kPi / static_cast<double>(n - 1) : 0.0;
    thr::forEachRange(n - std::min(start, n), kWindowPart, [&](std::size_t first, std::size_t last) {
        halfCosineSumRange(x, start + first, start + last, step, a0, a1, a2);
    });
}

} // namespace

std::size_t heldSampleCount(const SpectrumRecord& record) {
    if (record.pointCount <= 0) {
        return 0;
    }
    return std::min(record.samples.size(), static_cast<std::size_t>(record.pointCount));
}

std::size_t windowLength(const SpectrumRecord& record) {
    const std::int64_t wanted = record.acquiredCount != 0 ? record.acquiredCount : record.pointCount;
    if (wanted <= 0) {
        return 0;
    }
    return std::min(static_cast<std::size_t>(wanted), heldSampleCount(record));
}

void QuarterSineWin(float* x, int n) {
    if (!x || n < 4) {
        return;
    }
    const int q = n / 4;
    const double step = 2.0 * kPi / static_cast<double>(n);
    for (int i = 0; i < q; ++i) {
        x[i] = static_cast<float>(static_cast<double>(x[i]) * std::sin(step * i));
    }
    for (int i = n - q; i < n; ++i) {
        x[i] = static_cast<float>(static_cast<double>(x[i]) * std::sin(step * i - kPi));
    }
}

void applyApodization(float* x, std::size_t n, Apodization kind) {
    if (!x || n == 0) {
        return;
    }
    switch (kind) {
    case Apodization::QuarterSine:
        QuarterSineWin(x, static_cast<int>(std::min<std::size_t>(n, INT32_MAX)));
        break;
    case Apodization::Hamming:
        sig::winHamming(x, n);
        break;
    case Apodization::Hann:
        sig::winHann(x, n);
        break;
    case Apodization::HalfHann:
        applyHalfWindow(x, n, kHalfHann, 0);
        break;
    case Apodization::HalfHamming:
        applyHalfWindow(x, n, kHalfHamming, 0);
        break;
    case Apodization::Kaiser:
        // Textbook Kaiser window with shape beta = 6: w(i) = I0(6 sqrt(1 - (2i/N - 1)^2)) / I0(6),
        // N = n - 1. The kernel's alpha scales the half length (beta = alpha * N/2), so it is
        // given 2 * 6 / N; a fixed alpha of 6 would shrink the window to a few thousand
        // samples around the middle of a long transient and throw the rest of the signal away.
        if (n >= 2) {
            sig::winKaiser(x, n, static_cast<float>(2.0 * kKaiserBeta / static_cast<double>(n - 1)));
        }
        break;
    default:
        break;
    }
}

bool applyApodizationFrom(const float* src, float offset, float* dst, std::size_t n, Apodization kind) {
    if (!src || !dst || n < 2) {
        return false;
    }
    switch (kind) {
    case Apodization::Hamming:
        return sig::winHammingFrom(src, offset, dst, n);
    case Apodization::Hann:
        return sig::winHannFrom(src, offset, dst, n);
    default:
        return false;
    }
}

int applyHalfWindow(float* x, std::size_t n, int kind, std::int64_t start) {
    if (kind != kHalfHann && kind != kHalfHamming && kind != kHalfBlackmanHarris) {
        return -1;
    }
    if (!x || n == 0) {
        return 0;
    }
    const std::size_t first = start <= 0 ? 0 : std::min(static_cast<std::size_t>(start), n);
    switch (kind) {
    case kHalfHann:
        halfHann(x, n);
        break;
    case kHalfHamming:
        halfCosineSum(x, n, first, 0.54, 0.46, 0.0);
        break;
    default:
        halfCosineSum(x, n, first, 0.424, 0.497, 0.079);
        break;
    }
    return 0;
}

std::int64_t excitationSamples(double exciteTime, double bandwidth) {
    const double s = std::ceil(2.0 * exciteTime * bandwidth);
    if (!(s > 0.0)) {
        return 0;
    }
    if (s >= 9.0e18) {
        return INT64_MAX;
    }
    return static_cast<std::int64_t>(s);
}

int HalfApodFrom(SpectrumRecord* record, int kind, double exciteTime, double bandwidth) {
    if (kind != kHalfHann && kind != kHalfHamming && kind != kHalfBlackmanHarris) {
        return -1;
    }
    if (!record) {
        return 0;
    }
    const std::size_t n = windowLength(*record);
    if (n == 0) {
        return 0;
    }
    return applyHalfWindow(record->samples.data(), n, kind, excitationSamples(exciteTime, bandwidth));
}
