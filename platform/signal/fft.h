#pragma once
// Fast Fourier transforms through FFTW 3, single and double precision.
//
// Conventions shared by every transform here:
//  - Forward: X_k = sum_j x_j * exp(-2*pi*i*j*k/n). Inverse: x_j = sum_k X_k * exp(+2*pi*i*j*k/n).
//    Neither direction divides by n, so forward then inverse returns the input times n.
//  - Complex data are interleaved (re, im) pairs; a count is a number of complex values.
//  - Real transforms of even length n keep their n/2 + 1 non-redundant terms in one of two
//    packed layouts of exactly n values (R_k, I_k = real and imaginary part of X_k; I_0 and
//    I_{n/2} are always zero and are not stored):
//      Pack: R0, R1, I1, R2, I2, ..., R(n/2-1), I(n/2-1), R(n/2)
//      Perm: R0, R(n/2), R1, I1, R2, I2, ..., R(n/2-1), I(n/2-1)
//  - Input and output may be the same array (in-place use); partly overlapping arrays are not allowed.
//  - Any length is accepted (not only powers of two); real transforms need an even length >= 2.
//  - Every function returns false and leaves the output untouched when the length is not
//    accepted, a pointer is null, or working memory could not be had.
//
// Threads: all functions may be called from any number of threads at once. Plans are made once
// per (kind, precision, length, alignment) with FFTW_ESTIMATE under one global lock and kept for
// the life of the program; executing a plan takes no lock.
#include <cstddef>

namespace sig {

enum class RealLayout { Pack, Perm };

// Real forward transform of n values into the n values of the chosen packed layout.
bool fftRealForward(const float* in, float* out, std::size_t n, RealLayout layout);
bool fftRealForward(const double* in, double* out, std::size_t n, RealLayout layout);

// Real inverse transform (no division by n) of n packed values into n real values.
bool fftRealInverse(const float* in, float* out, std::size_t n, RealLayout layout);
bool fftRealInverse(const double* in, double* out, std::size_t n, RealLayout layout);

// Complex forward and inverse transforms (no division by count) of count interleaved values.
bool fftComplexForward(const float* in, float* out, std::size_t count);
bool fftComplexForward(const double* in, double* out, std::size_t count);
bool fftComplexInverse(const float* in, float* out, std::size_t count);
bool fftComplexInverse(const double* in, double* out, std::size_t count);

// Magnitude spectrum of a real transient in one pass: real forward transform of the n values
// of in, then n/2 values into out:
//   out[0] = R0 * scale            (the signed zero-frequency term, not its magnitude)
//   out[k] = |X_k| * scale         for k = 1 .. n/2 - 1, in single precision
// The Nyquist term R(n/2) is dropped. The same as fftRealForward into Pack followed by
// packMagnitude, without the intermediate array. out may be in.
bool fftRealMagnitude(const float* in, std::size_t n, float* out, float scale);

} // namespace sig
