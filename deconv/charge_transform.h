#pragma once
// Charge of the isotope cluster in an m/z range, without picking peaks: isotope peaks about
// 1 u / z apart make the trace periodic in m/z with z periods per m/z unit. Two scores on a
// common grid of candidate charges (steps of 1/6): the magnitude of the Fourier transform of
// the resampled range, and its autocorrelation; their product decides.
#include "spectrum/spectrum_record.h"

// Entries of each score array per unit of maximum charge: entry j stands for charge (j + 1)/6.
inline constexpr int kChargeGridSteps = 6;
// The most data points a range is scored over; a wider range scores nothing.
inline constexpr long long kMostChargeRangePoints = 1LL << 22;

// Transform score of the range mzLow..mzHigh of the record (its samples, or its residual
// while its isotope-cluster fit runs, negative residual values taken as 0) into scores
// (6 x maxCharge entries). Returns the nearest whole charge at the largest kept magnitude;
// 0 with all scores 0 when the range holds fewer than two points or more than
// kMostChargeRangePoints, or no frequency is kept.
int fcharge(double mzLow, double mzHigh, double* scores, const SpectrumRecord& record, int maxCharge);

// Autocorrelation score of the same range (negative residual values kept). Returns the
// nearest whole charge at the largest kept autocorrelation, 0 as fcharge does.
int acharge(double mzLow, double mzHigh, double* scores, const SpectrumRecord& record, int maxCharge);

// Both scores and their product; returns the charge of the largest product, (index + 1) / 6
// truncated. 0 with all three arrays 0 when either score has nothing kept.
int combo_cd(double mzLow, double mzHigh, double* transformScores, double* autocorrelationScores,
             double* combinedScores, const SpectrumRecord& record, int maxCharge);
