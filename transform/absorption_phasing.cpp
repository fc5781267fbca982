/*
 * Turns a time-domain transient into a phase-corrected absorption spectrum. The main routine
 * prepares the transient, transforms it, maps the excitation sweep onto a band of points and
 * derives a noise threshold from that band. A quadratic and a linear phase term follow from the
 * sweep and the delay; the remaining constant is either searched for or computed analytically. The
 * absorption is then written into the record's sample array, scored, and corrected for baseline
 * roll. The steps share the record, so their order matters: the transform replaces the sample
 * array that the later steps write to.
 */
#include "transform/absorption_phasing.h"

#include "platform/signal/vector_math.h"

#include "platform/os/trace.h"

#include "transform/apodization.h"
#include "transform/baseline_roll.h"
#include "transform/phase_model.h"
#include "transform/phase_search.h"
#include "transform/processing_chain.h"

#include "spectrum/signal_utils.h"

#include "platform/signal/inplace_fft.h"
#include "platform/signal/vector_math.h"
#include "platform/signal/work_buffer.h"
#include "platform/threads/parallel_ranges.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Below this many points a per-point loop runs on the calling thread alone.
constexpr std::size_t kParallelMinimum = std::size_t{1} << 16;
constexpr int kMaxLoopThreads = 8;

// Runs body(begin, end) over 0 .. count in contiguous parts on threads of their own.
template <class Body> void forChunks(std::size_t count, Body body) {
    // Parts can run at the same time, so a body may write only to elements of its own range. The
    // size passed is 65536 / 8 = 8192 points.
    thr::forEachRange(count, kParallelMinimum / kMaxLoopThreads, body, kMaxLoopThreads);
}

} // namespace

// Zero stands for a value that was not given. phaseTransientToAbsorption does not make this test
// itself, and its second-order term divides by the sweep rate.
bool excitationComplete(const PhasingExcitation& excitation) {
    return excitation.highFrequency != 0.0 && excitation.lowFrequency != 0.0 && excitation.sweepRate != 0.0 &&
           excitation.delay != 0.0;
}

// The order matters: the mean is taken over the held samples alone, and zeros appended before its
// removal would be shifted away from zero.
void prepareTransientForPhasing(SpectrumRecord& record, const AbsorptionPhasingOptions& options,
                                ReportSink& /*sink*/) {
    const std::size_t n = heldSampleCount(record);
    if (options.removeDc && n > 0) {
        float* x = record.samples.data();
        const double sum = dcBlockSum(x, n);
        const float mean = static_cast<float>(sum / static_cast<double>(n));
        forChunks(n, [x, mean](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                x[i] -= mean;
        });
    }
    switch (options.apodization) {
    case Apodization::None:
        os::trace("No Apod\n");
        break;
    case Apodization::HalfHann:
    case Apodization::HalfHamming:
    case Apodization::HalfBlackmanHarris:
        // The falling half of the chosen window from the first sample.
        HalfApodFrom(&record, halfApodizationValue(options.apodization), 0.0, 0.0);
        break;
    default:
        break;
    }
    if (options.zeroFills != 0)
        Zerofill(record, options.zeroFills);
}

// Returns the number of spectrum points, or 0 when there are no samples or the transform fails. On
// success record.samples has the right size but not yet the absorption: it holds old or
// uninitialized values until the caller fills every point.
int transformForAbsorption(SpectrumRecord& record, bool timeFft) {
    if (heldSampleCount(record) == 0)
        return 0;
    if (!phasedTransformRecord(record, false, timeFft))
        return 0;
    // Read after the transform, because the spectrum's length is the one that sizes the
    // absorption.
    const int n = record.pointCount;
    // The transient is read no more: when the record alone holds it and it has N values, its
    // memory takes the absorption, and no fresh pages are needed.
    sig::FloatArray old = record.samples;
    // Dropping the record's own reference first makes a use count of 1 mean that nobody else
    // shares the memory. A shared transient is left untouched and a new array is taken instead.
    record.samples.reset();
    const auto count = static_cast<std::size_t>(std::max(n, 0));
    if (old.size() != count || old.useCount() != 1) {
        old.reset();
        old = sig::FloatArray::uninitialized(count);
    }
    record.samples = old;
    record.domain = kDomainFrequency;
    return n;
}

// Converts the sweep limits to point indexes, rounding outward so that the edges are included.
// With harmonic 1 and 0.5 Hz per point, limits of 100000 and 200000 Hz give points 200000 to
// 400000; harmonic 2 doubles both, before the clamp.
PhasingBand excitationBand(const PhasingExcitation& excitation, double harmonic, double hzPerPoint,
                           int pointCount) {
    PhasingBand band;
    band.signedSweepRate = excitation.sweepRate;
    double from = excitation.lowFrequency;
    double to = excitation.highFrequency;
    // The low field holding the larger frequency marks a downward sweep, which gets a negative
    // rate. Equal limits also take this branch.
    if (excitation.highFrequency <= excitation.lowFrequency) {
        band.signedSweepRate = -excitation.sweepRate;
        from = excitation.highFrequency;
        to = excitation.lowFrequency;
    }
    const double first = std::floor(harmonic * from / hzPerPoint);
    const double last = std::ceil(harmonic * to / hzPerPoint);
    const double top = static_cast<double>(std::max(pointCount - 1, 0));
    // Held inside the spectrum, so that a band beyond it scores nothing rather than reading
    // outside the arrays.
    band.end = static_cast<int>(std::clamp(last, 0.0, top));
    // The start is clamped to the end already found, so start never exceeds end. A band wholly
    // above the spectrum collapses to its last point, with width 0.
    band.start = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(band.end)));
    return band;
}

namespace {

// Phase in radians of spectrum point i, without the constant and not reduced to one turn. The
// quadratic part uses the distance of the fundamental, f / harmonic, from the reference frequency;
// the linear part uses f itself and is subtracted. With harmonic 1, rate 100 and an offset of
// 10000 Hz, the quadratic part is pi / 1e8 * 1e8 = pi.
double phaseOfPoint(const StartReferencedPhase& m, double quadratic, double linear, std::size_t i) {
    const double f = m.hzPerPoint * static_cast<double>(i);
    const double offset = f / m.harmonic - m.lowFrequency;
    return quadratic * offset * offset - linear * f;
}

// The sign of the sweep rate carries over, so a downward sweep bends the phase the other way. The
// factor 1.0e6 scales the rate to Hz per second when frequencies are in Hz.
double quadraticTerm(const StartReferencedPhase& m) {
    return std::numbers::pi * m.harmonic / (m.signedSweepRate * 1.0e6);
}

double linearTerm(const StartReferencedPhase& m) {
    return 2.0 * std::numbers::pi * m.delay;
}

} // namespace

// curve[k] belongs to spectrum point first + k, so a curve for part of the spectrum still uses
// absolute frequencies. The constant phase is not included.
void fillStartReferencedPhase(const StartReferencedPhase& model, std::size_t first, std::size_t count,
                              double* curve) {
    const double quadratic = quadraticTerm(model);
    const double linear = linearTerm(model);
    forChunks(count, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k)
            curve[k] = phaseOfPoint(model, quadratic, linear, first + k);
    });
}

// Takes the real part of (re + i im) * exp(i phase), which is re * cos - im * sin. For re 0, im -1
// and a phase of pi / 2 the absorption is 1. The arrays must begin at spectrum point 0, because
// the index also gives the frequency.
void formStartReferencedAbsorption(const StartReferencedPhase& model, double constant, const float* re,
                                   const float* im, std::size_t count, float* absorption) {
    const double quadratic = quadraticTerm(model);
    const double linear = linearTerm(model);
    // The phases of a block, then their cosines and sines through the vector routines.
    constexpr std::size_t kBlock = 512;
    forChunks(count, [&](std::size_t begin, std::size_t end) {
        // Each part has its own buffers on its stack, 3 * 512 * 8 = 12288 bytes, so threads share
        // no scratch memory.
        double phi[kBlock], c[kBlock], s[kBlock];
        for (std::size_t base = begin; base < end; base += kBlock) {
            const std::size_t n = std::min(kBlock, end - base);
            for (std::size_t j = 0; j < n; ++j)
                phi[j] = phaseOfPoint(model, quadratic, linear, base + j) + constant;
            sig::cosine(phi, c, n);
            sig::sine(phi, s, n);
            for (std::size_t j = 0; j < n; ++j) {
                const std::size_t i = base + j;
                absorption[i] =
                    static_cast<float>(static_cast<double>(re[i]) * c[j] - static_cast<double>(im[i]) * s[j]);
            }
        }
    });
}

PhaseSearchResult searchStartReferencedConstant(const StartReferencedPhase& model, const float* re,
                                                const float* im, const PhasingBand& band, double threshold,
                                                int workerCount, PhaseSearchWorkspace& workspace) {
    // The search takes the phase of each band point that can score as it needs it, and the
    // absorption forms it again point by point, so no curve is kept.
    struct BandModel {
        const StartReferencedPhase* model;
        double quadratic, linear;
        std::size_t start;
    } const bandModel{&model, quadraticTerm(model), linearTerm(model), static_cast<std::size_t>(band.start)};
    PhaseSearchBand searchBand;
    // The data pointers are moved to the band's start, so the search counts from 0 there; phaseAt
    // adds the start back to get the absolute point.
    searchBand.re = re + band.start;
    searchBand.im = im + band.start;
    // The lambda captures nothing and gets its data through the context pointer. That pointer
    // refers to a local object, so it is valid only until this function returns.
    searchBand.phaseAt = [](const void* context, std::size_t i) {
        const auto* b = static_cast<const BandModel*>(context);
        return phaseOfPoint(*b->model, b->quadratic, b->linear, b->start + i);
    };
    searchBand.phaseContext = &bandModel;
    // The point at band.end itself is not counted, and a collapsed band gives 0.
    searchBand.count = band.end - band.start;
    searchBand.threshold = threshold;
    searchBand.sweepRate = model.signedSweepRate;
    searchBand.delay = model.delay;
    return searchConstantPhase(searchBand, workerCount, workspace);
}

// Starts from 45 degrees per harmonic with the sign of the sweep. Reversed polarity and the
// kPhaseAnalytical90 method each flip the sign, so together they cancel: harmonic 1 with a
// positive rate gives 45, -45 with one of them, and 45 again with both.
double analyticalConstantDegrees(int method, double harmonic, double signedSweepRate, bool reversePolarity) {
    double degrees = signedSweepRate >= 0.0 ? 45.0 * harmonic : -45.0 * harmonic;
    if (reversePolarity)
        degrees = -degrees;
    if (method == kPhaseAnalytical90)
        degrees = -degrees;
    return degrees;
}

// Sums squares separately for positive and negative excursions; values within the threshold,
// limits included, count for neither. With threshold 2, the values 3, -4 and 1 give pos 9 and neg
// 16.
void scoreAbsorption(const float* absorption, int first, int last, double threshold, double& pos,
                     double& neg) {
    pos = 0.0;
    neg = 0.0;
    // The last point is included, so last must be a valid index; only first is clamped here.
    for (int i = std::max(first, 0); i <= last; ++i) {
        const double a = absorption[i];
        if (a > threshold)
            pos += a * a;
        else if (a < -threshold)
            neg += a * a;
    }
}

void correctAbsorptionRoll(SpectrumRecord& record, bool rollInterpolation) {
    // The smaller of the two counts keeps the correction inside the held array.
    const int n =
        static_cast<int>(std::min(heldSampleCount(record), static_cast<std::size_t>(record.pointCount)));
    correctBaselineRoll(record.samples.data(), n,
                        phasingRollOptions(rollInterpolation, RollPrecision::Double));
}

// Runs the whole chain and returns the terms and scores it used. The record is altered from the
// first step on, so a return with pointCount 0 can still leave a prepared transient behind.
AbsorptionPhasingResult phaseTransientToAbsorption(SpectrumRecord& record,
                                                   const PhasingExcitation& excitation,
                                                   const AbsorptionPhasingOptions& options,
                                                   PhaseSearchWorkspace& workspace, ReportSink& sink) {
    AbsorptionPhasingResult result;
    // The zero fills are left to the transform, which pads the transient with zeros up to the
    // record's point count: the filled transient is never made. (A record holding more samples
    // than its point count is filled as Zerofill fills it, the extra samples dropped.)
    AbsorptionPhasingOptions prepare = options;
    const bool padInTransform =
        record.samples.size() <= static_cast<std::size_t>(std::max(record.pointCount, 0));
    if (padInTransform)
        prepare.zeroFills = 0;
    prepareTransientForPhasing(record, prepare, sink);
    if (padInTransform && options.zeroFills > 0) {
        // A count beyond a point count is left as it is, as Zerofill leaves it.
        const std::int64_t count = zeroFilledCount(record.pointCount, options.zeroFills);
        if (count >= 0)
            record.pointCount = static_cast<std::int32_t>(count);
    }
    const int n = transformForAbsorption(record, options.timeFft);
    result.pointCount = n;
    if (n <= 0)
        return result;
    const auto count = static_cast<std::size_t>(n);
    // The n points divide the bandwidth evenly, so zero filling makes this step smaller.
    const double df = record.bandwidth / static_cast<double>(n);
    result.hzPerPoint = df;

    const double h = options.harmonic;
    result.band = excitationBand(excitation, h, df, n);
    const PhasingBand& band = result.band;
    const int width = band.end - band.start;
    const float* re = record.phasedRe.data();
    const float* im = record.phasedIm.data();
    // The threshold comes from the unphased real and imaginary parts of the band, so it is the
    // same whichever method supplies the constant.
    result.threshold = phaseSearchThreshold(re + band.start, im + band.start, width);
    record.phaseScoreThreshold = result.threshold;

    const double rate = band.signedSweepRate;
    result.secondOrder = std::numbers::pi * h / (rate * 1.0e6);
    StartReferencedPhase model;
    model.hzPerPoint = df;
    model.harmonic = h;
    // The low field is used as given, even for a downward sweep where it is the larger limit: the
    // phase is referenced to it, and the signed rate supplies the direction.
    model.lowFrequency = excitation.lowFrequency;
    model.signedSweepRate = rate;
    // Taken only after the transform, which may have put a different array in record.samples.
    float* absorption = record.samples.data();

    if (options.method == kPhaseByConstantSearch) {
        // Here the D term is added on top of the stored correction, while the analytical branch
        // uses one or the other. With delay 3, excite time 2, correction 0.5 and D term 0.25, the
        // search uses 5.75 and the analytical branch 5.25.
        result.delay = excitation.delay + excitation.exciteTime + options.storedDelayCorrection;
        if (options.useDTerm)
            result.delay += options.dTerm;
        result.firstOrder = 2.0 * std::numbers::pi * result.delay;
        model.delay = result.delay;
        os::trace("2. 1Aterm = %e, Bterm = %e, Cterm = %e Points = %i, hzppt = %f, sweeprate = %f.\n",
                  result.secondOrder, result.firstOrder, 0.0, n, df, rate);
        os::trace(" tdelay = %f, usedelayf = %f. excite time = %f. Score Points = %i\n", excitation.delay,
                  options.storedDelayCorrection, excitation.exciteTime, width);

        const PhaseSearchResult found = searchStartReferencedConstant(model, re, im, band, result.threshold,
                                                                      options.workerCount, workspace);
        result.degrees = found.degrees;
        result.score = found.score;
        result.negativeScore = found.negScore;
        // The search's constant goes in directly as radians; its degrees serve only for reporting
        // and the record.
        formStartReferencedAbsorption(model, found.constant, re, im, count, absorption);
    } else {
        result.degrees = analyticalConstantDegrees(options.method, h, rate, options.reversePolarity);
        const double constant = std::numbers::pi * result.degrees / 180.0;
        result.delay = excitation.delay + excitation.exciteTime +
                       (options.useDTerm ? options.dTerm : options.storedDelayCorrection);
        result.firstOrder = 2.0 * std::numbers::pi * result.delay;
        model.delay = result.delay;
        os::trace("1. Aterm = %e, Bterm = %e, Cterm = %e, datapts = %i, hzppt = %f\n", result.secondOrder,
                  result.firstOrder, 0.0, n, df);
        formStartReferencedAbsorption(model, constant, re, im, count, absorption);
        // Scoring reads the finished absorption, so it must follow the step above.
        scoreAbsorption(absorption, band.start, band.end, result.threshold, result.score,
                        result.negativeScore);
    }

    // Phase parameters already in the record are kept; the returned result still carries the
    // values used in this run.
    if (record.hasPhaseParameters == 0) {
        record.secondOrderPhase = result.secondOrder;
        record.firstOrderPhase = result.firstOrder;
        record.zeroOrderPhase = std::numbers::pi * result.degrees / 180.0;
        // The cast drops the fraction toward zero, so 44.9 is stored as 44 and -44.9 as -44.
        record.zeroOrderDegrees = static_cast<std::int32_t>(result.degrees);
        record.bestPhaseScore = result.score;
    }
    // Comes after scoring, so the reported scores describe the absorption before roll correction.
    correctAbsorptionRoll(record, options.rollInterpolation);
    record.phased = 1;
    record.phasedDatacount = record.pointCount;
    return result;
}
