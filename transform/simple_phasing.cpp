/*
 * Prepares a private copy of the transient, transforms it through the record, then reads the two
 * phased halves to build one absorption trace that replaces the record's samples. The quadratic
 * phase of each point is computed once, without the constant, and shared by the constant search
 * and the final absorption pass. The band and threshold must be settled before the search, and the
 * constant before the trace is formed. The halves are released only after the trace is complete.
 */
#include "transform/simple_phasing.h"

#include "platform/os/trace.h"

#include "transform/baseline_roll.h"
#include "transform/phase_model.h"

#include "platform/threads/parallel_ranges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Below this many points a per-point loop runs on the calling thread alone.
constexpr std::size_t kParallelMinimum = std::size_t{1} << 16;
// Also the divisor for the smallest part given to a thread: 65536 / 8 = 8192 points in the
// per-point loops, 360 / 8 = 45 trials in the search.
constexpr int kMaxLoopThreads = 8;

// The constant trials: whole degrees from kFirstTrial, kTrialCount of them.
constexpr int kFirstTrial = -180;
// The last trial is 179 degrees, since 180 would repeat -180.
constexpr int kTrialCount = 360;
// The trials at which the caller is told how far the search has come.
constexpr std::array<int, 3> kProgressTrials = {-100, 0, 100};

// Frequencies (Hz) whose phase the constant search traces.
constexpr std::array<double, 9> kTracedFrequencies = {2216294.353912, 1335982.265743, 954273.045252,
                                                      742212.373115,  607264.672778,  513839.332596,
                                                      445327.4352,    392935.957553,  349112.117904};

// A band limit in points from a fractional index: within 0 .. count, 0 for not-a-number.
int bandIndex(double value, int count) {
    // Written as a negation so that not-a-number, which fails every comparison, also lands here.
    if (!(value > 0.0))
        return 0;
    // The limit is tested in double before the cast, so an infinite or huge index becomes count
    // instead of overflowing int.
    return value >= static_cast<double>(count) ? count : static_cast<int>(value);
}

// The quadratic phase of the route at frequency f, without the constant.
struct SimplePhase {
    double reference = 0.0; // final frequency (standard), initial frequency (alternative), Hz
    double sweepRate = 1.0; // signed, Hz/us
    double delay = 0.0;     // total delay, s

    double at(double f) const {
        const double d = f - reference;
        // The 1e6 turns Hz/us into Hz/s, leaving the quotient without a unit: 100 kHz from the
        // reference at 150 Hz/us gives -pi * 1e10 / 1.5e8, about -209.4 rad.
        return -kPi * d * d / (sweepRate * 1e6) + 2.0 * kPi * f * delay;
    }
};

struct TrialScore {
    double score = 0.0;
    // A sum of negative values, so it is zero or below.
    double drop = 0.0;
};

// Score and drop of the constant c over the band.
TrialScore scoreTrial(const float* re, const float* im, const double* phase, int start, int end, double c,
                      double threshold) {
    TrialScore t;
    for (int i = start; i < end; ++i) {
        const double phi = phase[i] + c;
        const double a =
            static_cast<double>(re[i]) * std::cos(phi) - static_cast<double>(im[i]) * std::sin(phi);
        // Values within the threshold on either side count for neither sum: with a threshold of
        // 10, 12 adds to the score, -12 to the drop and 8 to nothing.
        if (a > threshold)
            t.score += a;
        else if (a < -threshold)
            t.drop += a;
    }
    return t;
}

// The 360 trials. Each trial sums its band in order on one thread, so the scores do not depend
// on how the trials are spread over threads.
std::vector<TrialScore> scoreAllTrials(const float* re, const float* im, const double* phase, int start,
                                       int end, double threshold, ReportSink& sink) {
    std::vector<TrialScore> scores(kTrialCount);
    // Work is measured as band length times trials: 182 points give 65520, below the minimum, so
    // the smallest part is all 360 trials; 183 points give 65880 and parts of at least 45.
    const std::size_t bandLength = static_cast<std::size_t>(std::max(0, end - start));
    // Short bands are not worth the threads.
    const std::size_t minimumPart =
        bandLength * kTrialCount < kParallelMinimum ? kTrialCount : kTrialCount / kMaxLoopThreads;
    auto runTrials = [&](int firstTrial, int lastTrial) {
        thr::forEachRange(
            static_cast<std::size_t>(lastTrial - firstTrial), minimumPart,
            [&](std::size_t begin, std::size_t stop) {
                for (std::size_t k = begin; k < stop; ++k) {
                    const int m = firstTrial + static_cast<int>(k);
                    // Trial m owns slot m + 180, so parts running at once write different elements
                    // and need no lock.
                    scores[static_cast<std::size_t>(m - kFirstTrial)] =
                        scoreTrial(re, im, phase, start, end, kPi * m / 180.0, threshold);
                }
            },
            kMaxLoopThreads);
        // Traced after the parallel loop, so the lines come out in ascending order however the
        // trials were spread.
        for (int m = firstTrial; m < lastTrial; ++m)
            os::trace("m = %i\n", m);
    };
    int from = kFirstTrial;
    for (int at : kProgressTrials) {
        runTrials(from, at);
        // Reports 80, 180 and 280 of 360; the trials from 100 to 179 degrees run afterwards
        // without a further report.
        sink.progress(at - kFirstTrial, kTrialCount);
        from = at;
    }
    runTrials(from, kFirstTrial + kTrialCount);
    return scores;
}

void traceReferencePhases(const SimplePhase& model, double constant, double h, int count) {
    const double top = h * count;
    for (double f : kTracedFrequencies) {
        if (!(f >= 0.0 && f < top))
            continue;
        // Moves the frequency to its nearest point: at 100 Hz per point, 349112.1 Hz becomes point
        // 3491 at 349100 Hz. Rounding near the top may give k = count, which works because the
        // phase comes from the model and not from an array.
        const long k = std::lround(f / h);
        const double fk = static_cast<double>(k) * h;
        const double phase = model.at(fk);
        const double theoretical = model.sweepRate > 0.0 ? phase + kPi / 4.0 : phase - kPi / 4.0;
        os::trace("Frequency %.6f and is located at datapoint %i. Iterated Phase is %.6f. Theoretical "
                  "Phase is %.6f.\n",
                  fk, static_cast<int>(k), phase + constant, theoretical);
    }
}

} // namespace

int simplePhasingLength(int count, int truncations, int acquiredPoints) {
    if (truncations <= 0 || acquiredPoints <= 0)
        return count;
    // Shifting an int by its full width or more is undefined, hence the cut at 31, where a
    // positive int has become 0 anyway. For example, 1048576 acquired points with 2 truncations
    // keep 262144.
    const int kept = truncations >= 31 ? 0 : acquiredPoints >> truncations;
    return std::min(count, kept);
}

int bestConstantTrial(const double* scores, std::size_t count) {
    int best = -1;
    double bestScore = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        // Scores 0, 3, 5, 5 give index 2; a not-a-number score never wins.
        if (scores[i] > bestScore) {
            bestScore = scores[i];
            best = static_cast<int>(i);
        }
    }
    return best;
}

SimplePhasingResult simplePhaseSpectrum(const SpectrumRecord& record, const float* re, const float* im,
                                        int count, const SimplePhasingOptions& options, ReportSink& sink,
                                        float* trace) {
    SimplePhasingResult result;
    if (count <= 0)
        return result;
    const std::size_t n = static_cast<std::size_t>(count);
    const double h = record.bandwidth / count;
    result.pointCount = count;
    result.hzPerPoint = h;

    const double fi = record.initialFrequency;
    const double ff = record.finalFrequency;
    double sweepRate = record.sweepRate;
    if (ff > fi) {
        // At 100 Hz per point, a sweep from 10050 to 40050 Hz covers points 100 up to but not
        // including 401. The downward sweep gives the same band with the rate negated.
        result.bandStart = bandIndex(std::floor(fi / h), count);
        result.bandEnd = bandIndex(std::ceil(ff / h), count);
    } else {
        result.bandStart = bandIndex(std::floor(ff / h), count);
        result.bandEnd = bandIndex(std::ceil(fi / h), count);
        sweepRate = -sweepRate;
    }
    // A not-a-number initial frequency makes the end 0 while the start may lie higher; this turns
    // such a band into an empty one.
    result.bandEnd = std::max(result.bandEnd, result.bandStart);
    result.sweepRate = sweepRate;

    double largest = 0.0;
    for (int i = result.bandStart; i < result.bandEnd; ++i)
        largest = std::max(largest, std::hypot(static_cast<double>(re[i]), static_cast<double>(im[i])));
    // Magnitude does not depend on the constant and bounds the absorption at every angle, so one
    // threshold serves all trials.
    result.threshold = 0.05 * largest;

    SimplePhase model;
    model.sweepRate = sweepRate;
    // Reference and delay must change together. When the excitation time equals (ff - fi) / sweep
    // rate in matching units, the two models differ only by a constant phase.
    if (options.alternativeModel) {
        model.reference = fi;
        model.delay = record.phaseDelay + record.exciteDuration;
    } else {
        model.reference = ff;
        model.delay = record.phaseDelay;
    }
    result.totalDelay = model.delay;

    std::vector<double> phase(n);
    auto chunks = [&](auto body) {
        thr::forEachRange(n, kParallelMinimum / kMaxLoopThreads, body, kMaxLoopThreads);
    };
    chunks([&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            phase[i] = model.at(static_cast<double>(i) * h);
    });

    if (options.iterateC) {
        const std::vector<TrialScore> trials =
            scoreAllTrials(re, im, phase.data(), result.bandStart, result.bandEnd, result.threshold, sink);
        std::vector<double> scores(trials.size());
        std::transform(trials.begin(), trials.end(), scores.begin(),
                       [](const TrialScore& t) { return t.score; });
        const int best = bestConstantTrial(scores.data(), scores.size());
        if (best >= 0) {
            // Index 217 is 37 degrees, or about 0.6458 rad.
            const int m = kFirstTrial + best;
            result.constant = kPi * m / 180.0;
            result.constantIndex = m;
            result.score = trials[static_cast<std::size_t>(best)].score;
            result.drop = trials[static_cast<std::size_t>(best)].drop;
        }
    } else {
        result.constant = sweepRate >= 0.0 ? -kPi / 4.0 : kPi / 4.0;
    }
    traceReferencePhases(model, result.constant, h, count);

    // All pointers move by the same offset, keeping each trace point paired with its own halves
    // and phase; the constant goes in separately because the phase array lacks it.
    chunks([&](std::size_t begin, std::size_t end) {
        absorptionAndDispersion(re + begin, im + begin, phase.data() + begin, result.constant, end - begin,
                                trace + begin, nullptr);
    });

    if (options.rollCorrection) {
        const BaselineRollOptions roll = absorptionRollOptions();
        correctBaselineRoll(trace, count, roll);
    }
    result.phased = true;
    return result;
}

SimplePhasingResult simplePhaseTransient(SpectrumRecord& record, const SimplePhasingOptions& options,
                                         ReportSink& sink) {
    // A negative point count is raised to 0 before the cast, which would otherwise wrap to a huge
    // size.
    const std::size_t held =
        std::min(record.samples.size(), static_cast<std::size_t>(std::max(0, record.pointCount)));
    const int length =
        simplePhasingLength(static_cast<int>(held), record.truncations, options.acquiredPoints);
    // The window divides by count - 1, so one point is not enough; the record has not been touched
    // yet.
    if (length < 2)
        return {};
    const std::size_t count = static_cast<std::size_t>(length);

    // The transient is prepared in an array of its own: the record's samples may be shared with
    // copies of the record.
    std::int64_t total = length;
    if (record.zerofills != 0) {
        const double factor = std::round(std::pow(2.0, record.zerofills));
        // The product is tested in double, so it cannot overflow. A fill too long for the 32-bit
        // point count is dropped entirely, not shortened.
        if (factor >= 1.0 && factor * length <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
            total = static_cast<std::int64_t>(factor) * length;
    }
    sig::FloatArray transient = sig::FloatArray::zeros(static_cast<std::size_t>(total));
    float* x = transient.data();
    std::copy_n(record.samples.data(), count, x);

    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += x[i];
    // The mean covers only the kept points, not the zero tail. It must come off before windowing,
    // which would shape the offset into a half cosine that subtracting a mean could not remove.
    const double mean = sum / static_cast<double>(count);
    const double last = static_cast<double>(count - 1);
    for (std::size_t i = 0; i < count; ++i) {
        // Five points get weights 1, 0.854, 0.5, 0.146 and 0, so the data meets the zero fill
        // without a step.
        const float w = static_cast<float>((std::cos(kPi * static_cast<double>(i) / last) + 1.0) / 2.0);
        x[i] = static_cast<float>(x[i] - mean) * w;
    }

    record.samples = transient;
    record.pointCount = static_cast<std::int32_t>(total);
    Fourier_Transform_Phased2(&record);
    // Read back after the transform, because the spectrum's length comes from the record and not
    // from total.
    const int n = record.pointCount;

    sig::FloatArray trace = sig::FloatArray::uninitialized(static_cast<std::size_t>(n));
    SimplePhasingResult result = simplePhaseSpectrum(record, record.phasedRe.data(), record.phasedIm.data(),
                                                     n, options, sink, trace.data());

    record.samples = trace;
    record.pointCount = n;
    record.domain = kDomainFrequency;
    record.phased = 1;
    // Released last, since the phasing call above reads through pointers into both halves.
    record.phasedRe = sig::FloatArray{};
    record.phasedIm = sig::FloatArray{};
    return result;
}
