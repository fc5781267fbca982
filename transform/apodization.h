#pragma once
// Apodisation windows of the processing chain, applied in place to the first n samples of a
// transient (x[i] *= w(i), i from 0). For quadrature data the window runs over the
// interleaved sequence of values, not channel by channel.
#include <cstddef>
#include <cstdint>

#include "spectrum/spectrum_record.h"
#include "transform/transform_options.h"

// Applies the chain's window `kind` to x[0..n): none, quarter sine (QuarterSineWin), Hamming,
// Hann, half Hann, half Hamming, or Kaiser with alpha 6.0; any other window (the half
// Blackman-Harris of the phasing panels): none.
// Hann, Hamming and Kaiser are the platform's windows (platform/signal/windows.h), on the
// whole length n (n - 1 intervals, symmetric, computed in double and rounded to float):
//   Hann     w(i) = 0.5 - 0.5 cos(2 pi i / (n-1))
//   Hamming  w(i) = 0.54 - 0.46 cos(2 pi i / (n-1))
//   Kaiser   w(i) = I0(alpha sqrt((N/2)^2 - (i - N/2)^2)) / I0(alpha N/2), N = n - 1, alpha = 6.0
// (alpha scales the half length: the usual shape parameter is beta = alpha N/2). Lengths
// below 2 are left alone by these three.
void applyApodization(float* x, std::size_t n, Apodization kind);

// applyApodization fused with the copy before it, where the window allows: for Hann and
// Hamming (n >= 2) writes dst[i] = (src[i] - offset) * w(i) for i < n in one pass, bit for bit
// what dst[i] = src[i] - offset followed by applyApodization(dst, n, kind) gives, and returns
// true; for any other kind or length returns false with dst untouched (the caller then copies
// and applies the window itself).
bool applyApodizationFrom(const float* src, float offset, float* dst, std::size_t n, Apodization kind);

// Quarter sine: only when n >= 4; with q = n/4 (rounded down) x[i] *= sin(2 pi i/n) for
// i < q and x[i] *= sin(2 pi i/n - pi) for i >= n - q; the middle half is untouched. The
// factor and the product are computed in double, the result stored as float.
void QuarterSineWin(float* x, int n);

// Half windows of HalfApod (the falling half of a window, 1 at or near i = 0), by their value
// in kHalfApodizationRing (transform_options.h):
//   kHalfHann            w[i] = 0.5 (1 - cos((n + i) * 2 pi/(2n - 1)))
//   kHalfHamming         w(i) = 0.54 + 0.46 cos(pi i/(n-1))
//   kHalfBlackmanHarris  w(i) = 0.424 + 0.497 cos(pi i/(n-1)) + 0.079 cos(2 pi i/(n-1))
//
// Applies half window `kind` to x[start..n) (start clamped to 0 .. n), evaluated at i itself,
// not at i - start. Half Hann works in single precision (the angle factor computed in double
// and rounded to float, then the float angle, cosine, 1 - c and 0.5 x in float) over all n
// samples whatever the start; the other two are computed in double and stored as float
// (for n = 1 the single sample has the window's value at i = 0). Returns 0, or -1 for another
// kind (x untouched).
int applyHalfWindow(float* x, std::size_t n, int kind, std::int64_t start);

// The first sample after an excitation of exciteTime seconds at a sampling rate of twice
// the bandwidth: ceil(2 t B), at least 0 (an unknown time, given as a negative value or
// not-a-number, starts at the first sample).
std::int64_t excitationSamples(double exciteTime, double bandwidth);

// The engine of HalfApod (transform/commands/apodization_commands.h), its excitation start
// given: applies half window `kind` to the record's transient (its first acquiredCount
// samples, or pointCount when that is 0), leaving the samples taken during an excitation of
// exciteTime seconds at bandwidth Hz unchanged for kinds 2 and 3 (see excitationSamples;
// exciteTime 0 windows from the first sample). Returns 0, or -1 for a kind other than 1, 2
// and 3 (samples untouched).
int HalfApodFrom(SpectrumRecord* record, int kind, double exciteTime, double bandwidth);

// Samples of the record that both its pointCount and its array cover.
std::size_t heldSampleCount(const SpectrumRecord& record);

// The length of the chain's windows: acquiredCount when it is not 0, else pointCount, limited
// to the samples held (0 when negative).
std::size_t windowLength(const SpectrumRecord& record);
