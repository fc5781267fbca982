#pragma once
// Element-wise vector kernels: arithmetic with constants and vectors, type conversion,
// sine and cosine, and the magnitudes of complex and packed spectra.
// Plain loops over [0, n); output arrays may be the input arrays (in-place use).
// Complex data are interleaved (re, im) pairs and counted in complex values.
#include <cstddef>
#include <cstdint>

namespace sig {

// x[i] += c, x[i] -= c, x[i] *= c.
void addConstant(float* x, std::size_t n, float c);
void addConstant(double* x, std::size_t n, double c);
void subtractConstant(float* x, std::size_t n, float c);
void subtractConstant(double* x, std::size_t n, double c);
void multiplyConstant(float* x, std::size_t n, float c);
void multiplyConstant(double* x, std::size_t n, double c);

// x[i] *= w[i].
void multiply(float* x, const float* w, std::size_t n);
void multiply(double* x, const double* w, std::size_t n);

// out[i] = in[i] converted (double to float rounds to nearest).
void convert(const std::int16_t* in, float* out, std::size_t n);
void convert(const float* in, double* out, std::size_t n);
void convert(const double* in, float* out, std::size_t n);

// out[i] = cos(in[i]), sin(in[i]), evaluated in double precision by the C library's vector
// maths (within 4 units in the last place of the double result; the scalar functions where
// that library is missing); the single-precision forms round that double result, which makes
// them correctly rounded but for values within a few double units of a float rounding
// boundary. A value's result does not depend on its place in the array.
void cosine(const float* in, float* out, std::size_t n);
void cosine(const double* in, double* out, std::size_t n);
void sine(const float* in, float* out, std::size_t n);
void sine(const double* in, double* out, std::size_t n);

// out[k] = |z_k| = sqrt(re^2 + im^2) for count complex values, in single precision.
void magnitude(const float* cplx, float* out, std::size_t count);

// out[k] = |z_k| * scale (the magnitude rounded to float, then multiplied in float).
void magnitudeScaled(const float* cplx, float* out, std::size_t count, float scale);

// Magnitudes of a complex spectrum of count bins with the negative frequencies first:
// with q = count / 2, bins q .. count-1 (the negative frequencies, most negative first) go to
// out[0 .. count-q-1] and bins 0 .. q-1 (zero and positive frequencies) to out[count-q ..];
// every value is |X| * scale as in magnitudeScaled. out must not be cplx.
void centredMagnitude(const float* cplx, std::size_t count, float* out, float scale);

// Magnitudes of a real spectrum of even length n in the Pack layout (see fft.h), n/2 values:
// out[0] = R0 * scale (signed), out[k] = |(R_k, I_k)| * scale for k = 1 .. n/2-1;
// the Nyquist term is dropped. Nothing is written for n < 2.
void packMagnitude(const float* pack, std::size_t n, float* out, float scale);

// out[k] = num[k] / den[k] for count complex values (intermediates in double, result in float).
// A zero divisor gives non-finite values, as IEEE division does.
void divideComplex(const float* num, const float* den, float* out, std::size_t count);

} // namespace sig
