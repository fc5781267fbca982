#pragma once
// Simple phasing: a transient made into an absorption-mode spectrum in one pass, the quadratic
// phase taken straight from the record's excitation parameters.
//
//  1. Truncation: with truncations t > 0 and an acquired count P > 0 (the detection event's data
//     count of the experiment script read last) the transient keeps its first min(N, P >> t)
//     points.
//  2. DC removal: the mean of the samples (summed in double) is subtracted.
//  3. Half window: sample i times (cos(pi i / (N - 1)) + 1) / 2, 1 at the first point, 0 at the last.
//  4. Zero fill: with zerofills z != 0 the transient grows to round(2^z) N points (a factor
//     below 1 fills nothing).
//  5. The phased transform (Fourier_Transform_Phased2): n points at h = bandwidth / n Hz each.
//  6. Band: floor(f_low / h) .. ceil(f_high / h), clipped to the spectrum; a downward sweep
//     (final frequency not above the initial one) negates the sweep rate SR. The threshold T is
//     0.05 x the largest magnitude in the band.
//  7. Phase of point i at f = i h:
//       standard     -pi (f - f_final)^2 / (SR 1e6) + 2 pi f td
//       alternative  -pi (f - f_initial)^2 / (SR 1e6) + 2 pi f (td + tex)
//  8. Constant C: -pi/4 for SR >= 0, +pi/4 otherwise; or, with Iterate C, the best of the 360
//     whole-degree trials -180 .. 179 over the band (score: the sum of the absorption values
//     above T; drop: the sum of those below -T). A trial must beat the best score so far, which
//     starts at 0, so ties keep the earliest angle and a band with nothing above T leaves C = 0.
//  9. Absorption Re cos(phi + C) - Im sin(phi + C) over the whole spectrum, stored as float.
// 10. Roll correction (optional): the phasing routes' baseline through the trace's qualifying
//     minima below 1.0, gaps filled, no smoothing, no clamp, float baseline.
//
// The record then holds the spectrum (samples, pointCount n, frequency domain, phased) and no
// longer refers to the phased halves. Trace lines go to os::trace. The trials report
// progress to the sink at -100, 0 and 100 degrees, where the caller may keep its windows
// responsive; no message is ever reported.
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"
#include "transform/transform_options.h"

#include <cstddef>

// C index when no constant search ran, or the search found no trial above T.
inline constexpr int kNoConstantTrial = 361;

struct SimplePhasingResult {
    bool phased = false;     // false: fewer than two transient points, the record is unchanged
    int pointCount = 0;      // n
    double hzPerPoint = 0.0; // h
    int bandStart = 0;       // band [bandStart, bandEnd) in points
    int bandEnd = 0;
    double threshold = 0.0;
    double sweepRate = 0.0;               // SR with the sign of the sweep direction
    double totalDelay = 0.0;              // td, or td + tex with the alternative model
    double constant = 0.0;                // C, rad
    int constantIndex = kNoConstantTrial; // C in whole degrees, or kNoConstantTrial
    double score = 0.0;                   // best score (0 without the search)
    double drop = 0.0;                    // the drop sum of the best trial (0 without the search)
};

// Length of a transient of count points after truncation (step 1).
int simplePhasingLength(int count, int truncations, int acquiredPoints);

// The trial that wins the constant search: the first of count scores that is strictly larger
// than every score before it and than 0; -1 when none is above 0.
int bestConstantTrial(const double* scores, std::size_t count);

// Runs steps 1 to 10 on the record's transient (its first pointCount samples, or as many as it
// holds).
SimplePhasingResult simplePhaseTransient(SpectrumRecord& record, const SimplePhasingOptions& options,
                                         ReportSink& sink);

// The frequency-domain work alone (steps 6 to 10) on a spectrum of count points whose halves are
// re and im, the record giving bandwidth and excitation parameters; trace receives the count
// absorption values.
SimplePhasingResult simplePhaseSpectrum(const SpectrumRecord& record, const float* re, const float* im,
                                        int count, const SimplePhasingOptions& options, ReportSink& sink,
                                        float* trace);
