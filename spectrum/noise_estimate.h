#pragma once
// Noise level and width of an m/z window of a spectrum, from the smoothed cumulative
// amplitude histogram of the window's samples, and the moving average it uses.
#include "spectrum/spectrum_record.h"

// Number of amplitude levels of the histogram.
inline constexpr int kNoiseHistogramLevels = 100;

// Smooths `data` (count values) in place by a centred moving average of half width
// floor(width / 2) that narrows symmetrically at both ends (the first and last values
// stay as they are). Every mean is taken from the unsmoothed input. Returns `data`.
double* Zemt_smooth(double* data, int count, int width);

// Noise level (sample units) of the window centre +- windowWidth/2 (m/z) of the record's
// samples: the amplitude at which the samples are densest. The half width at half maximum
// of that density goes through `widthOut` (when not null). The window is the same samples
// whichever way the m/z runs with the point. Only reads the record.
double CalculateNoise(const SpectrumRecord& record, double centreMz, double windowWidth, double* widthOut);
