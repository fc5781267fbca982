#pragma once
// The processing chain of Spectrum > Process: a time-domain transient becomes a spectrum in
// place, following one run's processing options (transform_options.h):
//   1. records of domain 1, 2 or 5 (spectra already) are returned unchanged;
//   2. truncation by truncateCount halvings, unless windowMode is 1;
//   3. the window length L: acquiredCount when not 0, else pointCount;
//   4. DC removal ("Baseline Correct", baselineCorrect): quadrature data (detectMode 2 with a
//      referenceFrequency of exactly 0.0) have each channel's mean removed and channel 1
//      balanced to channel 0's gain, with a "Message" to the sink showing the ratio; all other
//      data have the mean of the first L samples removed from them (dcRemoved := 1). With
//      baselineCorrect false the offset stays in: quadrature data are only gain-balanced, other
//      data are left as they are (dcRemoved unchanged);
//   5. apodisation of the first L samples by the options' window (apodization.h);
//   6. zero fill by zeroFillCount doublings;
//   7. transform by transformType: 1 FFT magnitude (then hzppt := bandwidth / pointCount,
//      startIndex := 0, domain := 1), 2 the periodogram of unevenly sampled data
//      (periodogram.h), 3 FFT magnitude with domain := 1 only, other values none.
// The fields truncations, apodization and zerofills record the options of the last run.
//
// The record's sample array is never written in place: the windowed, zero-filled data are
// built in a new buffer (for an FFT, the transform's own work buffer), and the record's old
// array is dropped before the spectrum is made. A copy of the record taken before the run
// keeps its transient.
//
// Spectrum > Process itself (`Process_Data`, which takes the options from the globals and
// shows what the chain reports) is in transform/commands/chain_commands.h.
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"
#include "transform/periodogram.h"
#include "transform/transform_options.h"

#include <cstddef>
#include <optional>

// Runs the chain on the record. Messages (the gain ratio of quadrature data, the
// periodogram's refusals) and the periodogram's progress go to the sink. Returns the
// periodogram's arrays when transform 2 produced one, for the caller to show; nothing
// otherwise. A record the chain cannot process (no memory) is left a transient.
std::optional<Periodogram> processTransient(SpectrumRecord& record, const ProcessingOptions& options,
                                            ReportSink& sink);

// The sum in double of x[0..count), taken over blocks of 65,536 values, each summed in order,
// and the block sums added in order: the same sum on any number of threads (for up to one
// block, the sum of one pass). The DC offset of a transient is this sum over its count.
double dcBlockSum(const float* x, std::size_t count);

// Whether the chain treats the record as two channels (step 4): quadrature data (detectMode 2)
// with a reference frequency of exactly 0.0. Their FFT is the centred spectrum that
// Split_Panels halves.
bool isTwoChannelData(const SpectrumRecord& record);

// Quadrature DC removal and gain balance (step 4 of the chain) on count interleaved values.
void removeQuadratureOffsets(float* x, std::size_t count, ReportSink& sink);

// Gain balance of count interleaved values: sums the absolute values of each channel in
// single precision, sends the ratio g = A0/A1 to the sink as "Message" / "the gain ratio
// between the two channels (0/1) is: %f\n" and multiplies channel 1 by g. A ratio that is not
// finite (channel 1 all zero) is reported but not applied.
void balanceChannelGains(float* x, std::size_t count, ReportSink& sink);

// Title of the gain-ratio message.
inline constexpr const char* kGainRatioTitle = "Message";
