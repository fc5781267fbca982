#pragma once
// Least-squares fits. Each returns kNoError or a negative status (analysis_status.h); on
// failure no output is written.
#include "platform/analysis/analysis_status.h"

namespace ana {

// Straight line y = intercept + slope * x through n points (n >= 2, at least two distinct x).
// fitted (n values, may be null) receives intercept + slope * x[i]; mse (may be null) the mean
// squared error sum (y[i] - fitted[i])^2 / n. Fewer than 2 points: kSizeError; all x equal:
// kSingularError.
int LinFit(const double* x, const double* y, int n, double* fitted, double* slope, double* intercept,
           double* mse);

// Polynomial y = coef[0] + coef[1] x + ... + coef[order] x^order through n points; coef holds
// order + 1 values. fitted and mse as for LinFit (both may be null). Needs n >= order + 1
// (kSizeError) and at least order + 1 distinct x (kSingularError); a negative order is
// kArgumentError. Solved by Householder QR on abscissas centred and scaled to [-1, 1].
int PolyFit(const double* x, const double* y, int n, int order, double* fitted, double* coef, double* mse);

} // namespace ana
