#pragma once
// The noise of a stretch of samples, taken so that the peaks in it do not move it: its level is
// the median of the samples and its width 1.4826 x their median absolute deviation (the
// standard deviation of normal noise), so peaks that fill less than half of the stretch leave
// both to the noise. What the charge tools and Mass Determination ask of a cluster is measured
// against it, in units of twice the width as the automatic deisotoping measures S/N.
#include "deconv/deconv_options.h"

// A cluster stands above the noise when its tallest point lies at least this many times twice
// the noise width above the noise level: the window trigger of the automatic deisotoping,
// which noise alone does not reach over thousands of points.
inline constexpr double kClusterMinSignalToNoise = kThrashMinSignalToNoise;
// An isotope peak of a cluster that stands above the noise counts when it reaches half that
// height: the level below which the cluster fit rejects a low-mass cluster's first peaks.
inline constexpr double kIsotopeMinSignalToNoise = 0.5 * kClusterMinSignalToNoise;

// Noise level and width of samples; both 0 without samples.
struct RangeNoise {
    double level = 0.0;
    double width = 0.0;
    // Whether a value stands at least signalToNoise x 2 width above the level.
    bool reaches(double value, double signalToNoise) const {
        return value - level >= 2.0 * signalToNoise * width;
    }
};
RangeNoise rangeNoise(const float* samples, int count);

// (tallest - level) / (2 width) of samples with their rangeNoise; 0 when no sample stands
// above the level, infinity when the width is 0 and one does.
double rangeSignalToNoise(const float* samples, int count, const RangeNoise& noise);
