#pragma once
// In-place single-precision FFTs on aligned work buffers, used by the processing chain: the transient is
// written straight into the buffer that FFTW then transforms in place, so a transform needs no second copy of
// the data.
//
// Conventions:
//  - Forward transforms, X_k = sum_j x_j * exp(-2*pi*i*j*k/n), not divided by n.
//  - Buffers come from allocateAlignedFloats (FFTW's SIMD alignment); the plans are made
//    for aligned, in-place data and may be used with no other kind of array.
//  - Plans are made once per length and thread count and kept in a cache bounded by the
//    total length of its plans (the least recently used go first); releaseFftPlans()
//    drops the large ones at once. A new length is planned with FFTW_ESTIMATE, which never
//    touches the data, so the first transform of a length never waits for measuring. Once a
//    wisdom file is in use (useFftWisdomFile), a measured one-thread plan for each length of
//    65536 or more is made in the background, saved to that file, and used from the next
//    transform of that length on, in this session and the next. The measuring runs in the
//    planner program when one is set (useFftMeasureHelper): a process of its own, without a
//    time limit, so that this process's planner stays free meanwhile; otherwise here, within
//    a few seconds, on memory of its own (such a plan serves this session only when FFTW's
//    time limit cut its search short).
//  - A real transform of length n runs as a complex transform of length n/2 followed by one
//    pass that separates the two interleaved spectra.
//  - Large transforms (a complex length of 262144 values or more) use several threads by
//    default, one for every 65536 values as far as the processors allow; a thread that
//    already runs beside others (a batch worker) caps its own transforms with ScopedFftThreads.
//    A transform runs on a power of two of threads (one, for a length that is not a power of
//    two), and such plans give, bit for bit, what the one-thread plan gives: the same spectrum
//    on every machine. A measured plan (from the wisdom file) does other arithmetic than an
//    estimated one; where one is in use, the two agree within a few single-precision units of
//    the tallest term.
//  - Plan creation in FFTW is not thread-safe; every planner call in the program (these and
//    the platform's transforms) is serialised, and FFTW's threads are initialised before
//    main() runs. Executing a plan takes no lock, so the transforms may run on several threads
//    at once.
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "platform/threads/parallel_ranges.h"

namespace sig {

struct AlignedFloatsFree {
    void operator()(float* p) const noexcept;
};
using AlignedFloats = std::unique_ptr<float[], AlignedFloatsFree>;

// count floats with FFTW's alignment, contents undefined; null when count is 0 or the memory
// cannot be had.
AlignedFloats allocateAlignedFloats(std::size_t count);

// The threads a real transform of n values (a complex one of n / 2) uses on this thread: 1
// below a complex length of 262144, else one for every 65536 complex values, at most the
// processors of thr::loopThreads() (and so at most the cap of the innermost ScopedFftThreads),
// rounded down to a power of two; 1 for a length that is not a power of two.
int fftThreadsFor(std::size_t n);

// Caps the threads of this thread's transforms, and of the per-point passes around them
// (thr::forEachRange), while it lives (at least 1).
class ScopedFftThreads {
public:
    explicit ScopedFftThreads(int maxThreads) : cap_(maxThreads) {}
    ScopedFftThreads(const ScopedFftThreads&) = delete;
    ScopedFftThreads& operator=(const ScopedFftThreads&) = delete;

private:
    thr::ScopedThreadCap cap_;
};

// Real forward transform of the n values data[0..n) (n even, 2 <= n <= INT_MAX), in place.
// A thread count asked for is kept to what fftThreadsFor allows the length on any machine (at
// most one thread for every 65536 complex values, a power of two, 1 for a length that is not
// one), here and in every transform below.
// data holds n + 2 floats; afterwards it holds the n/2 + 1 complex terms as pairs:
//   R0, 0, R1, I1, ..., R(n/2-1), I(n/2-1), R(n/2), 0
// False (data untouched) for a length outside that range or when no plan can be made.
// Uses fftThreadsFor(n) threads, or the given number.
bool realForwardInPlace(float* data, std::size_t n);
bool realForwardInPlace(float* data, std::size_t n, int threads);

// The real forward transform in two steps, for callers that want only the magnitudes:
// realForwardPacked leaves in data[0..n) the complex transform Z of length n/2 of the n values
// read as pairs (even samples real, odd ones imaginary), the transform realForwardInPlace
// runs first; packedRealMagnitude then writes, from such a Z, the n/2 values
//   out[0] = R0 * scale (the signed zero-frequency term), out[k] = |X_k| * scale (1 <= k < n/2)
// in one pass, without writing the spectrum itself: the terms are the floats
// realForwardInPlace gives and the magnitude that of magnitudeScaled (vector_math.h), so the
// result is bit for bit that of realForwardInPlace followed by R0 * scale and magnitudeScaled
// of terms 1 .. n/2-1. The Nyquist term is not given. realForwardPacked has the conditions and
// the false of realForwardInPlace; packedRealMagnitude writes nothing for n < 2 or odd n.
bool realForwardPacked(float* data, std::size_t n, int threads);
void packedRealMagnitude(const float* packed, std::size_t n, float* out, float scale, int threads);

// Complex forward transform of count interleaved (re, im) values, in place (1 <= count <= INT_MAX).
// False (data untouched) for a count outside that range or when no plan can be made.
// Uses fftThreadsFor(2 * count) threads, or the given number.
bool complexForwardInPlace(float* data, std::size_t count);
bool complexForwardInPlace(float* data, std::size_t count, int threads);

// Makes, on a thread of its own, the plan of an in-place complex transform of count values
// at this many threads (that of realForwardPacked or realForwardInPlace of 2 * count values,
// or of complexForwardInPlace of count), so that the planning runs while the caller prepares
// its data: a transform that asks for that plan meanwhile waits for it instead of planning
// again. Nothing is started when the plan is kept already, for fewer than 262144 values, or
// when this process may run on one processor only. The object waits for the planning when
// it goes.
class FftPlanAhead {
public:
    FftPlanAhead(std::size_t count, int threads);
    ~FftPlanAhead();
    FftPlanAhead(const FftPlanAhead&) = delete;
    FftPlanAhead& operator=(const FftPlanAhead&) = delete;

private:
    std::thread planner_;
};
// Takes the FFTW wisdom saved in path, if it is one (a missing, unreadable, broken or
// foreign file is ignored and changes nothing), and keeps path as the place where measured
// plans are saved from now on. True when wisdom was taken from the file.
bool useFftWisdomFile(const std::string& path);

// The planner program that measures plans in a process of its own ("qv-fft-plan N THREADS
// OUTPUT"); empty: measure in this process. When the program cannot be run or fails, the
// measuring falls back to this process.
void useFftMeasureHelper(const std::string& program);

// The complex transform length from which a plan counts as large: a window that needed one
// lets it go when it closes.
inline constexpr std::size_t kLargeFftPlanLength = std::size_t{1} << 20;

// Drops the cached plans of complex transforms of fromLength values or more, and so of real
// ones of twice that (a transform running one keeps it until it ends); the next transform of
// such a length plans it again.
void releaseFftPlans(std::size_t fromLength);

// Waits until the background planner has nothing left to measure (tests, benchmarks).
void waitForBackgroundFftPlans();

// True when the cached plan for this transform (complex: count values, else real length n)
// and thread count is a measured one.
bool hasMeasuredFftPlan(bool complex, std::size_t n, int threads);

// The smallest power of two that is at least n and at least 2 (the transform length of n
// values); 0 when it would exceed INT_MAX.
std::size_t fftLengthFor(std::size_t n);

} // namespace sig
