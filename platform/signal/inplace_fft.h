#pragma once
// In-place single-precision FFTs on aligned work buffers, used by the processing chain: the transient is
// written straight into the buffer that FFTW then transforms in place, so a transform needs no second copy of
// the data.
//
// Conventions:
//  - Forward transforms, X_k = sum_j x_j * exp(-2*pi*i*j*k/n), not divided by n.
//  - Buffers come from allocateAlignedFloats (FFTW's SIMD alignment); the plans are made
//    for aligned, in-place data and may be used with no other kind of array.
//  - Plans are made with FFTW_ESTIMATE (which never touches the data), once per kind and
//    length, and kept for the life of the program. Plan creation in FFTW is not thread-safe;
//    every planner call in the program (these and the platform's transforms) is serialised
//    by FFTW's own planner lock, which is switched on before main() runs. Executing a plan
//    takes no lock, so the transforms may run on several threads at once.
#include <cstddef>
#include <memory>

namespace sig {

struct AlignedFloatsFree {
    void operator()(float* p) const noexcept;
};
using AlignedFloats = std::unique_ptr<float[], AlignedFloatsFree>;

// count floats with FFTW's alignment, contents undefined; null when count is 0 or the memory
// cannot be had.
AlignedFloats allocateAlignedFloats(std::size_t count);

// Planner flags of every plan made here.
unsigned fftPlanFlags();

// Real forward transform of the n values data[0..n) (n even, 2 <= n <= INT_MAX), in place.
// data holds n + 2 floats; afterwards it holds the n/2 + 1 complex terms as pairs:
//   R0, 0, R1, I1, ..., R(n/2-1), I(n/2-1), R(n/2), 0
// False (data untouched) for a length outside that range or when no plan can be made.
bool realForwardInPlace(float* data, std::size_t n);

// Complex forward transform of count interleaved (re, im) values, in place (1 <= count <= INT_MAX).
// False (data untouched) for a count outside that range or when no plan can be made.
bool complexForwardInPlace(float* data, std::size_t count);

// The smallest power of two that is at least n and at least 2 (the transform length of n
// values); 0 when it would exceed INT_MAX.
std::size_t fftLengthFor(std::size_t n);

} // namespace sig
