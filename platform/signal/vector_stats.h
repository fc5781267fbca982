#pragma once
// Whole-vector statistics: sum, mean, standard deviation, extremes with their index.
// Sums are accumulated in double precision whatever the element type.
#include <cstddef>

namespace sig {

double sum(const float* x, std::size_t n);
double sum(const double* x, std::size_t n);

// Arithmetic mean; 0 for n == 0. The float form returns the double mean rounded to float.
float mean(const float* x, std::size_t n);
double mean(const double* x, std::size_t n);

// Sample standard deviation, sqrt(sum (x - mean)^2 / (n - 1)), computed in two passes in double;
// 0 for n < 2.
float stdDev(const float* x, std::size_t n);
double stdDev(const double* x, std::size_t n);

// Largest (smallest) element and the index of its first occurrence. False for n == 0, and
// then value and index are left as they were.
bool maxIndex(const float* x, std::size_t n, float& value, std::size_t& index);
bool maxIndex(const double* x, std::size_t n, double& value, std::size_t& index);
bool minIndex(const float* x, std::size_t n, float& value, std::size_t& index);
bool minIndex(const double* x, std::size_t n, double& value, std::size_t& index);

// Smallest and largest element. False for n == 0, outputs untouched. NaN samples are skipped:
// the result is that of the numbers among x[0..n), wherever the NaNs stand (for a range without
// NaN, exactly the first smallest and first largest element, which tells -0 from +0); a range
// holding only NaN gives true with min and max both a quiet NaN.
bool minMax(const float* x, std::size_t n, float& min, float& max);
bool minMax(const double* x, std::size_t n, double& min, double& max);

} // namespace sig
