#pragma once
// Phasing by hand: the quadratic phase of the manual phasing panel evaluated point by point,
// the absorption it gives from the phased transform's two halves and the point-to-point phase
// difference shown beside it, and the split of a knob value into the four digit fields that
// set it to the thousandth.
//
// The phase of point i (h = bandwidth / N Hz per point, t_f = d / bandwidth):
//   phase(i) = A u^2 - s(i) B v + C,   s(i) = -1 for i < i0, +1 for i >= i0
// with u and v by the time-shift mode:
//   1: u = (i0 + i - t_f) h - f0,  v = i h
//   2: u = (i0 - i - t_f) h - f0,  v = (i - i0) h
//   3: u = i h - t_f - f0,         v = i h         (the model of phase_model.h, end-referenced)
//   4: u = v = (i - i0) h
//   any other mode: u = v = (i0 - i) h
// Only the points of the window [start, end) are phased; nothing outside it is computed.
#include <cstddef>

struct ManualPhaseSettings {
    double secondOrder = 0.0;    // A, the mantissa with its exponent applied
    double firstOrder = 0.0;     // B, likewise
    double constant = 0.0;       // C, rad
    int intercept = 0;           // i0, where the first-order term changes sign
    int mode = 0;                // time-shift mode 1 to 4; anything else is the default form
    double finalFrequency = 0.0; // f0, Hz, the reference of the quadratic term
    int delayFlag = 0;           // d: 1 when "Use Delayf" is set, else 0
    bool limit = false;          // phase only processStart .. processEnd - 1
    int processStart = 0;
    int processEnd = 0;
};

// The points phased: [0, pointCount), or [processStart, processEnd) under the limit, held to
// [0, pointCount) (an empty window when the limit's end is not past its start).
struct ManualPhaseWindow {
    std::size_t start = 0;
    std::size_t end = 0;
};
ManualPhaseWindow manualPhaseWindow(const ManualPhaseSettings& settings, std::size_t pointCount);

// The phase of one point, as the recalculation evaluates it. A bandwidth not above 0 gives
// h = 0 and t_f = 0.
double manualPhaseAt(const ManualPhaseSettings& settings, double bandwidth, std::size_t pointCount,
                     std::size_t point);

// One recalculation over pointCount points. For each point i of the window:
// absorption[i] = re[i] cos(phase(i)) - im[i] sin(phase(i)) and difference[i] = phase(i) -
// phase(i + 1) when i + 1 lies in the window and i < pointCount - 2, else phase(i); both in
// double, stored as float. Points outside the window become 0 in both. The phase curve is a
// temporary array of pointCount doubles, released before the return; the pass is split over
// threads of its own. difference may be shorter than pointCount (differenceCount values are
// written); it may be null.
void manualPhaseTraces(const ManualPhaseSettings& settings, double bandwidth, const float* re,
                       const float* im, std::size_t pointCount, float* absorption, float* difference,
                       std::size_t differenceCount);

// values[i] := -values[i] for i < count (the sign bit of each float inverted).
void negateTrace(float* values, std::size_t count);

// values[i] += shift for i < count, in double, stored as float.
void shiftTrace(float* values, std::size_t count, double shift);

// The four digit fields of a knob value: the whole part, tenths, hundredths and thousandths,
// each carrying the value's sign (a negative value shows four digits not above 0).
struct PhaseDigits {
    int integer = 0;
    int tenths = 0;
    int hundredths = 0;
    int thousandths = 0;
};

// Splits |value| rounded to the nearest thousandth (so -1.2346 gives -1, -2, -3, -5, and a
// thousandth that rounds up carries into the digits above it instead of showing 10).
PhaseDigits splitPhaseDigits(double value);

// integer + tenths / 10 + hundredths / 100 + thousandths / 1000.
double joinPhaseDigits(const PhaseDigits& digits);
