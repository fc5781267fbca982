/*
 * Carries one record through magnitude, noise estimate and automatic phasing, mostly by handing it
 * to the shared transform steps. The steps pass data only through the record: the DC step fills
 * workTransient, the magnitude step makes zoomMagnitude from it, and the noise step reduces that
 * to noiseLevel and noiseWidth. The phasing step starts again from rawTransient but takes its
 * score threshold from those two noise values, so they must be set before it runs. It leaves the
 * full phase curve and the absorption spectrum in the record, from which the zoom copies and the
 * re-phasing can go on.
 */
#include "batch/prephase_chain.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "peaks/noise.h"
#include "transform/baseline_roll.h"
#include "transform/process_record_steps.h"
#include "transform/record_baseline.h"
#include "transform/section_rephasing.h"

namespace {

// Both members are sums of squares, so negative is itself never below 0. With t = 3, the values 4,
// -5 and 2 give positive 16 and negative 25; the 2 counts in neither.
struct Scores {
    double positive = 0.0;
    double negative = 0.0;
};

// Absorption of points from .. to - 1 at constant c into out (stored as float), with the scores
// of threshold t from the stored values.
Scores absorptionAt(const ProcessData& r, const double* phase, std::size_t from, std::size_t to, double c,
                    double t, float* out) {
    Scores s;
    const float* re = r.fftRe.data();
    const float* im = r.fftIm.data();
    for (std::size_t i = from; i < to; ++i) {
        const double a = phase[i] + c;
        const float v = static_cast<float>(re[i] * std::cos(a) - im[i] * std::sin(a));
        out[i] = v;
        const double sq = static_cast<double>(v) * static_cast<double>(v);
        if (v > t)
            s.positive += sq;
        else if (v < -t)
            s.negative += sq;
    }
    return s;
}

} // namespace

int RemoveDCOffset_MagnitudeandAbsorbanceSkinny(ProcessData* record) {
    // The mean is taken over the acquired points, so it is they that must be 1024 or more.
    const std::int32_t acquired = record->acquiredCount > 0 ? record->acquiredCount : record->pointCount;
    // With pointCount 4096, an acquiredCount of 512 is refused, while 0 stands for all 4096 points
    // and passes.
    if (acquired < kMagnitudeMinimumPoints)
        return -1;
    return RemoveDCOffset_MagnitudeandAbsorbance(record);
}

int SetZoomSpaceSkinny(ProcessData* record) {
    return SetZoomSpace(record);
}

int MagnitudeCalculateSkinny(ProcessData* record) {
    return MagnitudeCalculate(record);
}

int FindMagnitudeNoiseThreadedSkinny(ProcessData* record) {
    if (record->zoomCount < 1 || record->zoomCount > INT_MAX ||
        record->zoomMagnitude.size() < static_cast<std::size_t>(record->zoomCount))
        return -1;
    double width = 0.0;
    record->noiseLevel = CalculateThrashNoiseForRePhaseCalcs(record->zoomMagnitude.data(),
                                                             static_cast<int>(record->zoomCount), &width);
    record->noiseWidth = width;
    // The magnitudes are used up here: another noise estimate needs MagnitudeCalculateSkinny to
    // run again first.
    record->zoomMagnitude.reset();
    return 0;
}

int FourierTransformPhasedThread(ProcessData* record) {
    return Fourier_Transform_Phased_RP(record);
}

int SimplePhaseThreaded64fSkinny(ProcessData* record) {
    ProcessData& r = *record;
    const std::int32_t n0 = r.pointCount;
    if (n0 < 2 || r.rawTransient.size() < static_cast<std::size_t>(n0) || r.sweepRate == 0.0 ||
        !std::isfinite(r.sweepRate) || !(r.bandwidth > 0.0) || !std::isfinite(r.bandwidth))
        return -1;
    const int z = std::max(0, r.zerofills);
    const double filled = std::round(std::ldexp(static_cast<double>(n0), z));
    // Written as a negated <= so that an infinite size is refused too; the casts to an integer
    // below rely on this bound.
    if (!(filled <= static_cast<double>(INT_MAX)))
        return -1;
    const auto n = static_cast<std::size_t>(filled);
    // DC removal over the acquired samples and the falling half window, into the filled array.
    sig::FloatArray x = sig::FloatArray::tryZeros(n);
    if (x.empty())
        return -1;
    const auto count = static_cast<std::size_t>(n0);
    const std::size_t acquired =
        r.acquiredCount > 0 ? std::min(count, static_cast<std::size_t>(r.acquiredCount)) : count;
    const float* raw = r.rawTransient.data();
    double sum = 0.0;
    for (std::size_t i = 0; i < acquired; ++i)
        sum += raw[i];
    const float mean = static_cast<float>(sum / static_cast<double>(acquired));
    const float span = static_cast<float>(count - 1);
    const float pi = std::numbers::pi_v<float>;
    for (std::size_t i = 0; i < count; ++i) {
        // Samples behind the acquired ones are not shifted by the mean, so padding zeros stay
        // zero. The window still runs over all N samples: for N = 5 its weights at i = 0, 2 and 4
        // are 1, 0.5 and 0.
        const float v = i < acquired ? raw[i] - mean : raw[i];
        x[i] = v * (0.5F * (1.0F + std::cos(pi * static_cast<float>(i) / span)));
    }
    // The transform works on the record's own fields, so the filled, windowed samples take the
    // place of the raw ones; the originals are held to be put back if it fails.
    const sig::FloatArray keep = r.rawTransient;
    const std::int32_t keepCount = r.pointCount;
    r.rawTransient = x;
    r.pointCount = static_cast<std::int32_t>(n);
    if (FourierTransformPhasedThread(&r) != 0) {
        r.rawTransient = keep;
        r.pointCount = keepCount;
        return -1;
    }
    const auto m = static_cast<std::size_t>(r.pointCount);
    const double bw = r.bandwidth;
    const double h = bw / static_cast<double>(m);
    const bool reversed = r.highFreq <= r.lowFreq;
    // The sign is turned in a local variable. The record's own sweepRate is left to
    // SetZoomSpaceSkinny at the end, which negates it on every call with reversed limits, so the
    // rate must be read before that call.
    const double rate = reversed ? -r.sweepRate : r.sweepRate;
    const double low = reversed ? r.highFreq : r.lowFreq;
    const double high = reversed ? r.lowFreq : r.highFreq;
    // With h = 100, limits of 250 and 990 give start 2 and end 10, so points 2 to 9 are scored.
    const double startD = std::max(std::floor(low / h), 0.0);
    const double endD = std::min(std::ceil(high / h), static_cast<double>(m));
    const bool searchable = std::isfinite(startD) && std::isfinite(endD) && startD < endD;
    const std::size_t start = searchable ? static_cast<std::size_t>(startD) : 0;
    const std::size_t end = searchable ? static_cast<std::size_t>(endD) : 0;
    const double threshold = r.noiseWidth * r.phaseSnThreshold + r.noiseLevel;

    const double second = std::numbers::pi / (rate * 1.0e6);
    const double delay = r.pretriggerDelay + r.exciteDuration - 1.0 / bw;
    sig::DoubleArray phase = sig::DoubleArray::uninitialized(m);
    for (std::size_t i = 0; i < m; ++i) {
        const double f = static_cast<double>(i) * h;
        const double d = f - r.lowFreq;
        // The quadratic term is measured from lowFreq as stored, even when the limits are
        // reversed. With rate 100, a point 10000 above lowFreq gets pi from it.
        phase[i] = second * d * d - 2.0 * std::numbers::pi * f * delay;
    }
    sig::FloatArray absorption = sig::FloatArray::zeros(m);
    int bestDegrees = 400;
    double bestScore = 0.0;
    double bestNegative = 0.0;
    if (searchable) {
        prephaseConstantSearch(
            [&](int d) {
                const Scores s = absorptionAt(r, phase.data(), start, end, std::numbers::pi * d / 180.0,
                                              threshold, absorption.data());
                // bestScore still holds the previous best here, because the search updates it only
                // after this function returns. The test is therefore the same one the search
                // makes, and bestNegative belongs to the angle that is kept.
                if (s.positive > bestScore)
                    bestNegative = s.negative;
                return s.positive;
            },
            bestDegrees, bestScore);
    }
    // 400 lies outside the first stage's angles and marks that no angle scored above 0;
    // zeroDegrees keeps the mark while the phase used is 0.
    const double best = bestDegrees == 400 ? 0.0 : std::numbers::pi * bestDegrees / 180.0;
    r.secondOrderPhase = second;
    r.firstOrderPhase = 2.0 * std::numbers::pi * (r.pretriggerDelay - 1.0 / bw);
    r.zeroOrderPhase = best;
    r.zeroDegrees = bestDegrees;
    r.phaseScore = bestScore;
    r.phaseScoreNegative = bestNegative;
    r.phased = 1;
    // The search left the values of the last angle tried, and only between start and end, so the
    // whole spectrum is computed again at the best one.
    absorptionAt(r, phase.data(), 0, m, best, threshold, absorption.data());
    const BaselineRollOptions roll = absorptionRollOptions();
    correctBaselineRoll(absorption.data(), static_cast<int>(m), roll);
    r.phaseFull = phase;
    r.absorption = absorption;
    r.pointCount = static_cast<std::int32_t>(m);
    SetZoomSpaceSkinny(&r);
    return 0;
}

int CopyAbsDataToZoomArrSkinny(ProcessData* record) {
    return CopyAbsDatatoZoomArr(record);
}

int CopyPhaseDataToZoomArr64fSkinny(ProcessData* record) {
    return CopyPhaseDataToZoomArr64f(record);
}

int RephaseDataThreaded64fSkinny(ProcessData* record) {
    return RephaseDataThreaded64f(record);
}

int BaseLineRemoveZoomRephaseThreadedSkinny(ProcessData* record) {
    return BaseLineRemoveZoomRephaseThreaded(record);
}

int CleanupProcessDataMemoryThreadedSkinny(ProcessData* record) {
    return CleanupProcessDataMemoryThreaded(record);
}
