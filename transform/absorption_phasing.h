#pragma once
// Absorption-mode phasing of a transient in one pass, as the absorption-mode panels run it:
// optional DC removal, a half window from the first sample, zero fill, the phased transform,
// a start-referenced quadratic phase from the excitation sweep, the constant term by the
// constant-phase search or by the analytical rule of the excitation cell, the absorption, and
// the baseline-roll correction of the phasing routes.
//
// The excitation values come from the data file's experiment script (excitation_script.h);
// the caller reads them first and refuses incomplete ones (excitationComplete) before the
// record is touched. The stages are separate functions so that a caller (and the bench) can
// run or time them one by one; phaseTransientToAbsorption runs them all in order.
//
// Everything here works on the record it is given and runs on the calling thread, except the
// per-point loops over long spectra and the DC sum (in fixed blocks), which are split over the
// program's pool within the caller's thread cap, and the candidate scoring of the constant
// search (phase_search.h).
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"
#include "transform/phase_search.h"
#include "transform/transform_options.h"

#include <cstddef>

// The excitation as the script gives it: the chirp's end (high) and start (low) frequencies in
// Hz, its sweep rate magnitude in Hz/us, the delay between excitation and detection in s and
// the excitation duration in s. The defaults are those a script without a chirp leaves.
struct PhasingExcitation {
    double highFrequency = -1.0;
    double lowFrequency = -1.0;
    double sweepRate = 1.0;
    double delay = 0.0;
    double exciteTime = 0.0;
};

// Whether the excitation can be phased: none of high, low, sweep rate and delay is exactly 0.
bool excitationComplete(const PhasingExcitation& excitation);

// The excitation band in points of the transformed record: start .. end - 1 are scored.
struct PhasingBand {
    int start = 0;
    int end = 0;
    double signedSweepRate = 0.0; // the sweep rate, negated for a downward sweep (high <= low)
};

struct AbsorptionPhasingResult {
    int pointCount = 0;         // N, points of the spectrum
    double hzPerPoint = 0.0;    // bandwidth / N
    PhasingBand band;           // in points of the spectrum
    double threshold = 0.0;     // T of the band
    double delay = 0.0;         // tau, s
    double secondOrder = 0.0;   // A = pi h / (R 1e6)
    double firstOrder = 0.0;    // B = 2 pi tau
    double degrees = 0.0;       // the constant term, degrees (whole for the search)
    double score = 0.0;         // sum of a^2 over a > T
    double negativeScore = 0.0; // sum of a^2 over a < -T
};

// ---------------------------------------------------------------- stages

// Steps before the transform: the DC offset (mean of the pointCount samples), the half window
// of the apodisation choice from the first sample (HalfApodFrom), and the zero fills. None of
// these steps reports anything to the sink today.
void prepareTransientForPhasing(SpectrumRecord& record, const AbsorptionPhasingOptions& options,
                                ReportSink& sink);

// The phased transform (scaled, its time traced with timeFft); samples become a new array of N
// floats that the absorption fills, and the record a frequency-domain record of N points.
// Returns N; 0 when the record held no samples or the transform could not run (a transform
// length beyond the largest the transforms take, no memory for the work buffer), the record then
// left a transient. The copy into the work buffer and the split run over the threads of this
// thread's loops, each value that of one pass.
int transformForAbsorption(SpectrumRecord& record, bool timeFft);

// The band of the excitation in a spectrum of pointCount points at hzPerPoint, at harmonic h:
// an upward sweep (high > low) covers floor(h low / df) .. ceil(h high / df), a downward one
// floor(h high / df) .. ceil(h low / df) with the sweep rate negated; the end is held below
// pointCount and the start within 0 .. end.
PhasingBand excitationBand(const PhasingExcitation& excitation, double harmonic, double hzPerPoint,
                           int pointCount);

// The start-referenced phase of point i (at f = df i): pi h (f / h - low)^2 / (R 1e6) -
// 2 pi tau f, where low is the script's start frequency whatever the sweep direction.
struct StartReferencedPhase {
    double hzPerPoint = 0.0;
    double harmonic = 1.0;
    double lowFrequency = 0.0;
    double signedSweepRate = 1.0;
    double delay = 0.0;
};

// curve[k] := the phase of point first + k, for k < count.
void fillStartReferencedPhase(const StartReferencedPhase& model, std::size_t first, std::size_t count,
                              double* curve);

// absorption[i] := re[i] cos(phi_i + constant) - im[i] sin(phi_i + constant) for i < count, phi_i
// the phase of point i (the same values fillStartReferencedPhase gives, without keeping them).
void formStartReferencedAbsorption(const StartReferencedPhase& model, double constant, const float* re,
                                   const float* im, std::size_t count, float* absorption);

// The constant-phase search over the band's points start .. end - 1 of re, im, whose phase
// is that of the model (its delay the search's delay, its signed sweep rate the search's
// rate), scored above threshold, in the caller's workspace (searchConstantPhase).
PhaseSearchResult searchStartReferencedConstant(const StartReferencedPhase& model, const float* re,
                                                const float* im, const PhasingBand& band, double threshold,
                                                int workerCount, PhaseSearchWorkspace& workspace);

// The analytical constant in degrees: +45 h for a sweep rate >= 0, -45 h below; reversed by
// the polarity flag and again by the 90-degree cell.
double analyticalConstantDegrees(int method, double harmonic, double signedSweepRate, bool reversePolarity);

// Scores of an absorption trace over first .. last (both included): pos = sum of a^2 over
// a > T, neg = sum of a^2 over a < -T.
void scoreAbsorption(const float* absorption, int first, int last, double threshold, double& pos,
                     double& neg);

// The baseline-roll correction of the phasing routes on the absorption (phasingRollOptions,
// baseline in double).
void correctAbsorptionRoll(SpectrumRecord& record, bool rollInterpolation);

// ---------------------------------------------------------------- the whole pass

// Runs every stage on the record with the excitation given (which must be complete):
// phaseScoreThreshold is written; when the record holds no stored phase parameters the
// second-, first- and zero-order phase, zeroOrderDegrees and bestPhaseScore too; then phased
// := 1 and phasedDatacount := pointCount. Trace lines go to os::trace. The constant search
// runs in the caller's workspace.
AbsorptionPhasingResult phaseTransientToAbsorption(SpectrumRecord& record,
                                                   const PhasingExcitation& excitation,
                                                   const AbsorptionPhasingOptions& options,
                                                   PhaseSearchWorkspace& workspace, ReportSink& sink);
