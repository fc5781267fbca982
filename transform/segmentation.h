#pragma once
// Transient segmentation (joint time and frequency analysis): the arithmetic of cutting a
// transient of N points into F segments of S points whose starts are D apart after K
// skipped points, the names of the segment files, the centre of frequency of a processed
// segment and the apex of its strongest peak. No panel, no window: the segmentation
// commands read the panel and call these.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The segments that fit into the available points A = N - K: (A - S) / D + 1 (integer
// division); 0 when not even one segment fits or S or D is not positive.
int maxSegmentCount(std::int64_t available, std::int64_t size, std::int64_t step);

// Points F segments need: (F - 1) D + S.
std::int64_t requiredPoints(int segments, std::int64_t size, std::int64_t step);

// Values of the segment-size and step rings: 1024, 2048, 4096 ... while below N.
std::vector<int> segmentSizeChoices(std::int64_t points);
// Label of a size choice: "%i KSample" below 1048576, "%i MSample" from there on, "%i Sample"
// below 1024.
std::string segmentSizeLabel(int size);
// Values of the segment-count ring of a transient: 2 to 2 x floor(N / 1024).
std::vector<int> segmentCountChoices(std::int64_t points);

// The name of segment k's file: the base name, cut at its last dot when that dot leaves a
// two-letter extension, then k zero-padded to four digits, a dot and "csv" (type 0) or
// "dat" (type 1).
std::string segmentFileName(const std::string& baseName, int segment, int type);

// Centre of frequency of a processed segment of n points and the given bandwidth:
// Σ (i h) y_i / Σ y_i over the points with y_i >= threshold, h = bandwidth / n. Not a number
// when no point reaches the threshold.
double centreOfFrequency(const float* values, std::size_t n, double bandwidth, double threshold);

// Sweep rate between two successive centres of frequency: (next - this) / (D x 2 x bandwidth).
double segmentSweepRate(double cof, double nextCof, std::int64_t step, double bandwidth);

// The apex of the strongest point in [first, last) of values (first of equals): its point
// position refined by the parabola through it and its two neighbours when that parabola
// opens downwards; the point itself otherwise and at either end of the values. -1 for an
// empty range.
double apexPosition(const float* values, std::size_t size, std::int64_t first, std::int64_t last);
