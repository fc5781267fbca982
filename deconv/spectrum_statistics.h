#pragma once
// Statistics of the displayed trace between the two graph cursors: the background level,
// the centroid and area of a peak above it, and the mean and standard deviation of the
// samples between the cursors.
#include <optional>
#include <string>

#include "spectrum/spectrum_record.h"

// Mean abundance of the points with lo < x < hi (strictly); none when no point lies there.
std::optional<double> backgroundLevel(int n, const double* x, const float* y, double lo, double hi);

struct CentroidArea {
    double centroid = 0.0; // abundance-weighted mean m/z above the background
    double area = 0.0;     // trapezoid area over m/z above the background
    double sum = 0.0;      // the doubled area A; 0 when no segment counted
    float yMax = 0.0f;     // largest abundance of y[0..n-2] (the height of the centroid line)
};

// Centroid and area above background b over the segments whose both ends lie between the
// cursors (lo <= x[i+1] and x[i] <= hi; x falls with i). A segment whose two abundances add
// up to 2b adds nothing.
CentroidArea centroidArea(int n, const double* x, const float* y, double lo, double hi, double b);

// " centroid =%11.4f".
std::string centroidText(double centroid);
// " area =%6.3e" above 10000.0 and below 0.001 (negative areas too), else " area =%9.3f".
std::string areaText(double area);

// Sample index (fractional) of a cursor at `value` in the window's axis mode: a Thermo mass
// list by its x array, else data point, time (ms), m/z or frequency (kHz). None for the
// other axis modes (chromatogram, peaks, x array), which have no such conversion.
std::optional<double> cursorSampleIndex(const SpectrumRecord& record, int xAxisMode, double value);

struct SampleStatistics {
    int first = 0; // samples first..last, inside the record
    int last = 0;
    double mean = 0.0;
    double sd = 0.0; // sample standard deviation (divisor count - 1)
};

// Mean and standard deviation of the samples between two fractional indexes (in either
// order), both cut to whole indexes and kept inside the record's samples. None when fewer
// than two samples lie there.
std::optional<SampleStatistics> sampleStatistics(const SpectrumRecord& record, double a, double b);
