#pragma once
// Baseline-roll correction of a spectrum trace (an absorption spectrum's slow roll): a baseline
// through the trace's qualifying local minima is subtracted from it.
//
//  1. Anchors: each point i of the window (see BaselineRollOptions) with 1 <= i <= count-2 whose
//     value is a strict local minimum (both neighbours greater), lies below the threshold and,
//     when a neighbour ratio limit is set, has |right / left| < limit (the quotient formed in
//     single precision) takes its own value in the baseline; every other point takes 0. The
//     nonzero entries are the anchors, so a minimum of exactly 0 is no anchor.
//  2. Gap filling (optional): consecutive anchors p < q are joined by the straight line
//     b[p + c] = b[p] + c * (b[q] - b[p]) / (q - p); before the first and after the last
//     anchor the baseline stays 0.
//  3. Smoothing (optional, half-width h, only when the window has more than 2h points): for
//     i = h .. m-1-h in increasing order b[i] := mean of b[i-h] .. b[i+h], in place, so each
//     mean already holds the h smoothed values before it.
//  4. Subtraction: x[i] := x[i] - b[i], then raised to the lower clamp when one is set.
//     The trace's first and last point are left alone unless the ends are included.
#include <cstddef>
#include <optional>

enum class RollPrecision {
    Float,  // held (or summed) in single precision
    Double, // held (or summed) in double precision
};

struct BaselineRollOptions {
    // Anchors lie strictly below this value.
    double threshold = 1.0;
    // A minimum qualifies only when |right neighbour / left neighbour| < this; 0 = no such test.
    double neighbourRatioLimit = 2.0;
    // Join consecutive anchors by straight lines (otherwise the baseline is the bare anchors).
    bool fillGaps = true;
    // Half-width h of the running mean (2h + 1 points); 0 = no smoothing.
    int smoothHalfWidth = 0;
    // How the baseline is held; the gap filling is computed in double either way.
    RollPrecision baselinePrecision = RollPrecision::Double;
    // How each mean of the smoothing is summed (a double baseline is always summed in double).
    RollPrecision sumPrecision = RollPrecision::Double;
    // Results below this become this value; none = no clamp.
    std::optional<double> lowerClamp;
    // Subtract (and clamp) at every point of the window, the trace's first and last included
    // (their baseline is 0, so only the clamp acts there); otherwise at 1 .. count-2 only.
    bool includeEnds = false;
    // The part of the trace the correction works on: points windowStart .. windowStart +
    // windowCount - 1 (windowCount < 0: to the end). Anchors and smoothing are counted within
    // the window; an anchor's neighbours may lie just outside it.
    int windowStart = 0;
    int windowCount = -1;
};

// The roll correction applied to a freshly phased absorption trace: threshold 1, neighbour
// ratio below 2, gaps filled, no smoothing, the baseline held in single precision, no clamp,
// the end points left as they are.
BaselineRollOptions absorptionRollOptions();

// Corrects count values of trace in place. Returns 0; a window outside the trace is cut to it.
int correctBaselineRoll(float* trace, int count, const BaselineRollOptions& options);

// The options of the phasing routes' roll correction: anchors below 1.0 with the factor-2
// neighbour test, gaps filled when fillGaps, the 21-point mean, baseline in the given precision,
// results clamped at -150000.
BaselineRollOptions phasingRollOptions(bool fillGaps, RollPrecision baselinePrecision);
