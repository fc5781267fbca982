#include "transform/absorption_pipeline.h"

#include "platform/os/trace.h"

#include "transform/apodization.h"
#include "transform/baseline_roll.h"
#include "transform/fourier_transform.h"
#include "transform/phase_model.h"
#include "transform/phase_search.h"

#include "spectrum/signal_utils.h"

#include "platform/analysis/complex_vector.h"
#include "platform/signal/inplace_fft.h"
#include "platform/signal/work_buffer.h"
#include "platform/threads/parallel_ranges.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace {

// Per-point loops shorter than this per thread run on fewer threads.
constexpr std::size_t kPointsPerThread = std::size_t{1} << 14;

template <class Body> void forPoints(std::size_t count, Body body) {
    thr::forEachRange(count, kPointsPerThread, body);
}

// Sums of a per-point quantity over 0 .. count: each block of kPointsPerThread points summed
// in order, on whichever thread takes it, and the block sums added in the order of the blocks,
// so that a run gives the same sums on any number of threads.
template <class PartSum> std::pair<double, double> orderedSums(std::size_t count, PartSum partSum) {
    const std::size_t blocks = (count + kPointsPerThread - 1) / kPointsPerThread;
    std::vector<std::pair<double, double>> parts(blocks, {0.0, 0.0});
    thr::forEachRange(blocks, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b)
            parts[b] = partSum(b * kPointsPerThread, std::min(count, (b + 1) * kPointsPerThread));
    });
    std::pair<double, double> total{0.0, 0.0};
    for (const auto& s : parts) {
        total.first += s.first;
        total.second += s.second;
    }
    return total;
}

std::size_t pointsHeld(const SpectrumRecord& record) {
    return record.pointCount > 0
               ? std::min(static_cast<std::size_t>(record.pointCount), record.samples.size())
               : 0;
}

// x[i] -= the mean of x[0 .. n).
void removeMean(float* x, std::size_t n) {
    if (n == 0)
        return;
    const double sum = orderedSums(n, [x](std::size_t begin, std::size_t end) {
                           double s = 0.0;
                           for (std::size_t i = begin; i < end; ++i)
                               s += x[i];
                           return std::pair<double, double>{s, 0.0};
                       }).first;
    const float mean = static_cast<float>(sum / static_cast<double>(n));
    forPoints(n, [x, mean](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            x[i] -= mean;
    });
}

// 0.05 x the largest magnitude of a band, part by part (the largest of the parts' values).
double bandThreshold(const float* re, const float* im, std::size_t count) {
    double largest = 0.0;
    std::mutex lock;
    forPoints(count, [&](std::size_t begin, std::size_t end) {
        const double t = phaseSearchThreshold(re + begin, im + begin, static_cast<int>(end - begin));
        const std::lock_guard<std::mutex> guard(lock);
        largest = std::max(largest, t);
    });
    return largest;
}

// Absorption a = Re cos phi - Im sin phi into absorption, dispersion d = Im cos phi + Re sin
// phi into dispersion (when given), phi from the curve, over 0 .. count. The curve is quadratic
// in the point index, so e^(i phi) is carried from point to point by two rotations (the first
// difference of phi and its constant second difference) and taken afresh from the curve every
// kReseedPoints points, which keeps it within about 1e-13 of the direct value.
constexpr std::size_t kReseedPoints = 256;

void formOutput(const PhaseCurve& curve, const float* re, const float* im, std::size_t count,
                float* absorption, float* dispersion) {
    const double step = curve.quadScale * curve.hzPerPoint;
    const double secondAngle = 2.0 * curve.quadratic * step * step;
    const double uc = std::cos(secondAngle);
    const double us = std::sin(secondAngle);
    forPoints(count, [&](std::size_t begin, std::size_t end) {
        for (std::size_t block = begin; block < end; block += kReseedPoints) {
            const std::size_t last = std::min(end, block + kReseedPoints);
            const double phi0 = curve.at(block);
            const double delta = curve.at(block + 1) - phi0;
            double c = std::cos(phi0);
            double s = std::sin(phi0);
            double wc = std::cos(delta);
            double ws = std::sin(delta);
            for (std::size_t i = block; i < last; ++i) {
                const double r = re[i];
                const double m = im[i];
                absorption[i] = static_cast<float>(r * c - m * s);
                if (dispersion)
                    dispersion[i] = static_cast<float>(m * c + r * s);
                const double nc = c * wc - s * ws;
                s = c * ws + s * wc;
                c = nc;
                const double nwc = wc * uc - ws * us;
                ws = wc * us + ws * uc;
                wc = nwc;
            }
        }
    });
}

// pos = sum of a^2 over a > T and neg = sum of a^2 over a < -T for the points of [first, last).
std::pair<double, double> bandScores(const float* a, int first, int last, double threshold) {
    if (last <= first)
        return {0.0, 0.0};
    const float* band = a + first;
    return orderedSums(static_cast<std::size_t>(last - first),
                       [band, threshold](std::size_t begin, std::size_t end) {
                           double pos = 0.0;
                           double neg = 0.0;
                           for (std::size_t i = begin; i < end; ++i) {
                               const double v = band[i];
                               if (v > threshold)
                                   pos += v * v;
                               else if (v < -threshold)
                                   neg += v * v;
                           }
                           return std::pair<double, double>{pos, neg};
                       });
}

// The point count after zeroFills doublings: the count itself when Zerofill would leave it.
std::int32_t filledCount(std::int32_t count, int zeroFills) {
    const std::int64_t filled = zeroFilledCount(count, zeroFills);
    return filled < 0 ? count : static_cast<std::int32_t>(filled);
}

void zeroSamples(SpectrumRecord& record) {
    float* x = record.samples.data();
    forPoints(record.samples.size(),
              [x](std::size_t begin, std::size_t end) { std::fill(x + begin, x + end, 0.0f); });
}

int clampedPoint(double value, int low, int high) {
    if (std::isnan(value))
        return low;
    return static_cast<int>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

} // namespace

// ---------------------------------------------------------------- time domain

bool skipCountFits(std::int64_t skip, std::int32_t pointCount) {
    return skip <= static_cast<std::int64_t>(pointCount / 2);
}

int skipTransientPoints(SpectrumRecord& record, std::int64_t skip) {
    if (skip <= 0)
        return kPipelineDone;
    if (!skipCountFits(skip, record.pointCount))
        return kPipelineSkipTooLarge;
    const std::size_t half = static_cast<std::size_t>(record.pointCount / 2);
    const std::size_t first = static_cast<std::size_t>(skip);
    sig::FloatArray kept = sig::FloatArray::zeros(half);
    // Samples the array does not hold stay 0.
    const std::size_t held = record.samples.size();
    if (first < held)
        std::copy(record.samples.begin() + static_cast<std::ptrdiff_t>(first),
                  record.samples.begin() + static_cast<std::ptrdiff_t>(std::min(held, first + half)),
                  kept.begin());
    record.samples = std::move(kept);
    record.pointCount = static_cast<std::int32_t>(half);
    return kPipelineDone;
}

ExcitationZeroing excitationZeroing(double exciteTime, double bandwidth, double extraDataMs,
                                    double extraExciteMs) {
    ExcitationZeroing z;
    // A script without an excitation gives no duration (0, or -1 without a data marker): the
    // transients are then left whole rather than zeroed up to a made-up time.
    if (!(exciteTime > 0.0))
        return z;
    z.active = true;
    z.dataEnd = std::ceil(2.0 * bandwidth * (exciteTime + extraDataMs / 1000.0));
    z.companionStart = std::ceil(2.0 * bandwidth * (exciteTime - extraExciteMs / 1000.0));
    return z;
}

void zeroAroundExcitation(SpectrumRecord& data, SpectrumRecord* companion, const ExcitationZeroing& zeroing,
                          const PipelineOptions& options) {
    if (!zeroing.active)
        return;
    if (options.autoZeroData) {
        const int end = clampedPoint(zeroing.dataEnd, 0, data.pointCount);
        Zeroout(data, 0.0, end);
    }
    if (options.autoZeroExcite && companion) {
        const int start = clampedPoint(zeroing.companionStart, 0, companion->pointCount);
        Zeroout(*companion, start, companion->pointCount);
    }
}

void preparePipelineTransients(SpectrumRecord& data, SpectrumRecord* companion,
                               const PipelineOptions& options, const HalfWindowExcitation& excitation) {
    if (options.truncations > 0 && !options.inverse) {
        Truncate(data, options.truncations);
        if (companion)
            Truncate(*companion, options.truncations);
    }
    if (options.removeDc)
        removeMean(data.samples.data(), pointsHeld(data));
    if (!options.apodizeFirst || options.inverse)
        return;
    switch (options.apodization) {
    case Apodization::None:
        os::trace("No Apod\n");
        break;
    case Apodization::HalfHann:
    case Apodization::HalfHamming:
    case Apodization::HalfBlackmanHarris:
        HalfApodFrom(&data, halfApodizationValue(options.apodization), excitation.exciteTime,
                     excitation.bandwidth);
        if (companion)
            HalfApodFrom(companion, halfApodizationValue(options.apodization), excitation.exciteTime,
                         excitation.bandwidth);
        if (options.apodization == Apodization::HalfHamming)
            os::trace("Half Hamming Apod3\n");
        break;
    default:
        break;
    }
    if (options.zeroFills > 0) {
        Zerofill(data, options.zeroFills);
        if (companion)
            Zerofill(*companion, options.zeroFills);
    }
}

// ---------------------------------------------------------------- transform modes

void magnitudeTransforms(SpectrumRecord& data, SpectrumRecord* companion, bool timeFft) {
    Fourier_Transform(&data, timeFft);
    data.domain = kDomainFrequency;
    if (companion) {
        Fourier_Transform(companion, timeFft);
        companion->domain = kDomainFrequency;
    }
}

void divideByCompanion(SpectrumRecord& data, SpectrumRecord& companion, const PipelineOptions& options) {
    const std::int32_t n = data.pointCount;
    Fourier_Transform_Phased(&data, options.inverse, options.timeFft);
    Fourier_Transform_Phased(&companion, options.inverse, options.timeFft);
    data.domain = kDomainFrequency;
    companion.domain = kDomainFrequency;
    const std::size_t m2 = std::min({static_cast<std::size_t>(std::max(n / 2, 0)), data.phasedRe.size(),
                                     data.phasedIm.size(), data.samples.size()});
    if (m2 == 0)
        return;
    // The divisor beyond the companion's spectrum is 0, as a shorter spectrum leaves it.
    const std::size_t divisorCount = std::min({m2, companion.phasedRe.size(), companion.phasedIm.size()});
    const std::size_t dispersionCount = std::min(m2, companion.samples.size());
    sig::DoubleArray numRe = sig::DoubleArray::uninitialized(m2);
    sig::DoubleArray numIm = sig::DoubleArray::uninitialized(m2);
    sig::DoubleArray divRe = sig::DoubleArray::uninitialized(m2);
    sig::DoubleArray divIm = sig::DoubleArray::uninitialized(m2);
    forPoints(m2, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            numRe[i] = data.phasedRe[i];
            numIm[i] = data.phasedIm[i];
            divRe[i] = i < divisorCount ? static_cast<double>(companion.phasedRe[i]) : 0.0;
            divIm[i] = i < divisorCount ? static_cast<double>(companion.phasedIm[i]) : 0.0;
        }
        const int count = static_cast<int>(end - begin);
        ana::CxDiv1D(numRe.data() + begin, numIm.data() + begin, divRe.data() + begin, divIm.data() + begin,
                     count, numRe.data() + begin, numIm.data() + begin);
        for (std::size_t i = begin; i < end; ++i) {
            data.samples[i] = static_cast<float>(numRe[i]);
            if (i < dispersionCount)
                companion.samples[i] = static_cast<float>(numIm[i]);
        }
    });

    // The envelope of the quotient's low minima, subtracted over every point.
    const double hzPerPointTwice = 2.0 * data.bandwidth / static_cast<double>(data.pointCount);
    BaselineRollOptions envelope;
    envelope.threshold = hzPerPointTwice >= 0.25 ? 0.45 : 0.06;
    envelope.neighbourRatioLimit = 2.0;
    envelope.fillGaps = options.rollCorrect != 0;
    envelope.smoothHalfWidth = 0;
    envelope.baselinePrecision = RollPrecision::Double;
    envelope.lowerClamp = -0.1;
    envelope.includeEnds = true;
    correctBaselineRoll(data.samples.data(), static_cast<int>(m2), envelope);
}

// ---------------------------------------------------------------- absorption mode

bool phaseParametersFromRecord(const SpectrumRecord& record, const PipelineOptions& options,
                               PhaseParameters& params) {
    if (record.hasPhaseParameters != 0 && !options.test && !options.alwaysAsk) {
        params.initialFrequency = record.initialFrequency;
        params.finalFrequency = record.finalFrequency;
        params.sweepRate = record.sweepRate;
        params.extraPoint = record.usePhaseDelayF;
        params.delay = record.phaseDelay;
        params.constant = record.optimizedConstant;
        params.initialConstant = record.initialConstant;
        params.degrees = static_cast<int>(std::lround(180.0 * params.constant / std::numbers::pi));
        params.fromRecord = true;
        params.jobSweepRate = 0.0;
        params.jobDelay = 0.0;
        // 360.0 is the record's mark for a constant never determined: found again over the
        // whole spectrum, as for data stored pre-phased.
        params.kind = params.constant == 360.0 ? PhaseRunKind::ZeroPhaseSearch : PhaseRunKind::StoredPhase;
        return true;
    }
    if (record.dataStorageMode == 1) {
        os::trace("datacollection mode = 1");
        params.extraPoint = 0;
        params.jobSweepRate = 0.0;
        params.jobDelay = 0.0;
        params.kind = PhaseRunKind::ZeroPhaseSearch;
        return true;
    }
    return false;
}

bool phaseParametersSufficient(const PhaseParameters& params) {
    return params.finalFrequency != 0.0 && params.initialFrequency != 0.0 && params.sweepRate != 0.0 &&
           params.delay != 0.0;
}

namespace {

// The phased transform of Fourier_Transform_Phased (the same values), made so that a long
// transient never needs its transient, the transform's buffer and two new halves at once: the
// data's transient goes as soon as it is in the buffer, and the halves phasedRe and phasedIm
// are the buffer itself, re-ordered in place. out (N floats) is the scratch of the re-ordering
// and becomes the data's samples. False (the record as it was but for its transient, which
// went) when the transform could not run.
bool phasedTransformInBuffer(SpectrumRecord& data, bool unscaled, bool timed, int zeroFills,
                             sig::FloatArray& out) {
    const std::size_t held = pointsHeld(data);
    const std::size_t count = static_cast<std::size_t>(filledCount(data.pointCount, zeroFills));
    const std::size_t length = sig::fftLengthFor(count);
    const std::size_t half = length / 2;
    if (half == 0)
        return false;
    const std::size_t workCount = length + 2;
    // The copy below writes the whole buffer on the threads and maps its new pages.
    sig::AlignedFloats work = sig::takeWorkBuffer(workCount, sig::FreshPages::OnFirstWrite);
    if (!work)
        return false;
    float* b = work.get();
    {
        const sig::FloatArray transient = std::move(data.samples);
        data.samples = {};
        const float* x = transient.data();
        const std::size_t copied = std::min(held, count);
        forPoints(workCount, [&](std::size_t begin, std::size_t end) {
            const std::size_t copyEnd = std::clamp(copied, begin, end);
            std::copy(x + begin, x + copyEnd, b + begin);
            std::fill(b + copyEnd, b + end, 0.0f);
        });
    }
    const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    if (!sig::realForwardInPlace(b, length))
        return false;
    if (timed) {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        os::trace("The FFT took %f  seconds\n", took.count());
    }
    // Written whole by the pass below, on the threads, which maps its pages as it goes.
    out = sig::FloatArray::uninitialized(half, sig::FreshPages::OnFirstWrite);
    // The buffer holds (R_k, I_k) for k = 0 .. N; pair 0 of the phased halves is (R_0, R_N).
    const float scale = unscaled ? 1.0f : 500000.0f / static_cast<float>(half);
    float* im = out.data();
    const float nyquist = b[length];
    forPoints(half, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k)
            im[k] = scale * b[2 * k + 1];
    });
    im[0] = scale * nyquist;
    // The real parts to the front in place: value k comes from 2k, so the range [lo, 2 lo)
    // reads [2 lo, 4 lo), which no earlier range has written, and writes where only earlier
    // ranges read.
    b[0] = scale * b[0];
    for (std::size_t lo = 1; lo < half; lo *= 2) {
        const std::size_t hi = std::min(half, 2 * lo);
        forPoints(hi - lo, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = lo + begin; k < lo + end; ++k)
                b[k] = scale * b[2 * k];
        });
    }
    forPoints(half,
              [&](std::size_t begin, std::size_t end) { std::copy(im + begin, im + end, b + half + begin); });
    const std::shared_ptr<float> block(work.release(), sig::AlignedFloatsFree{});
    data.phasedRe = sig::FloatArray::inBlock(block, b, half);
    data.phasedIm = sig::FloatArray::inBlock(block, b + half, half);
    data.pointCount = static_cast<std::int32_t>(half);
    return true;
}

} // namespace

int phasedTransformPair(SpectrumRecord& data, SpectrumRecord* companion, int unscaled, bool zeroed,
                        bool timeFft, int zeroFills) {
    if (pointsHeld(data) == 0)
        return 0;
    // The companion's transient is replaced whole: it goes before the transform needs memory.
    if (companion)
        companion->samples = {};
    sig::FloatArray out;
    const bool inBuffer = phasedTransformInBuffer(data, unscaled != 0, timeFft, zeroFills, out);
    const int n = std::max(data.pointCount, 0);
    const auto count = static_cast<std::size_t>(n);
    // Traces that are not zeroed are written whole by the output's per-point pass on the
    // threads, which maps their pages as it goes (they are not mapped ahead in a pass of their
    // own).
    const auto fresh = [count, zeroed] {
        return zeroed ? sig::FloatArray::zeros(count)
                      : sig::FloatArray::uninitialized(count, sig::FreshPages::OnFirstWrite);
    };
    data.samples = {};
    if (inBuffer) {
        if (zeroed)
            forPoints(count, [&](std::size_t begin, std::size_t end) {
                std::fill(out.data() + begin, out.data() + end, 0.0f);
            });
        data.samples = std::move(out);
    } else {
        data.samples = fresh();
    }
    data.domain = kDomainFrequency;
    if (companion) {
        companion->pointCount = n;
        companion->samples = fresh();
        companion->domain = kDomainFrequency;
    }
    return n;
}

int phasedTransformZeroFills(const PipelineOptions& options) {
    return options.apodizeFirst && !options.inverse ? options.zeroFills : 0;
}

std::size_t phasedTransformLength(const SpectrumRecord& data, const PipelineOptions& options) {
    std::int32_t count = data.pointCount;
    if (options.truncations > 0 && !options.inverse)
        count = truncatedCount(count, options.truncations);
    count = filledCount(count, phasedTransformZeroFills(options));
    return count > 0 ? sig::fftLengthFor(static_cast<std::size_t>(count)) : 0;
}

double PhaseCurve::at(std::size_t point) const {
    const double f = hzPerPoint * static_cast<double>(point);
    const double q = quadScale * f - reference;
    return quadratic * q * q - linear * linScale * f + offset;
}

namespace {

// The band of the run, [bandStart, bandEnd), and its sweep rate, whose sign the band sets: the
// whole spectrum for a zero-phase search, else the points of the excitation's frequencies (k
// times them with the third harmonic), or the whole spectrum again for a manual run.
void excitationBand(const PhaseParameters& params, const PipelineOptions& options, double k, bool zeroPhase,
                    AbsorptionOutcome& out) {
    const int n = out.pointCount;
    const double df = out.hzPerPoint;
    const double fs = params.initialFrequency;
    const double fe = params.finalFrequency;
    double rate = params.sweepRate;
    int b0 = 0;
    int b1 = n;
    if (!zeroPhase) {
        double low = fs;
        double high = fe;
        if (!(fe > fs)) {
            rate = -rate;
            low = fe;
            high = fs;
        }
        if (!options.manual) {
            b1 = clampedPoint(std::ceil(k * high / df), 0, n);
            b0 = clampedPoint(std::floor(k * low / df), 0, b1);
        }
    }
    out.bandStart = b0;
    out.bandEnd = b1;
    out.sweepRate = rate;
}

// The extra-point offset (s) of the phase model's delay: the data's relative x with "special",
// and one sample's time with the extra point.
double extraPointOffset(const SpectrumRecord& data, const PhaseParameters& params,
                        const PipelineOptions& options) {
    double extra = 0.0;
    if (options.special) {
        os::trace("findme later./n");
        extra += data.relativeX;
    }
    if (params.extraPoint)
        extra += 1.0 / data.bandwidth;
    return extra;
}

// The curve of a stored-phase run: the end-referenced model with the record's constant.
void storedPhaseCurve(const PhaseParameters& params, double quadratic, double extra, PhaseCurve& curve) {
    curve.quadratic = quadratic;
    curve.reference = params.finalFrequency;
    curve.linear = 2.0 * std::numbers::pi * (params.delay - extra);
    curve.offset = params.initialConstant + params.constant;
}

// The analytical curve: the model referenced to the band's end, or (Tarsk's way) to its start
// with the excitation time, and a quarter turn (its sign from the sweep, turned by Tarsk's
// polarity); a zero-phase run references 0.
void analyticalCurve(const PhaseParameters& params, const PipelineOptions& options, double rate,
                     double quadratic, double extra, bool zeroPhase, int n, PhaseCurve& curve) {
    const double pi = std::numbers::pi;
    const double cfs = zeroPhase ? 0.0 : params.initialFrequency;
    const double cfe = zeroPhase ? 0.0 : params.finalFrequency;
    curve.quadratic = quadratic;
    if (!options.tarsksWay) {
        curve.reference = cfe;
        curve.linear = 2.0 * pi * (params.delay + extra);
        curve.offset = pi / 4.0;
    } else {
        double sign = rate >= 0.0 ? 1.0 : -1.0;
        if (options.tarsksPolarity)
            sign = -sign;
        curve.reference = cfs;
        curve.linear = 2.0 * pi * (params.delay + params.exciteTime - extra);
        curve.offset = sign * pi / 4.0;
    }
    os::trace("1. Aterm = %e, Bterm = %e, Cterm = %e, datapts = %i, hzppt = %f\n", quadratic,
              2.0 * pi * (params.delay + extra), pi / 4.0, n, curve.hzPerPoint);
}

// The curve of a searched run before its constant: the model referenced to the band's end (its
// frequencies divided by k), or (Tarsk's way) to its start with the excitation time.
void searchedCurve(const PhaseParameters& params, const PipelineOptions& options, double k, double rate,
                   double quadratic, double extra, int n, PhaseCurve& curve) {
    const double pi = std::numbers::pi;
    curve.quadratic = quadratic;
    curve.quadScale = 1.0 / k;
    if (!options.tarsksWay) {
        curve.reference = params.finalFrequency;
        curve.linear = 2.0 * pi * (params.delay - extra);
        curve.linScale = 1.0 / k;
        curve.offset = params.initialConstant;
    } else {
        curve.reference = params.initialFrequency;
        curve.linear = 2.0 * pi * (params.delay + params.exciteTime - extra);
    }
    os::trace("2. 1Aterm = %e, Bterm = %e, Cterm = %e Points = %i, hzppt = %f, sweeprate = %f, tdelay = %f, "
              "usedelayf = %f\n",
              quadratic, 2.0 * pi * (params.exciteTime + params.delay - extra), params.initialConstant, n,
              curve.hzPerPoint, rate, params.delay, extra);
}

// The constant of a searched run over the band's points: each takes the curve's value as the
// search needs it. With debug, the band and the curve at a few points are traced first.
PhaseSearchResult searchBandConstant(const PhaseCurve& curve, const float* re, const float* im,
                                     const AbsorptionOutcome& out, const PhaseParameters& params,
                                     const PipelineOptions& options, int workerCount,
                                     PhaseSearchWorkspace& workspace) {
    const int b0 = out.bandStart;
    const int b1 = out.bandEnd;
    if (options.debug) {
        os::trace("hzppt = %f\n", out.hzPerPoint);
        os::trace("Testfit = %f\n", out.threshold);
        os::trace("Initpoint = %i. Finalpoint = %i\n", b0, b1);
        const char* const lines[] = {"phase at point 0     equals %f\n", "phase at point 10000 equals %f\n",
                                     "phase at point 20000 equals %f\n", "phase at point 30000 equals %f\n"};
        for (int j = 0; j < 4; ++j) {
            const int point = b0 + 10000 * j;
            if (point < out.pointCount)
                os::trace(lines[j], curve.at(static_cast<std::size_t>(point)));
        }
    }
    struct BandCurve {
        const PhaseCurve* curve;
        std::size_t start;
    } const bandCurve{&curve, static_cast<std::size_t>(b0)};
    PhaseSearchBand band;
    band.re = re + b0;
    band.im = im + b0;
    band.phaseAt = [](const void* context, std::size_t i) {
        const auto* c = static_cast<const BandCurve*>(context);
        return c->curve->at(c->start + i);
    };
    band.phaseContext = &bandCurve;
    band.count = b1 - b0;
    band.threshold = out.threshold;
    band.sweepRate = params.jobSweepRate;
    band.delay = params.jobDelay;
    return searchConstantPhase(band, workerCount, workspace);
}

// Data files keep the displayed constant plus 45 degrees as their zero-order phase (a record
// without stored parameters).
void keepZeroOrderPhase(SpectrumRecord& data, int degrees) {
    if (data.hasPhaseParameters != 0)
        return;
    data.zeroOrderPhase = std::numbers::pi * (degrees + 45) / 180.0;
    data.zeroOrderDegrees = degrees + 45;
}

void zeroTraces(SpectrumRecord& data, SpectrumRecord* companion) {
    zeroSamples(data);
    if (companion)
        zeroSamples(*companion);
}

} // namespace

AbsorptionOutcome phaseAbsorption(SpectrumRecord& data, SpectrumRecord* companion, PhaseParameters params,
                                  const PipelineOptions& options, int workerCount,
                                  PhaseSearchWorkspace& workspace) {
    AbsorptionOutcome out;
    const int n = data.pointCount;
    const auto count = static_cast<std::size_t>(std::max(n, 0));
    if (n <= 0 || data.phasedRe.size() < count || data.phasedIm.size() < count || data.samples.size() < count)
        return out;
    if (companion && companion->samples.size() < count)
        companion = nullptr;
    const double pi = std::numbers::pi;
    const double df = data.bandwidth / static_cast<double>(n);
    const double k = options.thirdHarmonic ? 3.0 : 1.0;
    const bool zeroPhase = params.kind == PhaseRunKind::ZeroPhaseSearch;
    const float* re = data.phasedRe.data();
    const float* im = data.phasedIm.data();
    out.pointCount = n;
    out.hzPerPoint = df;

    excitationBand(params, options, k, zeroPhase, out);
    const double rate = out.sweepRate;
    const double extra = extraPointOffset(data, params, options);
    if (!zeroPhase) {
        out.threshold = bandThreshold(re + out.bandStart, im + out.bandStart,
                                      static_cast<std::size_t>(out.bandEnd - out.bandStart));
        data.phaseScoreThreshold = out.threshold;
    }

    const double quadratic = pi / (rate * 1.0e6);
    PhaseCurve curve;
    curve.hzPerPoint = df;
    double runOffset = params.initialConstant;
    bool search = false;
    if (params.kind == PhaseRunKind::StoredPhase) {
        storedPhaseCurve(params, quadratic, extra, curve);
        out.degrees = params.degrees;
    } else if (options.analyticalOnly) {
        analyticalCurve(params, options, rate, quadratic, extra, zeroPhase, n, curve);
        runOffset = pi / 4.0;
        out.degrees = 0;
    } else if (options.manual && !zeroPhase) {
        // No curve and no output: the traces keep their zeros for the manual phasing.
        zeroTraces(data, companion);
        out.score = -1.0;
        out.negScore = 0.0;
        out.degrees = -1;
        out.shift = runOffset != 0.0;
        out.curve = curve;
        keepZeroOrderPhase(data, out.degrees);
        return out;
    } else if (zeroPhase) {
        if (options.manual) {
            zeroTraces(data, companion);
            out.manualOnly = true;
            return out;
        }
        search = true;
    } else {
        searchedCurve(params, options, k, rate, quadratic, extra, n, curve);
        search = true;
    }

    float* absorption = data.samples.data();
    float* dispersion = companion ? companion->samples.data() : nullptr;
    if (search) {
        const PhaseSearchResult found =
            searchBandConstant(curve, re, im, out, params, options, workerCount, workspace);
        out.degrees = found.degrees;
        out.score = found.score;
        out.negScore = found.negScore;
        curve.offset += found.constant;
        formOutput(curve, re, im, count, absorption, dispersion);
    } else {
        formOutput(curve, re, im, count, absorption, dispersion);
        const std::pair<double, double> scores =
            bandScores(absorption, out.bandStart, out.bandEnd, out.threshold);
        out.score = scores.first;
        out.negScore = scores.second;
    }
    out.formed = true;
    out.shift = runOffset != 0.0;
    out.curve = curve;
    keepZeroOrderPhase(data, out.degrees);
    return out;
}

void prePhaseToTimeDomain(SpectrumRecord& data, PhaseParameters params, const PipelineOptions& options) {
    const int n = data.pointCount;
    const auto count = static_cast<std::size_t>(std::max(n, 0));
    if (n <= 0 || data.phasedRe.size() < count || data.phasedIm.size() < count)
        return;
    const double pi = std::numbers::pi;
    const bool zeroPhase = params.kind == PhaseRunKind::ZeroPhaseSearch;
    double rate = params.sweepRate;
    if (!zeroPhase && !(params.finalFrequency > params.initialFrequency))
        rate = -rate;
    double extra = 0.0;
    if (data.relativeX >= -0.99)
        extra = data.relativeX;
    else if (params.extraPoint)
        extra = 0.75 / data.bandwidth;
    os::trace("use_delayf3 = %f\n", extra);

    PhaseCurve curve;
    curve.hzPerPoint = data.bandwidth / static_cast<double>(n);
    curve.quadratic = pi / (rate * 1.0e6);
    curve.reference = zeroPhase ? 0.0 : params.finalFrequency;
    curve.linear = 2.0 * pi * (params.delay - extra);
    curve.offset = pi / 4.0;
    float* re = data.phasedRe.data();
    float* im = data.phasedIm.data();
    forPoints(count, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const double phi = curve.at(i);
            const double c = std::cos(phi);
            const double s = std::sin(phi);
            const double r = re[i];
            const double m = im[i];
            re[i] = static_cast<float>(r * c - m * s);
            im[i] = static_cast<float>(m * c + r * s);
        }
    });
    InvFourier_Transform_Phased(&data, options.timeFft);
    data.domain = kDomainTransient;
    data.dataStorageMode = 1;
}

void correctPipelineRoll(SpectrumRecord& data, bool fillGaps) {
    correctBaselineRoll(data.samples.data(), static_cast<int>(pointsHeld(data)),
                        phasingRollOptions(fillGaps, RollPrecision::Double));
}
