/*
 * Divides and multiplies complex arrays held as separate real and imaginary parts, and derives a
 * network's magnitude and phase from its sampled stimulus and response. Arguments are checked
 * before anything is written, so an error status leaves the outputs alone. The array quotient and
 * the transfer function share one scaled division; the latter applies it bin by bin after
 * transforming both signals.
 */
#include "platform/analysis/complex_vector.h"

#include "platform/signal/fft.h"

#include <cmath>
#include <new>
#include <vector>

namespace ana {
namespace {

// (ar + i ai) / (br + i bi) by Smith's method, which avoids overflow and underflow in the
// intermediate squares.
void divide(double ar, double ai, double br, double bi, double& cr, double& ci) {
    // Dividing by the larger part keeps |r| at most 1. For (1 + 2i) / (3 + 4i) the second branch
    // gives r = 0.75, d = 6.25 and the result 0.44 + 0.08i.
    if (std::fabs(br) >= std::fabs(bi)) {
        const double r = bi / br;
        const double d = br + bi * r;
        cr = (ar + ai * r) / d;
        ci = (ai - ar * r) / d;
    } else {
        const double r = br / bi;
        const double d = bi + br * r;
        cr = (ar * r + ai) / d;
        ci = (ai * r - ar) / d;
    }
}

int checkArrays(const void* a, const void* b, const void* c, const void* d, const void* e, const void* f,
                int n) {
    if (n < 0) {
        return kSizeError;
    }
    // With n = 0 null arrays are accepted, and the callers' loops do nothing.
    if (n > 0 && (!a || !b || !c || !d || !e || !f)) {
        return kArgumentError;
    }
    return kNoError;
}

} // namespace

int CxDiv1D(const double* aRe, const double* aIm, const double* bRe, const double* bIm, int n, double* cRe,
            double* cIm) {
    if (int s = checkArrays(aRe, aIm, bRe, bIm, cRe, cIm, n); s != kNoError) {
        return s;
    }
    for (int i = 0; i < n; ++i) {
        double re, im;
        divide(aRe[i], aIm[i], bRe[i], bIm[i], re, im);
        cRe[i] = re;
        cIm[i] = im;
    }
    return kNoError;
}

int CxMul1D(const double* aRe, const double* aIm, const double* bRe, const double* bIm, int n, double* cRe,
            double* cIm) {
    if (int s = checkArrays(aRe, aIm, bRe, bIm, cRe, cIm, n); s != kNoError) {
        return s;
    }
    for (int i = 0; i < n; ++i) {
        // Both parts are computed before either is stored, since an output may be the same array
        // as an input.
        const double re = aRe[i] * bRe[i] - aIm[i] * bIm[i];
        const double im = aRe[i] * bIm[i] + aIm[i] * bRe[i];
        cRe[i] = re;
        cIm[i] = im;
    }
    return kNoError;
}

int TransferFunction(const double* stimulus, const double* response, int n, double dt, double* magnitude,
                     double* phase, double* df) {
    if (n < 2) {
        return kSizeError;
    }
    if (!stimulus || !response || !magnitude || !phase) {
        return kArgumentError;
    }
    // Written as a negation so that NaN is refused too.
    if (!(dt > 0.0) || !std::isfinite(dt)) {
        return kArgumentError;
    }
    try {
        // Complex transforms of the real inputs, which accept any n (odd ones included).
        const std::size_t count = static_cast<std::size_t>(n);
        // Samples are interleaved as real and imaginary pairs, with the imaginary ones left at 0.
        std::vector<double> x(2 * count, 0.0), y(2 * count, 0.0);
        for (std::size_t i = 0; i < count; ++i) {
            x[2 * i] = stimulus[i];
            y[2 * i] = response[i];
        }
        if (!sig::fftComplexForward(x.data(), x.data(), count) ||
            !sig::fftComplexForward(y.data(), y.data(), count)) {
            return kOutOfMemoryError;
        }
        // Needs room for n / 2 values in each output: n = 8 gives bins 0 to 3, without the one at
        // half the sampling rate, and n = 5 gives bins 0 and 1.
        for (std::size_t k = 0; k < count / 2; ++k) {
            double re, im;
            divide(y[2 * k], y[2 * k + 1], x[2 * k], x[2 * k + 1], re, im);
            magnitude[k] = std::hypot(re, im);
            phase[k] = std::atan2(im, re);
        }
        if (df) {
            *df = 1.0 / (static_cast<double>(n) * dt);
        }
        return kNoError;
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryError;
    }
}

} // namespace ana
