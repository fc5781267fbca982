/*
 * Searches a grid of delays and sweep rates for the quadratic phase that scores highest over one
 * window of a complex spectrum. At each grid point it builds the phase curve, reduces it once to a
 * scored band, then tries one or many constants on that band through ScorePhase0. The optimum and
 * the best whole degree live across the entire search, so each grid point competes with those
 * before it. Everything runs on the calling thread, and the observer hears of each step. The
 * window must have passed phaseSeekWindowInside first, because the search forms pointers from it
 * unchecked.
 */
#include "transform/phase_seeker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "transform/phase_builders.h"
#include "transform/phase_model.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double radiansOf(double degrees) {
    return degrees * kTwoPi / 360.0;
}

// A pass over the constant never runs more than a full turn past its start, whatever the
// scores do.
constexpr int kPassLimitDegrees = 360 + 30;

} // namespace

PhaseSeekWindow phaseSeekWindow(const PhaseSeekOptions& options) {
    // The end is exclusive: centre 100 with spreads 20 and 30 gives points 80 to 129, 50 in all.
    return {options.centrePoint - options.lowerSpread, options.centrePoint + options.upperSpread};
}

bool phaseSeekWindowInside(const PhaseSeekOptions& options, int pointCount) {
    // The sums are formed in 64 bits so that extreme spreads cannot overflow before they are
    // compared.
    const std::int64_t first = std::int64_t{options.centrePoint} - options.lowerSpread;
    const std::int64_t end = std::int64_t{options.centrePoint} + options.upperSpread;
    return first >= 0 && end <= pointCount && end - first >= 1;
}

double largestMagnitude(const float* re, const float* im, int count) {
    float largest = 0.0f;
    // Comparing squares leaves one root for the end. A NaN square compares false and is passed
    // over, and an empty range gives 0.
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, re[i] * re[i] + im[i] * im[i]);
    return std::sqrt(static_cast<double>(largest));
}

void buildSeekerPhase(const PhaseSeekOptions& options, double hzPerPoint, double sweepRate, double delay,
                      std::vector<double>& phase) {
    const PhaseSeekWindow w = phaseSeekWindow(options);
    phase.resize(static_cast<std::size_t>(std::max(0, w.count())));
    const double rate = sweepRateForDirection(sweepRate, options.initialFrequency, options.finalFrequency);
    for (int q = w.first; q < w.end; ++q) {
        // f comes from the point's index in the full spectrum, while the curve is stored from 0 at
        // the window's first point.
        const double f = q * hzPerPoint;
        const double d = f - options.finalFrequency;
        phase[static_cast<std::size_t>(q - w.first)] =
            std::numbers::pi * d * d / (rate * 1.0e6) - kTwoPi * f * delay;
    }
}

void seekerAbsorption(const float* windowRe, const float* windowIm, const std::vector<double>& phase,
                      double constant, std::vector<float>& absorption) {
    absorption.resize(phase.size());
    absorptionAndDispersion(windowRe, windowIm, phase.data(), constant, phase.size(), absorption.data(),
                            nullptr);
}

std::int64_t phaseSeekGridSize(const PhaseSeekOptions& options) {
    if (options.delayPoints < 0)
        return 0;
    // Both ends of each range are grid points, so 10 delay steps and 4 sweep steps give 11 x 5 =
    // 55.
    return (std::int64_t{options.delayPoints} + 1) *
           std::max<std::int64_t>(0, std::int64_t{options.sweepPoints} + 1);
}

PhaseSeekOptimum runPhaseSeek(const PhaseSeekOptions& options, const float* re, const float* im,
                              double hzPerPoint, PhaseSeekWorkspace& workspace, PhaseSeekObserver& observer) {
    PhaseSeekOptimum best;
    if (options.delayPoints < 0)
        return best;
    const PhaseSeekWindow w = phaseSeekWindow(options);
    const float* windowRe = re + w.first;
    const float* windowIm = im + w.first;
    // Magnitude does not depend on phase, so one threshold serves every grid point and constant.
    const double threshold = options.fit * largestMagnitude(windowRe, windowIm, w.count());

    const double delayStart = std::min(options.lowerDelay, options.upperDelay);
    // With 0 delay points this quotient is not finite, but it is added only after the single pass,
    // so no grid point uses it. The sweep step behaves likewise.
    const double delayStep = std::fabs(options.upperDelay - options.lowerDelay) / options.delayPoints;
    const double sweepStart = std::min(options.lowerSweep, options.upperSweep);
    const double sweepStep = std::fabs(options.upperSweep - options.lowerSweep) / options.sweepPoints;
    const std::int64_t total = phaseSeekGridSize(options);
    const bool wantCurves = observer.wantsAbsorption();

    PhaseWorkerRecord& band = workspace.band;
    // The scorer stores its result only through this pointer; index 0 is where evaluate reads it
    // back.
    band.workspace = &workspace.scores;
    band.resultIndex = 0;
    band.busyIndex = 0;
    int bestDegrees = 0;
    std::int64_t done = 0;

    double delay = delayStart;
    for (std::int64_t i = 0; i <= options.delayPoints; ++i, delay += delayStep) {
        double rate = sweepStart;
        for (std::int64_t j = 0; j <= options.sweepPoints; ++j, rate += sweepStep) {
            observer.gridPointStarted(delay, rate);
            buildSeekerPhase(options, hzPerPoint, rate, delay, workspace.phase);
            preparePhaseWorkerBand(band, windowRe, windowIm, workspace.phase.data(), w.count(), threshold);

            auto evaluate = [&](double constant, int degrees, bool countsDegrees) {
                band.constant = constant;
                ScorePhase0(&band);
                const double score = workspace.scores.scores[0];
                // maxScore starts at -1, so a first score of 0 already becomes the optimum.
                const bool better = score > best.maxScore;
                if (better) {
                    best.sweepRate = rate;
                    best.delay = delay;
                    best.constant = constant;
                    // Without iteration the degrees stay 0 and only the constant in rad is
                    // recorded.
                    if (countsDegrees) {
                        best.constantDegrees = degrees;
                        bestDegrees = degrees;
                    }
                    best.maxScore = score;
                }
                if (wantCurves)
                    seekerAbsorption(windowRe, windowIm, workspace.phase, constant, workspace.absorption);
                observer.evaluated(workspace.absorption, constant, score, better);
                if (better)
                    observer.optimumChanged(best);
                return score;
            };

            if (!options.iterateConstant) {
                observer.gridPointScored(evaluate(radiansOf(options.initialConstantDeg), 0, false));
            } else {
                double last = 0.0;
                for (int d = -180; d <= 144; d += 36)
                    last = evaluate(radiansOf(d), d, true);
                // The stop follows bestDegrees as it moves. From a best of 0 the pass runs -30 to
                // 30; if 30 wins, the limit becomes 55 and it continues to 60.
                for (int d = bestDegrees - 30, start = d; d - start <= kPassLimitDegrees; d += 5) {
                    last = evaluate(radiansOf(d), d, true);
                    if (d > bestDegrees + 25)
                        break;
                }
                // From a best of 0 this covers -5 to 5, and goes on while its last degree keeps
                // winning.
                for (int d = bestDegrees - 5, start = d; d - start <= kPassLimitDegrees; d += 1) {
                    last = evaluate(radiansOf(d), d, true);
                    if (d >= bestDegrees + 5)
                        break;
                }
                observer.constantPassesDone(last);
            }
            observer.gridPointDone(++done, total);
            // Asked after gridPointDone, so a stop requested while the caller handles events there
            // takes effect before the next grid point.
            if (observer.halted())
                return best;
        }
    }
    return best;
}
