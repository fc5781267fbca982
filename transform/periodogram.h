#pragma once
// Transform type 2 of the processing chain: the amplitude of the Lomb normalised periodogram
// of a transient treated as unevenly sampled data. A sample counts as measured when its
// magnitude (in double precision) exceeds 1e-9; the others are gaps.
//
// The computation reports to the sink its caller gives it: refusals as messages titled
// "USD Error", and progress once per frequency (the point where a menu command keeps its
// windows responsive). Showing the measured points, the time taken and the result is the
// caller's part (transform/commands/chain_commands.h).
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

#include <optional>
#include <vector>

// Threshold above which a sample's magnitude counts as measured.
inline constexpr double kMeasuredThreshold = 1e-9;
// Oversampling factor of the periodogram.
inline constexpr double kLombOversampling = 8.0;
// Title of the periodogram's refusals.
inline constexpr const char* kPeriodogramErrorTitle = "USD Error";

// What one periodogram run used and produced, for the caller to show.
struct Periodogram {
    std::vector<double> measuredX;   // indexes of the measured samples, increasing
    std::vector<double> measuredY;   // their values
    std::vector<double> frequencies; // the np frequencies, increasing (cycles per sample)
    std::vector<double> amplitudes;  // the square root of the normalised power at each
    double seconds = 0.0;            // time of the periodogram and its square roots
};

// Replaces the record's transient by its periodogram: with cnt measured samples, the last at
// index `last`, hifac = last / cnt (integer division) and np = 4 * hifac * cnt frequencies,
// runs lombPeriodogram on the measured samples, takes the square root of each value, and
// stores the np values in reverse frequency order (point 0 the highest frequency) in samples,
// their m/z (Pt_tomass) in xData, pointCount := np and domain := 2. Returns the arrays of the
// run.
// Refused with a "USD Error" message to the sink, the record unchanged and nothing returned,
// when fewer than two samples are measured, when the measured values do not vary (zero
// variance), or when the work arrays cannot be had.
std::optional<Periodogram> computePeriodogram(SpectrumRecord& record, ReportSink& sink);

// Lomb normalised periodogram of the n points (x[j], y[j]) at nout = round(0.5 ofac hifac n)
// frequencies px[i] = (i + 1) df, df = 1 / ((xmax - xmin) ofac); py[i] the normalised power.
// jmax is the index of the largest value (a later equal value wins) and prob its false-alarm
// probability. The per-point rotations advance by trigonometric recurrences.
// When np < nout it sends "USD Error" / "Period array too small" to the sink and computes
// nothing (nout := 0). Fewer than two points, points that all share one x or values of zero
// variance compute nothing either (nout := 0). Reports progress as it goes.
void lombPeriodogram(const double x[], const double y[], int n, double ofac, double hifac, double px[],
                     double py[], int np, int* nout, int* jmax, double* prob, ReportSink& sink);

// Mean and variance of data[0..n): ave = the mean; var = (sum d^2 - (sum d)^2 / n) / (n - 1),
// d = data - ave. var is 0 for n < 2 (ave is 0 for n = 0).
void avevar(const double data[], int n, double* ave, double* var);
