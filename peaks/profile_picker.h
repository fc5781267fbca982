#pragma once
// The peak picker of data sets that carry their own x axis (vendor mass lists and other
// profile data): heights y against an ascending m/z array x.
//
// The window runs from the search start rounded to a whole m/z up to, not including, the
// search end cut to a whole m/z. Runs are cut at the valleys of a three-point smoothed
// height: a run rises while the smoothed height stays above the raw one and falls while it
// drops. A run narrower than the minimum width, or whose rise tops out below the rise
// threshold, gives no peak; otherwise its highest point is the apex candidate, which must
// exceed the apex threshold and carry a downward parabola through it and its two
// neighbours. The parabola gives the height and the m/z; the width is read at half the apex
// sample.
//
// One pass over the window: every walk stays within its run.
#include <cstddef>
#include <span>
#include <vector>

#include "peaks/peaks_options.h"

struct ProfilePeak {
    std::size_t apex = 0;  // index of the apex sample
    double height = 0.0;   // parabola vertex height
    double mz = 0.0;       // x of the vertex
    double position = 0.0; // fractional index of the vertex
    double fwhm = 0.0;     // |x[L] - x[R]| at half the apex sample; 0 when both lie on one point
    double sn = 0.0;       // snArray at the apex scaled to the vertex height; -1.0 without an S/N array
    std::size_t left = 0;  // the half-height samples the width is read between (left <= right)
    std::size_t right = 0;
};

// Resolving power m/z / FWHM; -1.0 when the width is 0 (both half-height points on one sample).
double peakResolvingPower(double mz, double fwhm);

// The peaks of y against x in the options' window, by ascending m/z. sn may be empty. No
// peak when x holds fewer values than y or the window holds no point.
std::vector<ProfilePeak> pickProfilePeaks(std::span<const float> y, std::span<const double> x,
                                          std::span<const float> sn, const ProfilePickOptions& options);

// The same pick against the point numbers 0, 1, 2, ... as x (x[i] = i), with no axis array:
// the same peaks as pickProfilePeaks with such an array, to the bit.
std::vector<ProfilePeak> pickProfilePeaksOnPoints(std::span<const float> y, std::span<const float> sn,
                                                  const ProfilePickOptions& options);
