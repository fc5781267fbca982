/*
 * Turns a transient into a complex spectrum held as two float halves, evaluates a quadratic phase
 * model over its points, and rotates the spectrum by that phase into absorption and dispersion.
 * The forward routes that work on a record share one helper, which in turn uses the array-level
 * transform, and the record is written only once that has succeeded. Forming absorption therefore
 * needs the halves from the forward transform and a filled phase curve first. A record's
 * pointCount changes meaning along the way, from time samples to spectrum points and back after
 * the inverse. The remaining functions are small operations on arrays and records.
 */
#include "transform/phase_model.h"

#include "platform/os/trace.h"

#include "platform/analysis/complex_vector.h"
#include "platform/signal/fft.h"
#include "platform/signal/inplace_fft.h"
#include "platform/threads/parallel_ranges.h"
#include "transform/fourier_transform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Values a thread of the copy and the split takes at least, and the most threads they use.
constexpr std::size_t kLoopPart = std::size_t{1} << 13;
constexpr int kMaxLoopThreads = 8;

// The start must come from Clock::now(); untimed runs hold a default time point instead, so
// callers reach this only under their timed flag.
void printFftTime(Clock::time_point start) {
    const std::chrono::duration<double> took = Clock::now() - start;
    os::trace("The FFT took %f  seconds\n", took.count());
}

// The real FFT of count values of input (zero-padded to the next power of two M) in the
// permuted layout, split into N = M/2 pairs: re[k], im[k] = s * pair k, so that re[0] holds
// the zero-frequency term and im[0] the Nyquist term. Runs in place in the transforms' work
// buffer, on every processor for a large transient. False when the transform could not run.
bool phasedTransform(const float* input, std::size_t held, std::size_t count, float* re, float* im,
                     bool unscaled, bool timed) {
    const std::size_t length = sig::fftLengthFor(count);
    if (length == 0) {
        return false;
    }
    // The in-place result has M/2 + 1 complex pairs, two floats more than the M real inputs. For
    // 1000 samples M is 1024, so the buffer holds 1026 floats, or 513 pairs.
    const std::size_t workCount = length + 2;
    sig::AlignedFloats work = sig::takeWorkBuffer(workCount);
    if (!work) {
        return false;
    }
    float* buffer = work.get();
    // The samples held may be fewer than the count asked for; the shortfall is zero-filled
    // together with the padding.
    const std::size_t copied = std::min(held, count);
    thr::forEachRange(
        workCount, kLoopPart,
        [&](std::size_t begin, std::size_t end) {
            // Splits each thread's range at the end of the real samples. With 10000 copied, a
            // range 8192 .. 16384 copies up to 10000 and zeroes the rest; a range wholly past the
            // samples gets split = begin and is only zeroed.
            const std::size_t split = std::clamp(copied, begin, end);
            std::copy(input + begin, input + split, buffer + begin);
            std::fill(buffer + split, buffer + end, 0.0f);
        },
        kMaxLoopThreads);
    const Clock::time_point start = timed ? Clock::now() : Clock::time_point{};
    if (!sig::realForwardInPlace(buffer, length)) {
        return false;
    }
    if (timed) {
        printFftTime(start);
    }
    // The in-place result holds (R_k, I_k) for k = 0 .. M/2; pair 0 of the permuted layout is
    // (R_0, R_(M/2)).
    const std::size_t half = length / 2;
    // For M = 1024, half is 512 and the scale 976.5625. The factor is held in float, so computing
    // it in double could change the last bits of the results.
    const float scale = unscaled ? 1.0f : 500000.0f / static_cast<float>(half);
    thr::forEachRange(
        half, kLoopPart,
        [&](std::size_t begin, std::size_t end) {
            // Only the range that starts at 0 handles the packed pair. The zero-frequency and
            // Nyquist terms of a real transform have no imaginary part, so im[0] is free to carry
            // the Nyquist value from buffer[length].
            if (begin == 0) {
                re[0] = scale * buffer[0];
                im[0] = scale * buffer[length];
                begin = 1;
            }
            for (std::size_t k = begin; k < end; ++k) {
                re[k] = scale * buffer[2 * k];
                im[k] = scale * buffer[2 * k + 1];
            }
        },
        kMaxLoopThreads);
    // The buffer goes back only after both loops are done, because the split still reads from it.
    sig::returnWorkBuffer(std::move(work), workCount);
    return true;
}

// Both halves are built in locals, so a failed transform leaves the record as it was. On success
// pointCount drops to N while samples keep their length: 1000 samples give pointCount 512, and a
// second call would transform just the first 512 of them.
bool transformRecord(SpectrumRecord* record, bool unscaled, bool timed) {
    if (!record || record->pointCount <= 0 || record->samples.empty()) {
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(record->pointCount);
    const std::size_t half = phasedPointCount(count);
    if (half == 0) {
        return false;
    }
    // The transform's last pass writes both halves whole on the threads and maps their pages.
    sig::FloatArray re = sig::FloatArray::uninitialized(half, sig::FreshPages::OnFirstWrite);
    sig::FloatArray im = sig::FloatArray::uninitialized(half, sig::FreshPages::OnFirstWrite);
    if (!phasedTransform(record->samples.data(), record->samples.size(), count, re.data(), im.data(),
                         unscaled, timed)) {
        return false;
    }
    record->phasedRe = re;
    record->phasedIm = im;
    record->pointCount = static_cast<std::int32_t>(half);
    return true;
}

} // namespace

// Expects an unsigned rate: 100 with a sweep from 900 to 200 Hz gives -100, and passing that -100
// in again would turn it positive.
double signedSweepRate(double rateMagnitude, double initialFrequency, double finalFrequency) {
    return finalFrequency <= initialFrequency ? -rateMagnitude : rateMagnitude;
}

// The 1.0e6 takes Hz/us to Hz/s. phaseAt writes out the same expression itself, so the two must
// change together.
double secondOrderTerm(double signedRate, int harmonic) {
    return std::numbers::pi * harmonic / (signedRate * 1.0e6);
}

double firstOrderTerm(double delay) {
    return 2.0 * std::numbers::pi * delay;
}

double referenceFrequency(const PhaseModel& model) {
    return model.reference == PhaseReference::Start ? model.initialFrequency : model.finalFrequency;
}

// The result is not wrapped to one turn. With h = 1, reference 1000 Hz, R = 1 Hz/us, delay 0.001 s
// and C = 0, a frequency of 2000 Hz gives pi - 4 pi = -3 pi. For h = 3 the square vanishes at
// three times the reference frequency.
double phaseAt(const PhaseModel& model, double frequency) {
    const double h = model.harmonic;
    const double x = frequency / h - referenceFrequency(model);
    return std::numbers::pi * h * x * x / (model.sweepRate * 1.0e6) -
           2.0 * std::numbers::pi * frequency * model.delay + model.constant;
}

// Clears the constant on a copy, leaving the caller's model intact. formAbsorption adds its own
// constant to the curve, so one left in here would be counted twice.
void fillPhaseCurve(const PhaseModel& model, double hzPerPoint, double* curve, std::size_t count) {
    PhaseModel withoutConstant = model;
    withoutConstant.constant = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        curve[i] = phaseAt(withoutConstant, hzPerPoint * static_cast<double>(i));
    }
}

// Multiplies each point by exp(i phi): at phi = 0 absorption is Re and dispersion Im, at pi/2 they
// are -Im and Re. Point 0 is rotated like the others although its two values are separate real
// terms.
void absorptionAndDispersion(const float* re, const float* im, const double* phase, double constant,
                             std::size_t count, float* absorption, float* dispersion) {
    for (std::size_t i = 0; i < count; ++i) {
        const double phi = phase[i] + constant;
        const double c = std::cos(phi);
        const double s = std::sin(phi);
        const double r = re[i];
        const double m = im[i];
        if (absorption) {
            absorption[i] = static_cast<float>(r * c - m * s);
        }
        if (dispersion) {
            dispersion[i] = static_cast<float>(m * c + r * s);
        }
    }
}

// All lengths are checked before anything is written. The dispersion is stored last, so a target
// that is the record itself would end up with dispersion in its samples.
int formAbsorption(SpectrumRecord& record, double constant, SpectrumRecord* dispersionTarget) {
    if (record.pointCount <= 0) {
        return -1;
    }
    const std::size_t n = static_cast<std::size_t>(record.pointCount);
    if (record.phasedRe.size() < n || record.phasedIm.size() < n || record.phaseCurve.size() < n) {
        return -1;
    }
    sig::FloatArray absorption = sig::FloatArray::uninitialized(n);
    sig::FloatArray dispersion;
    if (dispersionTarget) {
        dispersion = sig::FloatArray::uninitialized(n);
    }
    absorptionAndDispersion(record.phasedRe.data(), record.phasedIm.data(), record.phaseCurve.data(),
                            constant, n, absorption.data(), dispersionTarget ? dispersion.data() : nullptr);
    record.samples = absorption;
    record.domain = kDomainFrequency;
    if (dispersionTarget) {
        dispersionTarget->samples = dispersion;
        dispersionTarget->pointCount = static_cast<std::int32_t>(n);
        dispersionTarget->domain = kDomainFrequency;
    }
    return 0;
}

std::size_t phasedPointCount(std::size_t count) {
    return sig::fftLengthFor(count) / 2;
}

void Fourier_Transform_Phased(SpectrumRecord* record, int unscaled, bool timeFft) {
    transformRecord(record, unscaled != 0, timeFft);
}

bool phasedTransformRecord(SpectrumRecord& record, bool unscaled, bool timeFft) {
    return transformRecord(&record, unscaled, timeFft);
}

void Fourier_Transform_Phased2(SpectrumRecord* record) {
    transformRecord(record, false, false);
}

// Passing n as both held and count means only the power-of-two padding is zeroed. If the transform
// cannot run, re and im stay unwritten, and the caller is not told.
void Fourier_Transform_Phased_Alternate(const float* input, float* re, float* im, int count, int unscaled,
                                        bool timeFft) {
    if (!input || !re || !im || count <= 0) {
        return;
    }
    const std::size_t n = static_cast<std::size_t>(count);
    phasedTransform(input, n, n, re, im, unscaled != 0, timeFft);
}

// Interleaving the halves puts the zero-frequency term in out[0] and the Nyquist term in out[1],
// the order the Perm layout takes. The forward padding stays: 1000 samples come back as 1024. The
// record changes only after the inverse succeeds.
void InvFourier_Transform_Phased(SpectrumRecord* record, bool timeFft) {
    if (!record || record->pointCount <= 0) {
        return;
    }
    const std::size_t half = static_cast<std::size_t>(record->pointCount);
    if (record->phasedRe.size() < half || record->phasedIm.size() < half) {
        return;
    }
    const std::size_t length = 2 * half;
    sig::FloatArray out = sig::FloatArray::uninitialized(length);
    for (std::size_t k = 0; k < half; ++k) {
        out[2 * k] = record->phasedRe[k];
        out[2 * k + 1] = record->phasedIm[k];
    }
    os::trace("Performing Intel Real InvFFT with data count = %i\n", static_cast<int>(length));
    const bool timed = timeFft;
    const Clock::time_point start = timed ? Clock::now() : Clock::time_point{};
    if (!sig::fftRealInverse(out.data(), out.data(), length, sig::RealLayout::Perm)) {
        return;
    }
    if (timed) {
        printFftTime(start);
    }
    os::trace("Finished ReFFT\n");
    record->samples = out;
    record->pointCount = static_cast<std::int32_t>(length);
}

// The quotient overwrites x, so the numerator is lost; y is only read.
int DoDivision(double* xRe, double* xIm, const double* yRe, const double* yIm, int n) {
    ana::CxDiv1D(xRe, xIm, yRe, yIm, n, xRe, xIm);
    return 1;
}

// The inputs are widened to double copies and the results kept in locals, so the records change
// only on success. TransferFunction takes the stimulus first, the reverse of this function's
// argument order. An odd n rounds down: 1001 samples give 500 values.
int TryNIAAFrom(const float* data, SpectrumRecord& dataRecord, const float* excitation,
                SpectrumRecord& excitationRecord, int n, double dt) {
    if (!data || !excitation || n < 2) {
        return -1;
    }
    const std::size_t count = static_cast<std::size_t>(n);
    const std::vector<double> response(data, data + count);
    const std::vector<double> stimulus(excitation, excitation + count);
    const std::size_t half = count / 2;
    std::vector<double> magnitude(half);
    std::vector<double> phase(half);
    if (ana::TransferFunction(stimulus.data(), response.data(), n, dt, magnitude.data(), phase.data(),
                              nullptr) != ana::kNoError) {
        return -1;
    }
    sig::FloatArray magnitudes = sig::FloatArray::uninitialized(half);
    sig::FloatArray phases = sig::FloatArray::uninitialized(half);
    std::transform(magnitude.begin(), magnitude.end(), magnitudes.begin(),
                   [](double v) { return static_cast<float>(v); });
    std::transform(phase.begin(), phase.end(), phases.begin(),
                   [](double v) { return static_cast<float>(v); });
    dataRecord.samples = magnitudes;
    excitationRecord.samples = phases;
    dataRecord.pointCount = static_cast<std::int32_t>(half);
    excitationRecord.pointCount = static_cast<std::int32_t>(half);
    return 0;
}

// The second record's own pointCount plays no part: with 512 in the first and 300 samples in the
// second, all 300 are negated. Passing one record twice negates it twice and leaves it unchanged.
int FlipPhasedDataFrom(SpectrumRecord& a, SpectrumRecord& b) {
    const std::int32_t count = a.pointCount;
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    for (SpectrumRecord* record : {&a, &b}) {
        sig::FloatArray& samples = record->samples;
        const std::size_t reach = std::min(n, samples.size());
        for (std::size_t i = 0; i < reach; ++i) {
            samples[i] = -samples[i];
        }
    }
    return 0;
}

// A real signal of this bandwidth is sampled at twice it, so 2 * t * bandwidth counts samples. The
// ceiling picks the first sample at or after t (500.5 becomes 501), and lround then only converts.
// The index is not limited to the record's pointCount.
int Time_toptFrom(const SpectrumRecord& record, double t) {
    const double bandwidth = record.bandwidth;
    return static_cast<int>(std::lround(std::ceil(2.0 * t * bandwidth)));
}

int CheckforFlip() {
    return 0;
}
