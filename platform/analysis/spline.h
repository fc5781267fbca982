#pragma once
// Cubic spline interpolation through points with strictly ascending abscissas.
// Each returns kNoError or a negative status (analysis_status.h); on failure no output is written.
#include "platform/analysis/analysis_status.h"

namespace ana {

// Second derivatives y2[0..n) of the cubic spline through (x[i], y[i]), given the second
// derivatives b1 at x[0] and b2 at x[n-1] (b1 = b2 = 0 gives the natural spline).
// n < 2: kSizeError; x not strictly ascending (or not a number): kArgumentError.
int Spline(const double* x, const double* y, int n, double b1, double b2, double* y2);

// Value at xValue of the spline that Spline computed (same x, y, n, and its y2). Outside
// [x[0], x[n-1]] the cubic of the nearest end interval is continued. n < 2: kSizeError.
int SpInterp(const double* x, const double* y, const double* y2, int n, double xValue, double* yValue);

} // namespace ana
