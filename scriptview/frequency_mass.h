#pragma once
// Frequency to m/z for the values of an experiment script (excitation and detection
// frequencies, the detection bandwidth list, an excitation band).
#include "spectrum/spectrum_record.h"

// Converts count frequencies (Hz) to m/z with the calibration of the record (a copy whose
// calibration applies), writing mz only; freq and mz may be the same array. With V the
// absolute trap voltage and A, B, C the calibration terms:
//   types 0 and 4, not a Bruker record: A/f + B V/f^2 (walking regions are not used);
//   types 0 and 4, Bruker record (fileType 2): A/(f + B) while |C| < 0.001, otherwise the
//     quadratic root (-A - sqrt(A^2 - 4C(B - f))) / (2(B - f)), or with quadRoot set
//     (sqrt(A^2 - 4C(B - f)) - A) / (2(B - f));
//   type 1: the quadratic law (-A - sqrt(A^2 - 4C(B - f))) / (2(B - f));
//   type 3: A + B/f + C V/f^2;
//   types 2 and 5 (and any other): mz is left as it was.
// A negative m/z of the two- and three-term laws becomes 100000.
void Freq_tomass(const double* freq, double* mz, int count, SpectrumRecord record);
