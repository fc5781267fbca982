#pragma once
// Noise level and width of a stretch of magnitude spectrum from its amplitude histogram.
//
// The cumulative amplitude distribution of the samples is sampled at 100 levels spanning
// the median +- 2 standard deviations, smoothed five times (Zemt_smooth, width 5) and
// differentiated; the level where the density peaks is the noise level, and half the
// full width at half maximum of that density is the noise width.
//
// These functions touch only their arguments and keep no shared state: the batch
// pipelines call them from several pool threads at once.

// Noise level of `count` samples (sample units); the noise width goes through
// `widthOut` when it is not null. No samples give level 0 and width 0.
double CalculateThrashNoise_RP(const float* samples, int count, double* widthOut);

// The same estimate under the name the batch re-phasing workers use.
double CalculateThrashNoiseForRePhaseCalcs(const float* samples, int count, double* widthOut);
