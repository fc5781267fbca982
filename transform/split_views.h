#pragma once
// Splitting one spectrum window's data into two windows: the two frequency halves of a
// quadrature magnitude spectrum (one per ion polarity), or the two channels of a quadrature
// transient. These are the data steps of the split commands: they fill the current record and
// the record of a free slot, and leave finding the slot, opening and redrawing the windows to
// the caller (splitQuadratureSpectrum and splitComplexTransient, which take slot numbers, are
// in transform/commands/split_commands.h).
//
// The free slot's record is cleared first, so that nothing left by an earlier window stays
// in it; it then receives the fields named below. The texts of the refusals are here; the
// commands report them.
#include "spectrum/spectrum_record.h"

// The "no free slot" warning of both commands.
inline constexpr const char* kSplitWarningTitle = "Warning";
inline constexpr const char* kSplitWarningText = "Too many files open, close some files and reload.";

// Quadrature magnitude spectrum (negative frequencies first, N = pointCount values, zero
// frequency at q = N/2) of the current record into two spectra of m = N/2 values each, both
// with domain 1, pointCount m, bandwidth halved and detectMode 0, so that point i of either
// window lies at frequency i x bandwidth / pointCount from zero:
//   current: "--Positive Ions" appended to its path; value i is the magnitude at -i bins,
//            i.e. source[q - i] (the negative frequencies by increasing distance from zero;
//            point 0 is the zero-frequency value);
//   fresh:   path + "--Negative Ions"; value i is source[q + i] (zero and positive
//            frequencies); it also receives calType, calA .. calE and trapVoltage.
// Returns false (nothing changed) when the memory for the halves cannot be had.
bool splitQuadratureRecord(SpectrumRecord& current, SpectrumRecord& fresh);

// Error of the complex split on anything but a time-domain quadrature transient.
inline constexpr const char* kSplitComplexErrorTitle = "Error";
inline constexpr const char* kSplitComplexErrorText = "You can only split time domain complex data.";

// Whether splitComplexRecord takes the record: a time-domain quadrature transient (domain 0,
// detectMode 2).
bool isSplittableComplexTransient(const SpectrumRecord& record);

// Quadrature transient (interleaved re/im values) of the current record into its two channels,
// each of m = pointCount/2 values: the current record keeps channel 0 (even indexes,
// "--real part" appended to its path), fresh gets channel 1 (odd indexes, path +
// "--imaginary part", the reference frequency and the calibration fields). Both get domain 0,
// pointCount m, bandwidth halved and detectMode 1 when the reference frequency is not 0.0 (a
// not-a-number counts as not 0.0), else 0. Returns false (nothing changed) when the memory for
// the channels cannot be had.
bool splitComplexRecord(SpectrumRecord& current, SpectrumRecord& fresh);
