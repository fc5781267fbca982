#pragma once
// The processing chain of Spectrum > Process: a time-domain transient becomes a spectrum in
// place, following the processing options (processing_options.h):
//   1. records of domain 1, 2 or 5 (spectra already) are returned unchanged;
//   2. truncation by gTruncateCount halvings, unless gProcessWindowMode is 1;
//   3. the window length L: acquiredCount when not 0, else pointCount;
//   4. DC removal: quadrature data (detectMode 2 with a referenceFrequency of exactly 0.0)
//      have each channel's mean removed and channel 1 balanced to channel 0's gain, with a
//      "Message" popup showing the ratio; all other data have the mean of the first L
//      samples removed from them (dcRemoved := 1);
//   5. apodisation of the first L samples by gApodization (apodization.h);
//   6. zero fill by gZeroFillCount doublings;
//   7. transform by gTransformType: 1 FFT magnitude (then hzppt := bandwidth / pointCount,
//      startIndex := 0, domain := 1), 2 the periodogram of unevenly sampled data
//      (periodogram.h), 3 FFT magnitude with domain := 1 only, other values none.
// The fields truncations, apodization and zerofills record the options of the last run.
//
// The record's sample array is never written in place: the windowed, zero-filled data are
// built in a new buffer (for an FFT, the transform's own work buffer), and the record's old
// array is dropped before the spectrum is made. A copy of the record taken before the run
// keeps its transient.
#include "spectrum/spectrum_record.h"

// Runs the chain on the record. No result; a record it cannot process (no memory) is left a
// transient.
void Process_Data(SpectrumRecord* record);

// The gain balance of quadrature data on its own (no mean removal): sums the absolute values
// of each channel in single precision, shows the ratio g = A0/A1 in a "Message" popup and
// multiplies channel 1 by g. A ratio that is not finite (channel 1 all zero) is shown but
// not applied.
void Balance_Channels(SpectrumRecord* record);

// Quadrature DC removal and gain balance (step 4 of the chain) on count interleaved values.
void removeQuadratureOffsets(float* x, std::size_t count);

// Gain balance of count interleaved values: popup and scaling of channel 1 as Balance_Channels.
void balanceChannelGains(float* x, std::size_t count);
