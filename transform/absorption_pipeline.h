#pragma once
// The numeric stages of the absorption-mode pipeline that Spectrum > Process runs while a
// phasing set is open: the record being phased (P) and, when it takes part, its companion (Q,
// a blank or excitation transient, or a copy that receives the dispersion spectrum).
//
//  - time-domain preparation: points skipped at the start, zeroing around the excitation,
//    truncation, DC offset, half window and zero fill;
//  - transform modes: magnitude, absorption, complex division by the companion's spectrum;
//  - the absorption mode: where its phase parameters come from, the band, the threshold, the
//    phase curve of the run's kind, the constant search (phase_search.h), the absorption and
//    dispersion, the stored zero-order phase; or the pre-phasing back to the time domain;
//  - the baseline-roll correction of the absorption (baseline_roll.h).
//
// Phase curves are evaluated point by point from their terms; no curve over the whole spectrum
// is kept. Per-point loops over long spectra are split over threads of their own. Trace lines
// go to os::trace. Nothing here knows a panel: the command reads the options and shows
// the results (transform/commands/phasing_pipeline.h).
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"
#include "transform/phase_search.h"
#include "transform/transform_options.h"

#include <cstddef>
#include <cstdint>

// Results of a run.
inline constexpr int kPipelineDone = 0;
inline constexpr int kPipelineBatchStop = 1;      // "B": ended after the absorption transform
inline constexpr int kPipelineSkipTooLarge = -4;  // "Skip Data Points" above half the transient
inline constexpr int kPipelineInsufficient = -15; // no usable phase parameters

// ---------------------------------------------------------------- time domain

// Whether skip points can be dropped from a transient of pointCount points: skip <= count/2.
bool skipCountFits(std::int64_t skip, std::int32_t pointCount);

// Drops skip points at the start: samples become a new array of the old samples skip ..
// skip + n/2 - 1 and pointCount n/2 (the transient is halved whatever skip is). skip <= 0
// changes nothing. Returns kPipelineDone, or kPipelineSkipTooLarge (nothing changed) when
// skip > n/2.
int skipTransientPoints(SpectrumRecord& record, std::int64_t skip);

// The ranges zeroed around an excitation of exciteTime seconds at bandwidth Hz: the data
// transient up to dataEnd = ceil(2 B (t + extraData)), the companion from companionStart =
// ceil(2 B (t - extraExcite)), the extra times given in ms. active is false when the duration
// is not positive (no excitation known): nothing is zeroed then.
struct ExcitationZeroing {
    bool active = false;
    double dataEnd = 0.0;
    double companionStart = 0.0;
};
ExcitationZeroing excitationZeroing(double exciteTime, double bandwidth, double extraDataMs,
                                    double extraExciteMs);

// Zeroes data samples 0 .. dataEnd - 1 ("Auto Zero Data File") and companion samples
// companionStart .. its end ("Auto Zero Excite File", companion given), each range held to
// the transient.
void zeroAroundExcitation(SpectrumRecord& data, SpectrumRecord* companion, const ExcitationZeroing& zeroing,
                          const PipelineOptions& options);

// Truncation (unless "I"), DC offset of the data transient, and (with "Apodize Before Phasing",
// unless "I") the half window and the zero fills, the companion (when given) truncated,
// windowed and filled alike. The half windows leave the excitation given alone (HalfApodFrom;
// a zero excitation windows from the first sample).
void preparePipelineTransients(SpectrumRecord& data, SpectrumRecord* companion,
                               const PipelineOptions& options, const HalfWindowExcitation& excitation);

// ---------------------------------------------------------------- transform modes

// Magnitude spectra of the data and the companion (Fourier_Transform, timed with timeFft); both
// become frequency domain.
void magnitudeTransforms(SpectrumRecord& data, SpectrumRecord* companion, bool timeFft);

// Complex division: the phased transforms of both records (unscaled with "I"); the data's
// spectrum divided by the companion's over m2 = n/2 points; the quotient's real part becomes
// the data's first m2 samples, its imaginary part the companion's; then the data's minima
// envelope (threshold 0.45 at 0.25 Hz per point or more, else 0.06; gaps filled with "Correct
// Baseline Roll") is subtracted, results clamped at -0.1. Both records become frequency domain.
void divideByCompanion(SpectrumRecord& data, SpectrumRecord& companion, const PipelineOptions& options);

// ---------------------------------------------------------------- absorption mode

enum class PhaseRunKind {
    StoredPhase,     // the record's constant, no search
    ZeroPhaseSearch, // no phase model: phi = 0, the search over the whole spectrum
    Search,          // the quadratic model, constant found by the search
};

// The phase parameters of a run and where they came from.
struct PhaseParameters {
    double initialFrequency = -1.0; // f_s, Hz
    double finalFrequency = -1.0;   // f_e, Hz
    double sweepRate = 1.0;         // R, Hz/us (sign set by the band)
    double delay = 0.0;             // t_d, s
    int extraPoint = 1;             // x: one sample's time joins the extra-point offset
    double constant = 0.0;          // C of the record, rad (stored-phase runs)
    double initialConstant = 0.0;   // C0, rad
    int degrees = 0;                // C in whole degrees (stored-phase runs)
    double exciteTime = 0.0;        // t_x, s
    PhaseRunKind kind = PhaseRunKind::Search;
    bool fromRecord = false;   // taken from the record's stored parameters
    double jobSweepRate = 0.0; // the script's sweep rate and delay before any prompt: the
    double jobDelay = 0.0;     // copies the search jobs carry
};

// The record's own parameters, when it has them: the stored ones (unless "T" or "T2"; a
// constant of exactly 360.0 marks one never determined and makes the run a zero-phase search),
// else those of data storage mode 1 (a zero-phase search, x 0). False when the script must
// give them. params keeps its start values for the fields the record does not supply.
bool phaseParametersFromRecord(const SpectrumRecord& record, const PipelineOptions& options,
                               PhaseParameters& params);

// Whether script or prompt values can be phased: f_e, f_s, R and t_d all nonzero.
bool phaseParametersSufficient(const PhaseParameters& params);

// The phased transform of the data (unscaled with "I") into phasedRe/phasedIm, N points; the
// data's samples (and the companion's, whose pointCount becomes N) replaced by new arrays of N
// floats, zeroed when zeroed is set (else for the caller to fill); both frequency domain.
// The transform's time is traced with timeFft. Returns N. With zeroFills, the transform is that
// of the data zero filled that many times (Zerofill) first, without the filled transient ever
// being made: it reads the held samples, then zeros. A count that the fills would take past
// the largest point count is not filled, as Zerofill leaves it.
int phasedTransformPair(SpectrumRecord& data, SpectrumRecord* companion, int unscaled, bool zeroed,
                        bool timeFft, int zeroFills = 0);

// The zero fills that preparePipelineTransients makes of the data with these options, which the
// absorption mode leaves to phasedTransformPair.
int phasedTransformZeroFills(const PipelineOptions& options);

// The length (real values) of the transform that phasedTransformPair runs on the data once
// preparePipelineTransients has prepared it, its zero fills left to the transform; 0 for none.
std::size_t phasedTransformLength(const SpectrumRecord& data, const PipelineOptions& options);

// A phase curve: phi(f) = quadratic (quadScale f - reference)^2 - linear linScale f + offset,
// f = i hzPerPoint; 0 everywhere when flat.
struct PhaseCurve {
    double hzPerPoint = 0.0;
    double quadratic = 0.0;
    double quadScale = 1.0;
    double reference = 0.0;
    double linear = 0.0;
    double linScale = 1.0;
    double offset = 0.0;
    bool flat = false;
    double at(std::size_t point) const;
};

struct AbsorptionOutcome {
    int pointCount = 0;      // N
    double hzPerPoint = 0.0; // bandwidth / N
    int bandStart = 0;       // the band [bandStart, bandEnd)
    int bandEnd = 0;
    double threshold = 0.0;  // T
    double sweepRate = 0.0;  // R after the sign rule
    double score = 0.0;      // pos
    double negScore = 0.0;   // neg
    int degrees = 0;         // the displayed constant
    bool shift = false;      // the run's constant offset is not 0 ("C Shift")
    bool formed = false;     // the absorption (and dispersion) were formed
    bool manualOnly = false; // zero-phase run with "M": ends without output
    PhaseCurve curve;        // the curve the output used (constant included)
};

// The band, threshold, phase curve and constant of the run, the absorption into the data's
// samples and the dispersion into the companion's (N points each, after phasedTransformPair),
// and, for a record without stored parameters, the stored zero-order phase: the displayed
// constant plus 45 degrees. workerCount is that of the constant search, which runs in the
// caller's workspace.
AbsorptionOutcome phaseAbsorption(SpectrumRecord& data, SpectrumRecord* companion, PhaseParameters params,
                                  const PipelineOptions& options, int workerCount,
                                  PhaseSearchWorkspace& workspace);

// "I": rotates the spectrum by the end-referenced curve plus a quarter turn and transforms it
// back: the data becomes a transient of 2N points (domain 0, dataStorageMode 1).
void prePhaseToTimeDomain(SpectrumRecord& data, PhaseParameters params, const PipelineOptions& options);

// The roll correction of the absorption: anchors below 1.0, gaps filled when fillGaps, the
// 21-point mean, results clamped at -150000, the first and last point left alone.
void correctPipelineRoll(SpectrumRecord& data, bool fillGaps);
