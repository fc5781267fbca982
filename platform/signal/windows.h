#pragma once
// Apodisation windows, applied in place to single-precision data: x[i] *= w(i), i = 0 .. n-1.
// The coefficients are computed in double precision and rounded to float before the product.
// Each returns false and leaves x untouched for n < 2 (the formulas need two points).
#include <cstddef>

namespace sig {

// Hann: w(i) = 0.5 - 0.5 * cos(2*pi*i / (n-1)); zero at both ends, 1 in the middle.
bool winHann(float* x, std::size_t n);

// Hamming: w(i) = 0.54 - 0.46 * cos(2*pi*i / (n-1)); 0.08 at both ends.
bool winHamming(float* x, std::size_t n);

// The Hann and Hamming windows applied while the data are copied with an offset removed:
// dst[i] = (src[i] - offset) * w(i) for i = 0 .. n-1, in single precision, bit for bit what
// dst[i] = src[i] - offset followed by winHann(dst, n) (winHamming) gives, in one pass over
// memory. src may be dst; otherwise the two must not overlap. False (dst untouched) for n < 2.
bool winHannFrom(const float* src, float offset, float* dst, std::size_t n);
bool winHammingFrom(const float* src, float offset, float* dst, std::size_t n);

// Kaiser with parameter alpha, with N = n - 1:
//   w(i) = I0(alpha * sqrt((N/2)^2 - (i - N/2)^2)) / I0(alpha * N/2)
// (I0 the modified Bessel function of the first kind, order zero). alpha scales the half
// length, so the usual shape parameter is beta = alpha * N/2 and the window narrows as n grows.
// Evaluated without overflow for any length; coefficients below the float range become 0.
bool winKaiser(float* x, std::size_t n, float alpha);

} // namespace sig
