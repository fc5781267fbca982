#pragma once
// Descriptive statistics of double arrays (Median and StdDev also of float arrays, giving to the
// last bit what they give for the same values as doubles). Each returns kNoError or a negative status
// (analysis_status.h); n < 1 is kSizeError and leaves the outputs as they were.
#include "platform/analysis/analysis_status.h"

namespace ana {

// Arithmetic mean.
int Mean(const double* x, int n, double* mean);

// Median: the middle value of the sorted data, or the mean of the two middle values for an
// even count. The input is not changed. Not-a-number values sort after all others.
int Median(const double* x, int n, double* median);
int Median(const float* x, int n, double* median);

// Mean and sample standard deviation sqrt(sum (x - mean)^2 / (n - 1)); 0 for a single value.
// Either output may be null.
int StdDev(const double* x, int n, double* mean, double* stdDev);
int StdDev(const float* x, int n, double* mean, double* stdDev);

// Root mean square sqrt(sum x^2 / n).
int RMS(const double* x, int n, double* rms);

} // namespace ana
