#pragma once
// Noise level and width of an m/z window of a spectrum, from the smoothed cumulative
// amplitude histogram of the window's samples, and the moving average it uses.
#include "spectrum/spectrum_record.h"

// Number of amplitude levels of the histogram.
inline constexpr int kNoiseHistogramLevels = 100;

// The first of the `count` levels that x lies below (count: none), walked to from the guess
// k (0 .. count); the levels never fall as the index rises. A NaN lies below no level.
inline int firstLevelAbove(double x, const double* levels, int count, int k) {
    while (k > 0 && x < levels[k - 1])
        --k;
    while (k < count && !(x < levels[k]))
        ++k;
    return k;
}

// Smooths `data` (count values) in place by a centred moving average of half width
// floor(width / 2) that narrows symmetrically at both ends (the first and last values
// stay as they are). Every mean is taken from the unsmoothed input. Returns `data`.
double* Zemt_smooth(double* data, int count, int width);

// Noise level (sample units) of the window centre +- windowWidth/2 (m/z) of the record's
// samples: the amplitude at which the samples are densest. The half width at half maximum
// of that density goes through `widthOut` (when not null). The window is the same samples
// whichever way the m/z runs with the point. Only reads the record.
double CalculateNoise(const SpectrumRecord& record, double centreMz, double windowWidth, double* widthOut);
