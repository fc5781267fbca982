/*
 * Builds phase curves in radians over the points [a, b), stored from phase[0], either in closed
 * form from a quadratic sweep model or by summing the group delay outwards from a split point. The
 * summing route leaves the split point to its caller; CalculateFirstOrderDelayAlt3 fills it with
 * splitPointPhase. checkIntegratedDelayPhase compares such a sum with a closed form, and
 * scoreConstantsAtPoint tries constant phases on three neighbouring points.
 */
#include "transform/phase_builders.h"

#include <cmath>
#include <numbers>

#include "platform/analysis/fit.h"
#include "platform/os/c_locale.h"
#include "platform/os/trace.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Lines of the phase-difference file: the first points below the split point.
constexpr int kCsvLines = 6399;

} // namespace

// Gives the rate the sign of the sweep: from 1,000,000 down to 100,000 Hz, 150 becomes -150. Equal
// frequencies leave it as it came.
double sweepRateForDirection(double sweepRate, double initialFrequency, double finalFrequency) {
    if ((initialFrequency > finalFrequency && sweepRate > 0.0) ||
        (finalFrequency > initialFrequency && sweepRate < 0.0))
        return -sweepRate;
    return sweepRate;
}

int CalculateFirstOrderDelayAlt6(double bandwidth, double hzPerPoint, int a, int b, double* phase,
                                 double sweepRate, double delay, double finalFrequency,
                                 double initialFrequency, int constant, int correction, int traceFlag) {
    const double rate = sweepRateForDirection(sweepRate, initialFrequency, finalFrequency);
    if (traceFlag != 0)
        os::trace(
            "lbandwidth = %f. finalfreq = %f, hzpppt = %f. sweep_rate = %f, total_delay = %f, startpoint = "
            "%i, endpoint = %i,initC + %f\n",
            bandwidth, finalFrequency, hzPerPoint, rate, delay, a, b, static_cast<double>(constant));
    if (!phase)
        return 0;
    // Each unit of correction takes 1 / bandwidth off the delay, 1e-6 s at 1,000,000 Hz.
    const double t = delay - correction / bandwidth;
    for (int q = a; q < b; ++q) {
        const double f = q * hzPerPoint;
        const double d = f - finalFrequency;
        // The 1.0e6 takes the rate from MHz/s to Hz/s. At 100,000 Hz from finalFrequency and rate
        // 150, the quadratic term is pi * 1e10 / 1.5e8, about 209.4 rad.
        phase[q - a] = std::numbers::pi * d * d / (rate * 1.0e6) - kTwoPi * f * t + constant;
    }
    return 0;
}

int CalculateFirstOrderDelayAlt5(const SpectrumRecord& phased, int a, int b, double* phase, double sweepRate,
                                 double delay, double finalFrequency, double initialFrequency, int constant,
                                 int correction) {
    const double hzPerPoint = phased.bandwidth / phased.pointCount;
    return CalculateFirstOrderDelayAlt6(phased.bandwidth, hzPerPoint, a, b, phase, sweepRate, delay,
                                        finalFrequency, initialFrequency, constant, correction, 0);
}

double groupDelayAt(const GroupDelayModel& model, double frequency) {
    return model.direction * (model.referenceFrequency - frequency) * 1.0e-6 / model.sweepRate + model.delay;
}

// Entry k - a is never written. With a = 0, k = 2, perPoint and SplitSide, phase[1] gets tau(2)
// and phase[0] tau(2) + tau(1), times 2 pi h; OwnPoint gives tau(1), then tau(1) + tau(0). Above k
// the sums are negated. A null phase or a k outside [a, b) returns false with nothing written.
bool fillIntegratedDelayPhase(const GroupDelayModel& model, int a, int b, int k, bool perPoint,
                              DelayStepRule rule, double* phase, std::string* belowCsv) {
    if (!phase || k < a || k >= b)
        return false;
    const double h = model.hzPerPoint;
    const double splitDelay = groupDelayAt(model, k * h);
    // Without perPoint each step adds the split point's delay, so the phase is a straight line
    // through 0 at k.
    auto tau = [&](int q) { return perPoint ? groupDelayAt(model, q * h) : splitDelay; };
    const int ownPoint = rule == DelayStepRule::OwnPoint ? 1 : 0;

    double sum = 0.0;
    int lines = 0;
    for (int p = k - 1; p >= a; --p) {
        // SplitSide adds q = p + 1 on the way down, OwnPoint q = p.
        sum += tau(p + 1 - ownPoint);
        phase[p - a] = kTwoPi * h * sum;
        // Lines run from the split point downwards and are appended to what belowCsv already
        // holds.
        if (belowCsv && lines < kCsvLines) {
            belowCsv->append(os::formatC("%.15f, %i\n", phase[p - a], p - a));
            ++lines;
        }
    }
    sum = 0.0;
    for (int p = k + 1; p < b; ++p) {
        // SplitSide adds q = p - 1 on the way up, OwnPoint q = p.
        sum += tau(p - 1 + ownPoint);
        phase[p - a] = -kTwoPi * h * sum;
    }
    return true;
}

double splitPointPhase(const GroupDelayModel& model, double frequency) {
    return kTwoPi * model.hzPerPoint *
           ((model.referenceFrequency - frequency) * 1.0e-6 / model.sweepRate - model.delay);
}

double checkIntegratedDelayPhase(const GroupDelayModel& model, int a, int b, int k, const double* phase) {
    const double h = model.hzPerPoint;
    double last = 0.0;
    os::trace("Print any phase discrepancies next \n");
    for (int j = 0; j < b - a; ++j) {
        // m counts points below the split and is negative above it. The closed form matches
        // per-point OwnPoint sums with direction 1: for m = 2 the delay slope enters 1 + 2 = 3
        // times, which is m * m / 2 + sigma * m / 2. At the split point p is 0.
        const int m = k - a - j;
        const double sigma = j < k - a ? 1.0 : -1.0;
        const double p =
            kTwoPi * h *
            (m * ((sigma * h / 2.0 + model.referenceFrequency - k * h) * 1.0e-6 / model.sweepRate +
                  model.delay) +
             static_cast<double>(m) * m * (h / 2.0) * 1.0e-6 / model.sweepRate);
        const double difference = phase[j] - p;
        if (std::fabs(difference) > 1.0e-15)
            os::trace("difference = %f, phasediff[%i] = %f, phasediff3[%i] = %f\n", difference, m, phase[j],
                      m, p);
        // The value returned is the closed form at point b - 1, not the array's entry; an empty
        // range returns 0.
        last = p;
    }
    os::trace("Done printing any phase descrepancies. \n");
    return last;
}

void CalculateFirstOrderDelayAlt3(const SpectrumRecord& record, double centreFrequency, int a, int b,
                                  double* phase, double sweepRate, double delay, double finalFrequency,
                                  double initialFrequency, int splitPoint) {
    GroupDelayModel model;
    model.hzPerPoint = record.bandwidth / record.pointCount;
    model.referenceFrequency = finalFrequency;
    model.sweepRate = sweepRate;
    model.delay = delay;
    model.direction = initialFrequency > finalFrequency ? -1.0 : 1.0;
    // The split point is written only after a successful fill, since a splitPoint outside [a, b)
    // would index outside phase.
    if (fillIntegratedDelayPhase(model, a, b, splitPoint, true, DelayStepRule::SplitSide, phase))
        phase[splitPoint - a] = splitPointPhase(model, centreFrequency);
}

// This is the negative of groupDelayAt for direction 1 with highFrequency as the reference.
double CalculateFirstOrderDelay(double frequency, double highFrequency, double sweepRate, double totalDelay) {
    return -((highFrequency - frequency) * 1.0e-6 / sweepRate + totalDelay);
}

FrequencyConstantScores scoreConstantsAtPoint(const float re[3], const float im[3], double start, double step,
                                              int count) {
    FrequencyConstantScores out;
    if (count < 1)
        return out;
    out.constants.resize(static_cast<std::size_t>(count));
    out.scores.resize(static_cast<std::size_t>(count));
    const double x[3] = {-1.0, 0.0, 1.0};
    for (int j = 0; j < count; ++j) {
        const double c = start + j * step;
        const double cs = std::cos(c);
        const double sn = std::sin(c);
        double y[3];
        for (int i = 0; i < 3; ++i)
            y[i] = re[i] * cs - im[i] * sn;
        double coef[3] = {0.0, 0.0, 0.0};
        double score = 0.0;
        // Requiring coef[2] < 0 accepts only a maximum and keeps the division off zero; a vertex
        // beyond the three points scores 0. Heights 1, 3, 2 give coefficients 3, 0.5, -1.5, a
        // vertex at 0.167 and a score of 3.04.
        if (ana::PolyFit(x, y, 3, 2, nullptr, coef, nullptr) == 0 && coef[2] < 0.0) {
            const double vertex = -coef[1] / (2.0 * coef[2]);
            if (vertex >= -1.0 && vertex <= 1.0)
                score = coef[0] + coef[1] * vertex + coef[2] * vertex * vertex;
        }
        out.constants[static_cast<std::size_t>(j)] = c;
        out.scores[static_cast<std::size_t>(j)] = score;
        // The comparison is strict, so on a tie the earlier constant stays.
        if (score > out.bestScore) {
            out.bestScore = score;
            out.bestConstant = c;
        }
    }
    return out;
}
