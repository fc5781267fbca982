/*
 * Supports the search for one constant phase, over a window of points or at a single point. A
 * window is clamped to the spectrum, a plan fixes the grid of constants, each constant is scored
 * by its squared absorption above a floor, and a strict comparison keeps the best. In the window
 * search the caller runs the loop over the constants and feeds the fine pass from the coarse best.
 * Nothing is kept between calls: results go back by value or into the caller's arrays.
 */
#include "transform/phase_constant_search.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include "platform/os/c_locale.h"
#include "transform/phase_builders.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

} // namespace

PointWindow clampPointWindow(int start, int end, int count) {
    PointWindow w;
    const int n = std::max(count, 0);
    // The start is clamped first and then bounds the end, so a reversed range becomes empty
    // instead of negative: with count 12, (-5, 20) gives [0, 12) and (8, 3) gives [8, 8).
    w.start = std::clamp(start, 0, n);
    w.end = std::clamp(end, w.start, n);
    return w;
}

int applyPhaseCurve(const SpectrumRecord& phased, float* absorption, float* dispersion, int count) {
    const std::size_t held =
        std::min({phased.phasedRe.size(), phased.phasedIm.size(), phased.phaseCurve.size(),
                  static_cast<std::size_t>(std::max(count, 0))});
    for (std::size_t i = 0; i < held; ++i) {
        const double phi = phased.phaseCurve[i];
        const double re = phased.phasedRe[i];
        const double im = phased.phasedIm[i];
        const double c = std::cos(phi);
        const double s = std::sin(phi);
        if (absorption)
            absorption[i] = static_cast<float>(re * c - im * s);
        if (dispersion)
            dispersion[i] = static_cast<float>(re * s + im * c);
    }
    return static_cast<int>(held);
}

std::optional<BaselineRollOptions> phaseConstantSearchRollOptions(double hzPerPoint, int lo, int hi,
                                                                  int count) {
    // hi is included, so one is added to make the range half-open, except at the largest int,
    // where the sum would overflow. lo 5, hi 9 and count 8 give [5, 8), three points.
    const PointWindow w = clampPointWindow(lo, hi < std::numeric_limits<int>::max() ? hi + 1 : hi, count);
    if (w.size() < 1 || hzPerPoint == 0.5)
        return std::nullopt;
    const bool fine = hzPerPoint < 0.5;
    BaselineRollOptions o;
    o.threshold = fine ? 0.035 : 1.0;
    o.neighbourRatioLimit = 0.0;
    o.fillGaps = true;
    o.smoothHalfWidth = 10;
    o.baselinePrecision = RollPrecision::Double;
    o.sumPrecision = RollPrecision::Double;
    o.lowerClamp = fine ? -0.15 : -1.0;
    o.includeEnds = true;
    o.windowStart = w.start;
    o.windowCount = w.size();
    return o;
}

double scorePhaseConstant(const double* re, const double* im, const double* theta, int n, double constant,
                          double floor, double* absorption, double* dispersion) {
    // With a floor of 0 or more, negative absorption adds nothing, so a constant half a turn off
    // is not rewarded. For re 3 and im 4, constant 0 gives A = 3 and adds 9, while the constant
    // that turns the point fully into absorption gives A = 5 and adds 25.
    double score = 0.0;
    for (int i = 0; i < n; ++i) {
        const double phi = constant + (theta ? theta[i] : 0.0);
        const double c = std::cos(phi);
        const double s = std::sin(phi);
        const double a = re[i] * c - im[i] * s;
        if (absorption)
            absorption[i] = a;
        if (dispersion)
            dispersion[i] = re[i] * s + im[i] * c;
        if (a > floor)
            score += a * a;
    }
    return score;
}

PhaseSearchPlan planPhaseSearch(double start, double end, double step, int count, bool coarseFine) {
    PhaseSearchPlan plan;
    plan.firstStart = start;
    if (coarseFine && count > 50) {
        // When step is (end - start) / count, the fine pass spans about two coarse steps. For 0 to
        // 6 with 60 constants of step 0.1, the coarse step is 0.6 and the fine pass takes 12
        // constants, 1.2 wide.
        plan.firstCount = 10;
        plan.firstStep = (end - start) / 10.0;
        plan.fineCount = (2 * count) / 10;
        plan.fineStep = step;
    } else {
        plan.firstCount = std::max(count, 0);
        plan.firstStep = step;
    }
    return plan;
}

double fineSearchStart(double best, int fineCount, double step) {
    // A best of 2.4 with 12 steps of 0.1 starts at 1.8 and ends at 2.9; the best itself is tried
    // again as step 6.
    return best - fineCount * step / 2.0;
}

bool PhaseSearchBest::offer(double candidate, double candidateScore, int candidateIndex) {
    // Written as a negation so that a NaN score is refused too. The score starts at 0, so index
    // stays -1 until a candidate scores above 0.
    if (!(candidateScore > score))
        return false;
    constant = candidate;
    score = candidateScore;
    index = candidateIndex;
    return true;
}

std::string phaseStepBitmapName(const std::string& base, int step) {
    // This test also keeps the padding length below from wrapping around, since it is unsigned.
    // Step 42 gives "_0042.bmp".
    if (step >= 10000 || step < 0)
        return base;
    std::string digits = std::to_string(step);
    return base + "_" + std::string(4 - digits.size(), '0') + digits + ".bmp";
}

void anchoredPhaseRamp(double constant, int anchor, int n, double hzPerPoint, double delay, double* phi) {
    if (!phi || anchor < 0 || anchor >= n)
        return;
    const double h = hzPerPoint;
    // Each step takes the delay at the neighbour nearer the anchor, so the loops must run outward
    // from it. With delay 0 the points beside the anchor equal the constant, and a point m steps
    // away on either side lies m(m-1)/2 times 2 pi h^2 / 1.5e8 above it.
    phi[anchor] = constant;
    for (int i = anchor + 1; i < n; ++i)
        phi[i] = phi[i - 1] + kTwoPi * h * ((i - 1 - anchor) * h / 150.0e6 + delay);
    for (int i = anchor - 1; i >= 0; --i)
        phi[i] = phi[i + 1] - kTwoPi * h * ((i + 1 - anchor) * h / 150.0e6 + delay);
}

int foldDegreeOffset(int offset) {
    // Takes off or adds one turn at most: 200 becomes -160, -190 becomes 170, and both 180 and
    // -180 stay.
    if (offset >= 181)
        return offset - 360;
    if (offset <= -181)
        return offset + 360;
    return offset;
}

int circularPeakOffset(const std::vector<double>& scores, int bestIndex, int width) {
    const int k = static_cast<int>(scores.size());
    if (k == 0 || width < 1)
        return 0;
    const int half = (width - 1) / 2;
    int bestCentre = half;
    double bestSum = 0.0;
    for (int centre = half; centre < half + k; ++centre) {
        double sum = 0.0;
        // The double modulo keeps the index valid when centre + j is negative or past the end. An
        // even width sums width - 1 scores. With 360 scores and width 41, a best centre of 365 and
        // bestIndex 5 differ by -360, which folds to 0.
        for (int j = -half; j <= half; ++j)
            sum += scores[static_cast<std::size_t>(((centre + j) % k + k) % k)];
        if (centre == half || sum > bestSum) {
            bestSum = sum;
            bestCentre = centre;
        }
    }
    return foldDegreeOffset(bestIndex - bestCentre);
}

std::vector<double> unwrapPeakConstants(const std::vector<double>& constants) {
    const std::size_t n = constants.size();
    std::vector<double> u(n);
    int turns = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const double w = constants[n - 1 - j];
        // A drop of any size counts as a full turn, and turns are never taken back. {0.5, 6.0,
        // 5.0} is read as 5.0, 6.0, 0.5 and gives 5.0, 6.0, 6.783.
        if (j > 0 && constants[n - j] > w)
            ++turns;
        u[j] = w + kTwoPi * turns;
    }
    return u;
}

PointConstantResult searchConstantAtPoint(const float re[3], const float im[3], double start, double step,
                                          int count) {
    const FrequencyConstantScores scored = scoreConstantsAtPoint(re, im, start, step, count);
    PointConstantResult out;
    out.constants = scored.constants;
    out.scores = scored.scores;
    for (std::size_t k = 0; k < out.scores.size(); ++k) {
        if (out.scores[k] > out.bestScore) {
            out.bestScore = out.scores[k];
            out.bestConstant = out.constants[k];
        }
    }
    // Holds for an empty grid, where the best score is still its starting -1.0; the tolerance
    // spares an exact comparison of doubles.
    if (std::fabs(out.bestScore + 1.0) < 1e-8)
        out.bestConstant = -1.0;
    return out;
}

namespace {

// The number right after position pos (leading blanks skipped), in the "C" locale; value is left
// alone when none follows. Returns the position behind what was read.
std::size_t numberAfter(const std::string& line, std::size_t pos, double& value) {
    const char* begin = line.c_str() + pos;
    char* end = nullptr;
    const double parsed = os::strtodC(begin, &end);
    if (end != begin)
        value = parsed;
    return pos + static_cast<std::size_t>(end - begin);
}

} // namespace

bool readExciteBandLine(const std::string& line, double& low, double& high) {
    std::size_t pos = 0;
    // The keys are sought in this order from a moving position, so a "highfreq:" that stands
    // before "lowfreq:" is not found. A missing key leaves both its value and the position alone,
    // and with both high keys present the later one wins.
    for (const char* key : {"lowfreq:", "highfreq:", "hifreq:"}) {
        const std::size_t found = line.find(key, pos);
        if (found == std::string::npos)
            continue;
        const std::size_t after = found + std::string_view(key).size();
        pos = numberAfter(line, after, key[0] == 'l' ? low : high);
    }
    return line.find("Data:", pos) != std::string::npos;
}
