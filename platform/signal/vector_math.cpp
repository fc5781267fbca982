/*
 * Runs element-wise loops over caller-owned arrays, keeping no state between calls, so no order of
 * calls is needed. Sine and cosine pass through file-local templates whose bodies are picked at
 * compile time by QV_HAVE_MVEC, while the public overloads stay the same either way. The two
 * rearranging spectrum functions only choose offsets and lengths and leave the arithmetic to
 * magnitudeScaled. Lengths are unsigned, and a zero length leaves the output untouched.
 */
#include "platform/signal/vector_math.h"

#include <cmath>

#if QV_HAVE_MVEC
#include <emmintrin.h>
#endif

namespace sig {

void addConstant(float* x, std::size_t n, float c) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] += c;
    }
}
void addConstant(double* x, std::size_t n, double c) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] += c;
    }
}
void subtractConstant(float* x, std::size_t n, float c) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] -= c;
    }
}
void subtractConstant(double* x, std::size_t n, double c) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] -= c;
    }
}
void multiplyConstant(float* x, std::size_t n, float c) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] *= c;
    }
}
void multiplyConstant(double* x, std::size_t n, double c) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] *= c;
    }
}

void multiply(float* x, const float* w, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] *= w[i];
    }
}
void multiply(double* x, const double* w, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] *= w[i];
    }
}

// Every 16-bit integer fits in a float's 24-bit significand, so this conversion is exact.
void convert(const std::int16_t* in, float* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(in[i]);
    }
}
void convert(const float* in, double* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<double>(in[i]);
    }
}
void convert(const double* in, float* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(in[i]);
    }
}

// Cosines and sines two at a time through the C library's vector maths (libmvec, within 4 units
// in the last place of the double result), which is several times faster per value than the
// scalar functions; the odd last value goes through the same vector routine, so that a value's
// result does not depend on where it falls in an array. Without that library, the scalar
// functions.
namespace {

#if QV_HAVE_MVEC
using Pair = __m128d;
// C linkage keeps these names unmangled, so that they match the library's symbols at link time.
extern "C" Pair _ZGVbN2v_cos(Pair);
extern "C" Pair _ZGVbN2v_sin(Pair);

template <class In, class Out, Pair (*F)(Pair)> void twoAtATime(const In* in, Out* out, std::size_t n) {
    std::size_t i = 0;
    // Written as i + 2 <= n because n - 2 would wrap around for n of 0 or 1.
    for (; i + 2 <= n; i += 2) {
        alignas(16) double r[2];
        // _mm_set_pd takes the high lane first, so in[i] lands in r[0] and in[i + 1] in r[1]. Both
        // inputs are read before either output is written, which in-place use relies on.
        _mm_store_pd(r, F(_mm_set_pd(static_cast<double>(in[i + 1]), static_cast<double>(in[i]))));
        out[i] = static_cast<Out>(r[0]);
        out[i + 1] = static_cast<Out>(r[1]);
    }
    // For n = 5 the loop handles indexes 0 to 3 and this branch handles 4. The value fills both
    // lanes, and r[1] is dropped.
    if (i < n) {
        alignas(16) double r[2];
        _mm_store_pd(r, F(_mm_set1_pd(static_cast<double>(in[i]))));
        out[i] = static_cast<Out>(r[0]);
    }
}

template <class In, class Out> void cosines(const In* in, Out* out, std::size_t n) {
    twoAtATime<In, Out, _ZGVbN2v_cos>(in, out, n);
}
template <class In, class Out> void sines(const In* in, Out* out, std::size_t n) {
    twoAtATime<In, Out, _ZGVbN2v_sin>(in, out, n);
}
#else
// Same names and signatures as the vector pair above, so the callers below compile unchanged.
template <class In, class Out> void cosines(const In* in, Out* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<Out>(std::cos(static_cast<double>(in[i])));
    }
}
template <class In, class Out> void sines(const In* in, Out* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<Out>(std::sin(static_cast<double>(in[i])));
    }
}
#endif

} // namespace

void cosine(const float* in, float* out, std::size_t n) {
    cosines(in, out, n);
}
void cosine(const double* in, double* out, std::size_t n) {
    cosines(in, out, n);
}
void sine(const float* in, float* out, std::size_t n) {
    sines(in, out, n);
}
void sine(const double* in, double* out, std::size_t n) {
    sines(in, out, n);
}

// In-place use works because out[k] never lies beyond the pair being read, at 2k and 2k + 1.
void magnitude(const float* cplx, float* out, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const float re = cplx[2 * k];
        const float im = cplx[2 * k + 1];
        out[k] = std::sqrt(re * re + im * im);
    }
}

void magnitudeScaled(const float* cplx, float* out, std::size_t count, float scale) {
    for (std::size_t k = 0; k < count; ++k) {
        const float re = cplx[2 * k];
        const float im = cplx[2 * k + 1];
        out[k] = std::sqrt(re * re + im * im) * scale;
    }
}

// For count = 8, q is 4: bins 4 to 7 fill out[0..3], then bins 0 to 3 fill out[4..7]. The first
// call would overwrite the low bins before the second reads them if out were cplx.
void centredMagnitude(const float* cplx, std::size_t count, float* out, float scale) {
    const std::size_t q = count / 2;
    magnitudeScaled(cplx + 2 * q, out, count - q, scale);
    magnitudeScaled(cplx, out + (count - q), q, scale);
}

void packMagnitude(const float* pack, std::size_t n, float* out, float scale) {
    // Also keeps n / 2 - 1 below from wrapping to a huge count.
    if (n < 2) {
        return;
    }
    out[0] = pack[0] * scale;
    // The pairs start at pack[1]. For n = 8 they are (1,2), (3,4) and (5,6), giving out[1..3], and
    // pack[7] is not read.
    magnitudeScaled(pack + 1, out + 1, n / 2 - 1, scale);
}

// Multiplies by the conjugate of the divisor and divides by its squared modulus: (1 + 2i) / (3 +
// 4i) has m = 25 and gives 0.44 + 0.08i. In double, the squares of finite floats neither overflow
// nor vanish. All four parts are read before out is written, so out may be num or den.
void divideComplex(const float* num, const float* den, float* out, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const double a = num[2 * k], b = num[2 * k + 1];
        const double c = den[2 * k], d = den[2 * k + 1];
        const double m = c * c + d * d;
        out[2 * k] = static_cast<float>((a * c + b * d) / m);
        out[2 * k + 1] = static_cast<float>((b * c - a * d) / m);
    }
}

} // namespace sig
