#pragma once
// Transform type 2 of the processing chain: the amplitude of the Lomb normalised periodogram
// of a transient treated as unevenly sampled data. A sample counts as measured when its
// magnitude (in double precision) exceeds 1e-9; the others are gaps.
#include "spectrum/spectrum_record.h"

// Threshold above which a sample's magnitude counts as measured.
inline constexpr double kMeasuredThreshold = 1e-9;
// Oversampling factor of the periodogram.
inline constexpr double kLombOversampling = 8.0;

// Replaces the record's transient by its periodogram: with cnt measured samples, the last at
// index `last`, hifac = last / cnt (integer division) and np = 4 * hifac * cnt frequencies,
// shows the measured samples ("Total points:  %f" graph popup), runs `period`, takes the
// square root of each value, shows "USD Complete" / "Total Time:  %f" and the periodogram
// (graph popup without a title), and stores np values in reverse frequency order (point 0
// the highest frequency) in samples, their m/z (Pt_tomass) in xData, pointCount := np and
// domain := 2. It processes user-interface events while it runs and keeps the program busy
// meanwhile, so that no window can be closed under it.
// Refused with a "USD Error" popup, the record unchanged, when fewer than two samples are
// measured, when the measured values do not vary (zero variance), or when the work arrays
// cannot be had.
void Uneven_Analysis(SpectrumRecord* record);

// Lomb normalised periodogram of the n points (x[j], y[j]) at nout = round(0.5 ofac hifac n)
// frequencies px[i] = (i + 1) df, df = 1 / ((xmax - xmin) ofac); py[i] the normalised power.
// jmax is the index of the largest value (a later equal value wins) and prob its false-alarm
// probability. The per-point rotations advance by trigonometric recurrences.
// When np < nout it shows "USD Error" / "Period array too small" and computes nothing
// (nout := 0). Fewer than two points, points that all share one x or values of zero variance
// compute nothing either (nout := 0). Processes user-interface events during the computation.
void period(const double x[], const double y[], int n, double ofac, double hifac, double px[], double py[], int np,
            int* nout, int* jmax, double* prob);

// Mean and variance of data[0..n): ave = the mean; var = (sum d^2 - (sum d)^2 / n) / (n - 1),
// d = data - ave. var is 0 for n < 2 (ave is 0 for n = 0).
void avevar(const double data[], int n, double* ave, double* var);
