#pragma once
// Phase terms from excitation and detection parameters, and the instrument's phase-parameter
// text file.
//
// The quadratic phase model phi(f) = A (f - f_ref)^2 - B f + C takes A = pi / SR (SR the sweep
// rate in Hz/s, negative for a downward sweep) and B = 2 pi times the delay in s. The panels
// show frequencies and the bandwidth in kHz, the delay and the excitation time in ms and the
// sweep rate in Hz/us; everything here works in Hz, s and Hz/us (sweep rates) as stated beside
// each name.
#include "spectrum/spectrum_record.h"
#include "transform/phase_search.h"

#include <istream>
#include <numbers>
#include <optional>
#include <string_view>

// ---------------------------------------------------------------- the calculator

// The constant of the calculator: -77 degrees, in rad.
inline constexpr double kCalculatorConstant = -77.0 * std::numbers::pi / 180.0;

struct PhaseTerms {
    double a = 0.0; // pi / SR, SR in Hz/s
    double b = 0.0; // 2 pi (delay - correction), rad/Hz
    double c = 0.0; // rad
};

// Excitation time (s) of a sweep from initialHz to finalHz at rateHzPerS: (final - initial) /
// rate, signed; 0 for a zero rate.
double sweepTimeFromRate(double initialHz, double finalHz, double rateHzPerS);
// Sweep rate (Hz/s) of a sweep from initialHz to finalHz lasting timeS: (final - initial) /
// time, signed; 0 for a zero time.
double sweepRateFromTime(double initialHz, double finalHz, double timeS);

// The calculator's terms: A = pi / rate (0 for a zero rate), B = 2 pi (delay - d / bandwidth)
// with d = 1 when useDelayF is set (the correction is 0 without a bandwidth), C = -77 degrees.
PhaseTerms calculatorPhaseTerms(double rateHzPerS, double delayS, int useDelayF, double bandwidthHz);

// ---------------------------------------------------------------- the phase-parameter panel

// Which of excitation time and sweep rate the panel takes as entered; the other is derived.
inline constexpr int kPhaseParamUseTime = 0;
inline constexpr int kPhaseParamUseSweepRate = 1;

// Sweep rate (Hz/us) of a sweep over |initial - final| lasting timeS; 0 for a zero time.
double bandSweepRate(double initialHz, double finalHz, double timeS);
// Excitation time (s) of a sweep over |initial - final| at rateHzPerUs; 0 for a zero rate.
double bandSweepTime(double initialHz, double finalHz, double rateHzPerUs);

// The first-order time correction t_f (s) of a record: its relativeX, except that a value
// within 0.1 of 1.0, and a negative one (the record holds none), give the default: 1 /
// bandwidth when useDelayF is set (0 without a bandwidth), else 0.
double phaseTimeCorrection(double relativeX, int useDelayF, double bandwidthHz);

// What Iterate reads from the panel, in Hz, s and Hz/us.
struct PhaseParameterInputs {
    int mode = kPhaseParamUseTime;
    double initialHz = 0.0;
    double finalHz = 0.0;
    double delayS = 0.0;
    double exciteTimeS = 0.0;
    int useDelayF = 0;
    double bandwidthHz = 0.0;
    double sweepRateHzPerUs = 0.0; // as entered; derived from the time in Use Time mode
};

struct PhaseBandIndexes {
    int start = 0;
    int end = 0; // exclusive
};

// The excitation band in points of an N-point spectrum of the given bandwidth: from floor(low /
// h) to ceil(high / h), h = bandwidth / N, low and high the lower and higher of the two
// frequencies (a downward sweep covers the same band), clipped to [0, N). Empty without a
// bandwidth or points.
PhaseBandIndexes excitationBandIndexes(double initialHz, double finalHz, double bandwidthHz, int pointCount);

// Iterates the constant of a phased record: stores the excitation parameters in the record
// (hasPhaseParameters 0, the frequencies, the sweep rate, d, the delay, initialConstant 0), the
// band in bandStartIndex / bandEndIndex, builds its phase curve over the band,
//   phase(i) = pi / (SR 10^6) (f - final)^2 - 2 pi (delay - t_f) f,  f = i h,
// (0 elsewhere, and everywhere for a zero sweep rate), searches the constant over the band
// (threadedPhaseSearch, in the caller's workspace), releases the curve and marks the record
// phased with pointCount points. The record's samples are not touched. The caller makes sure
// the record holds both phased halves. In Use Time mode the sweep rate is derived from the time
// and traced.
PhaseSearchResult iteratePhaseParameters(SpectrumRecord& record, const PhaseParameterInputs& inputs,
                                         int workerCount, PhaseSearchWorkspace& workspace,
                                         const PhaseScorer& scorer = ScorePhase0);

// ---------------------------------------------------------------- the Thermo file

// The longest line read; the rest of a longer line is not read.
inline constexpr std::size_t kThermoLineLength = 400;

// The values a Thermo phase-parameter file gives, in the units of the panel's fields; a key the
// file does not hold stays empty. exciteTimeMs also selects Use Time.
struct ThermoPhaseParameters {
    std::optional<double> delayMs;      // "FTDDelay = "
    std::optional<double> initialKHz;   // "FTWFHIF = "
    std::optional<double> finalKHz;     // "FTWFLOF = "
    std::optional<double> exciteTimeMs; // "ftexwflength[ftcmodemsr] = "
};

// Reads the file's lines in order: a line shorter than 4 characters is joined to the line
// before it, empty lines are skipped, each (joined) line sets at most one value, the first key
// of the list above it holds, and a later occurrence wins. A read error ends the reading; the
// values read so far stay.
ThermoPhaseParameters readThermoPhaseParameters(std::istream& in);
ThermoPhaseParameters parseThermoPhaseParameters(std::string_view text);
