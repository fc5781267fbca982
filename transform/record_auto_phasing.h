#pragma once
// Automatic phasing of a ProcessData record (the batch re-phasing worker's phasing step): the
// transient becomes an absorption-mode spectrum with no user input.
//
//  1. Preparation of the first n = pointCount values of rawTransient: truncation (n halved
//     `truncations` times), the mean (summed in double) subtracted, the falling half of a Hann
//     window (cos(pi i / (n - 1)) + 1) / 2, zero fill to round(2^zerofills n) points (a factor
//     below 1 fills nothing). rawTransient and pointCount become the prepared transient.
//  2. Fourier_Transform_Phased_RP: fftRe and fftIm of m points, h = bandwidth / m Hz each.
//  3. Search window, no harmonic factor: with highFreq > lowFreq points floor(lowFreq / h) ..
//     ceil(highFreq / h) - 1 and SR = sweepRate, otherwise floor(highFreq / h) ..
//     ceil(lowFreq / h) - 1 and SR = -sweepRate (the record keeps its value); start at least 0,
//     end at most m. Threshold T = 0.05 x sqrt(P), P the largest Re^2 + Im^2 over the window
//     (the power at the start for an empty window).
//  4. Phase curve, referenced at highFreq, with t = pretriggerDelay - 1 / bandwidth:
//       phaseFull[k] = pi (f - highFreq)^2 / (SR 1e6) - 2 pi f t,  f = k h,
//     secondOrderPhase = pi / (SR 1e6), firstOrderPhase = 2 pi t.
//  5. Constant C: the score of C is the sum of A^2 over the window's points with A > T, A the
//     absorption Re cos(phi + C) - Im sin(phi + C). Coarse: -180, -160, ..., 160 degrees; fine:
//     from best - 19 upward in 1 degree steps while the angle is at most best + 19, the best
//     moving as it improves (so the fine search may run past 179). Only a strictly greater
//     score replaces the best, which starts at score 0, 361 degrees and 0 rad; an angle that
//     never scores leaves those marks.
//  6. zeroOrderPhase (rad), zeroDegrees, phased := 1; absorption over all m points at the best
//     constant (formed in double, stored as float), less its roll: anchors at strict minima
//     below 1.0 with |right / left| < 2, straight lines between them, no mean, no clamp.
//  7. pointCount := m; SetZoomSpace.
//
// Returns 0; -1 with nothing changed (phased stays 0) when rawTransient lacks pointCount >= 2
// values, sweepRate or bandwidth is zero, too few points remain after truncation, the zero fill
// would exceed the largest transform, or the search window or the zoom window lies wholly
// outside the spectrum.
#include "spectrum/process_data.h"

int simple_phase2_threaded(ProcessData* record);

// The twin that no worker runs: the transient is transformed as it stands (no truncation, DC
// removal, window or zero fill), T = noiseWidth x phaseSnThreshold + noiseLevel, t =
// pretriggerDelay, each angle tried is traced as "m = %i\n"; phaseFull and absorption are
// stored, the phase terms, zeroDegrees and phased are not.
int simple_phase2(ProcessData* record);
