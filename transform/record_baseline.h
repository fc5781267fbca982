#pragma once
// DC-offset and baseline removal on ProcessData records (the batch re-phasing worker's steps
// around its transforms). Each returns 0 when done and -1, having changed nothing, when its
// input is missing.
//
// The baseline steps run the baseline-roll engine (transform/baseline_roll.h) on a spectrum of
// the record: anchors at strict local minima below a noise-based threshold whose neighbours
// differ by less than a factor 2 (|right / left| < 2, in single precision), straight lines
// between anchors, a running mean, subtraction with a lower clamp; the first and last point
// keep their values. The variants differ only in the parameters below.
#include "spectrum/process_data.h"

// Below this many transient points BaselineCorrectMagnitude makes no working copy.
inline constexpr int kMagnitudeMinimumPoints = 1024;

// DC removal before the transforms: fftCount := pointCount; workTransient := a copy of the
// pointCount values of rawTransient, its mean subtracted; then the mean of rawTransient is
// subtracted from rawTransient in place. -1 for fewer than 1024 points or a rawTransient shorter
// than pointCount.
int BaselineCorrectMagnitude(ProcessData* record);

// Baseline of the re-phased spectrum (rephasedFull, pointCount values): threshold
// baselineScaler x noiseWidth + noiseLevel, float baseline, 43-point running mean summed in
// double (when pointCount > 42), results clamped at -15000; then rephasedZoom := the zoomCount
// values of the corrected spectrum from zoomStart. -1 without a rephasedFull of pointCount
// values or when the zoom window does not fit it.
int BaseLineRemoveZoomRephaseThreaded(ProcessData* record);

// ---- Twins that no worker runs

// As BaselineCorrectMagnitude, but over the acquired points: n = acquiredCount (pointCount when
// 0, at most pointCount); workTransient := pointCount zeros whose first n values are the first n
// of rawTransient less their mean, which is also subtracted from those values of rawTransient.
int RemoveDCOffset_MagnitudeandAbsorbance(ProcessData* record);
// rephasedFull: threshold 3 x noiseWidth + noiseLevel, double baseline, no mean, no clamp;
// rephasedZoom := its zoom window.
int BaseLineRemoveZoomRephase(ProcessData* record);
// absorption: threshold 6 x noiseWidth + noiseLevel, double baseline, 21-point mean summed in
// double, clamp -15000; absorptionZoom := its zoom window.
int BaseLineRemoveZoomPhase(ProcessData* record);
// rephasedFull: threshold baselineScaler x noiseWidth + noiseLevel, float baseline, 21-point
// mean summed in single precision, clamp -150000; no zoom copy.
int CorrectRoll33(ProcessData* record);
