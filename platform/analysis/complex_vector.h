#pragma once
// Complex vectors held as separate real and imaginary arrays, and the transfer function of a
// network from its stimulus and response. Each returns kNoError or a negative status
// (analysis_status.h); on failure no output is written.
#include "platform/analysis/analysis_status.h"

namespace ana {

// c = a / b element by element for n values. Outputs may be the input arrays. A zero divisor
// gives non-finite values. n < 0: kSizeError.
int CxDiv1D(const double* aRe, const double* aIm, const double* bRe, const double* bIm, int n, double* cRe,
            double* cIm);

// c = a * b element by element for n values. Outputs may be the input arrays.
int CxMul1D(const double* aRe, const double* aIm, const double* bRe, const double* bIm, int n, double* cRe,
            double* cIm);

// Single-sided transfer function H = Y / X of n samples taken dt seconds apart, X and Y the
// forward transforms of stimulus and response: for k = 0 .. n/2 - 1, magnitude[k] = |H_k| and
// phase[k] = arg H_k in radians (-pi .. pi]; df (may be null) = 1 / (n dt), the frequency step.
// A stimulus bin of zero gives non-finite values there. n < 2: kSizeError; dt not positive:
// kArgumentError.
int TransferFunction(const double* stimulus, const double* response, int n, double dt, double* magnitude,
                     double* phase, double* df);

} // namespace ana
