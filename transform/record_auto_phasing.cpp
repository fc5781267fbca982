/*
 * Finds the constant angle that best turns a record's transient into an absorption spectrum. Both
 * entry points run the same routine, whose flag selects whether the transient is prepared first,
 * how the threshold is formed and whether the phase terms are stored. The plan is computed before
 * any write, so a refusal there leaves the record as it was. After that the order is fixed: the
 * transform supplies the real and imaginary parts, the phase curve is built on them, the angles
 * are scored over the search window, and the winner is applied to the whole spectrum.
 */
#include "transform/record_auto_phasing.h"

#include "platform/os/trace.h"
#include "transform/baseline_roll.h"
#include "transform/fourier_transform.h"
#include "transform/prepared_band.h"
#include "transform/process_record_steps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace {

constexpr int kNoAngle = 361; // the best angle's mark while no angle has scored

struct Plan {
    std::int64_t prepared = 0; // points of the prepared transient
    std::size_t m = 0;         // points of the phased spectrum
    double h = 0.0;
    std::size_t start = 0; // search window [start, end)
    std::size_t end = 0;
    double sr = 0.0;
};

// What the phasing will do, worked out before anything changes; false when it cannot run.
bool planPhasing(const ProcessData& r, bool prepare, Plan& plan) {
    // The negated comparison on bandwidth also rejects NaN. Both rates are divisors later, so
    // neither may be zero.
    if (r.pointCount < 2 || r.rawTransient.size() < static_cast<std::size_t>(r.pointCount) ||
        r.sweepRate == 0.0 || !std::isfinite(r.sweepRate) || !(r.bandwidth > 0.0) ||
        !std::isfinite(r.bandwidth)) {
        return false;
    }
    std::int64_t n = r.pointCount;
    if (prepare) {
        if (r.truncations > 0) {
            n = r.truncations >= 31 ? 0 : n >> r.truncations;
        }
        if (n < 2) {
            return false;
        }
        if (r.zerofills > 0) {
            // The size is computed in double and compared before the cast, so a huge zerofills
            // gives infinity and is refused instead of overflowing. 1000 points with zerofills 2
            // become 4000.
            const double filled = std::round(std::ldexp(static_cast<double>(n), r.zerofills));
            if (!(filled <= static_cast<double>(INT_MAX))) {
                return false;
            }
            n = static_cast<std::int64_t>(filled);
        }
    }
    if (n < 2) {
        return false;
    }
    plan.prepared = n;
    plan.m = (std::size_t{1} << Log_2_N(static_cast<int>(n))) / 2;
    plan.h = r.bandwidth / static_cast<double>(plan.m);
    const bool upward = r.highFreq > r.lowFreq;
    const double low = upward ? r.lowFreq : r.highFreq;
    const double high = upward ? r.highFreq : r.lowFreq;
    plan.sr = upward ? r.sweepRate : -r.sweepRate;
    // With h = 100, limits of 250 and 1010 give start 2 and end 11, so points 2 to 10 are
    // searched.
    const double start = std::max(std::floor(low / plan.h), 0.0);
    const double end = std::min(std::ceil(high / plan.h), static_cast<double>(plan.m));
    // A NaN limit passes through max and min above, because it is their first argument and
    // comparisons with it are false; this test is what stops it.
    if (!std::isfinite(start) || !std::isfinite(end) || start >= static_cast<double>(plan.m)) {
        return false;
    }
    plan.start = static_cast<std::size_t>(start);
    // An end at or below start, even a negative one, becomes an empty window and is not cast to an
    // unsigned value.
    plan.end = end > start ? static_cast<std::size_t>(end) : plan.start;
    // The zoom window the step ends with (harmonic factor included) must lie in the spectrum.
    ProcessData zoom;
    zoom.pointCount = static_cast<std::int32_t>(plan.m);
    zoom.bandwidth = r.bandwidth;
    zoom.lowFreq = r.lowFreq;
    zoom.highFreq = r.highFreq;
    zoom.harmonic = r.harmonic;
    return SetZoomSpace(&zoom) == 0;
}

// Truncation, DC removal, falling half-Hann window and zero fill into a new array.
sig::FloatArray preparedTransient(const ProcessData& r, const Plan& plan) {
    // Needs a plan made with prepare set: that guarantees a shift below 31 and at least two
    // points, which keeps span from being zero. Elements past count stay zero and form the zero
    // fill.
    std::int64_t n = r.pointCount;
    if (r.truncations > 0) {
        n >>= r.truncations;
    }
    const std::size_t count = static_cast<std::size_t>(n);
    sig::FloatArray x = sig::FloatArray::tryZeros(static_cast<std::size_t>(plan.prepared));
    if (x.empty()) {
        return x;
    }
    const float* raw = r.rawTransient.data();
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += raw[i];
    }
    const float mean = static_cast<float>(sum / static_cast<double>(count));
    const double span = static_cast<double>(count - 1);
    for (std::size_t i = 0; i < count; ++i) {
        // The weight falls from 1 at the first point to 0 at the last; for five points it is 1,
        // 0.854, 0.5, 0.146, 0.
        const float w =
            static_cast<float>((std::cos(std::numbers::pi * static_cast<double>(i) / span) + 1.0) * 0.5);
        x[i] = (raw[i] - mean) * w;
    }
    return x;
}

// Rotates each complex point by its phase plus the constant and keeps the real part: re 3 and im 4
// at -90 degrees give 4.
void absorptionAt(const float* re, const float* im, const double* phase, std::size_t count, double constant,
                  float* out) {
    for (std::size_t k = 0; k < count; ++k) {
        const double a = phase[k] + constant;
        out[k] = static_cast<float>(re[k] * std::cos(a) - im[k] * std::sin(a));
    }
}

int phase(ProcessData& r, bool threaded) {
    Plan plan;
    if (!planPhasing(r, threaded, plan)) {
        return -1;
    }
    if (threaded) {
        sig::FloatArray x = preparedTransient(r, plan);
        if (x.empty()) {
            return -1;
        }
        // From here on the original transient is gone from the record, so running the step again
        // would truncate and window the prepared data a second time.
        r.rawTransient = x;
        r.pointCount = static_cast<std::int32_t>(plan.prepared);
    }
    if (Fourier_Transform_Phased_RP(&r) != 0) {
        return -1;
    }
    const std::size_t m = plan.m;
    const float* re = r.fftRe.data();
    const float* im = r.fftIm.data();

    double threshold = 0.0;
    if (threaded) {
        // Starting from the first point gives an empty window a value too; the plan guarantees
        // that start lies below m.
        float largest = re[plan.start] * re[plan.start] + im[plan.start] * im[plan.start];
        for (std::size_t k = plan.start; k < plan.end; ++k) {
            largest = std::max(largest, re[k] * re[k] + im[k] * im[k]);
        }
        threshold = 0.05 * std::sqrt(static_cast<double>(largest));
    } else {
        threshold = r.noiseWidth * r.phaseSnThreshold + r.noiseLevel;
    }

    const double t = threaded ? r.pretriggerDelay - 1.0 / r.bandwidth : r.pretriggerDelay;
    const double second = std::numbers::pi / (plan.sr * 1.0e6);
    sig::DoubleArray phaseFull = sig::DoubleArray::uninitialized(m);
    for (std::size_t k = 0; k < m; ++k) {
        const double f = static_cast<double>(k) * plan.h;
        const double d = f - r.highFreq;
        phaseFull[k] = second * d * d - 2.0 * std::numbers::pi * f * t;
    }

    PreparedBand band(re + plan.start, im + plan.start, phaseFull.data() + plan.start,
                      static_cast<int>(plan.end - plan.start), threshold);
    int bestDegrees = kNoAngle;
    double bestRadians = 0.0;
    double bestScore = 0.0;
    const auto tryAngle = [&](int degrees) {
        if (!threaded) {
            os::trace("m = %i\n", degrees);
        }
        const double radians = std::numbers::pi * degrees / 180.0;
        const double score = band.score(radians);
        // The strict comparison keeps the earlier of two equal angles and never accepts a NaN
        // score.
        if (score > bestScore) {
            bestScore = score;
            bestDegrees = degrees;
            bestRadians = radians;
        }
    };
    for (int degrees = -180; degrees <= 160; degrees += 20) {
        tryAngle(degrees);
    }
    // The upper bound is read again on each pass: a coarse best of 40 starts at 21 and stops at
    // 59, but if 45 wins the loop runs on to 64. If no coarse angle scored, it starts at 342.
    for (int degrees = bestDegrees - 19; degrees <= bestDegrees + 19; ++degrees) {
        tryAngle(degrees);
    }

    sig::FloatArray absorption = sig::FloatArray::uninitialized(m);
    absorptionAt(re, im, phaseFull.data(), m, bestRadians, absorption.data());
    const BaselineRollOptions roll = absorptionRollOptions();
    correctBaselineRoll(absorption.data(), static_cast<int>(m), roll);

    // The stored curve leaves out the constant, because section re-phasing adds zeroOrderPhase to
    // it; including it here would count it twice.
    r.phaseFull = phaseFull;
    r.absorption = absorption;
    if (threaded) {
        r.secondOrderPhase = second;
        // Stored with a positive sign, although the curve subtracts this term.
        r.firstOrderPhase = 2.0 * std::numbers::pi * t;
        r.zeroOrderPhase = bestRadians;
        r.zeroDegrees = bestDegrees;
        r.phased = 1;
    }
    r.pointCount = static_cast<std::int32_t>(m);
    SetZoomSpace(&r);
    return 0;
}

} // namespace

int simple_phase2_threaded(ProcessData* record) {
    return phase(*record, true);
}

int simple_phase2(ProcessData* record) {
    return phase(*record, false);
}
