#pragma once
// Phase fixing of absorption-mode spectra: the standard single phasing of a transient, the
// section phase fixing that refines its constant section by section, and the arithmetic of the
// section runs and their slides.
//
// Standard phasing (standardPhaseTransient), on the record's transient of N points:
//  1. DC removal, the half Hann window from the first sample, one zero fill (2N points) and the
//     scaled phased transform (N points, Hz per point df = bandwidth / N).
//  2. The band of the excitation: lo, hi = the smaller and larger of the start and end frequency;
//     an end frequency not above the start one (a downward sweep) negates the sweep rate R.
//     Points floor(lo / df) .. min(ceil(hi / df), N) - 1 are scored. The threshold T is 0.05 x
//     the largest magnitude of the band.
//  3. Phase model phi_i = pi (f_i - f_s)^2 / (R 1e6) - 2 pi (t_d + t_x - t_f) f_i + D f_i, f_i =
//     i df, f_s the start frequency as given, t_f = 1 / bandwidth with the extra point, else 0.
//  4. The constant C by the three-stage constant-phase search (phase_search.h), whole degrees.
//  5. Absorption at phi_i + C, then the phasing routes' baseline-roll correction (double
//     baseline, 21-point mean, clamp at -150000).
// Data stored in mode 1 have no phase model: phi = 0, the whole spectrum is scored with T = 0
// and no extra point is taken.
//
// Section phase fixing works on a spectrum the standard phasing left (phasedRe, phasedIm,
// phaseCurve): n sections of the band, section k starting at p0 + round(k s) and ending w points
// later (the last at p1), are each given the constant that maximises the sum of a^2 over the
// points whose absorption a passes the threshold; the trace is then rewritten section by
// section with those constants and roll-corrected (CorrectBaseRoll).
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"
#include "transform/phase_search.h"
#include "transform/transform_options.h"

#include <vector>

// ---------------------------------------------------------------- standard phasing

// The excitation the standard phasing works from: as the experiment script gives it or as the
// user entered it.
struct StandardExcitation {
    double finalFrequency = -1.0;   // f_e, Hz
    double initialFrequency = -1.0; // f_s, Hz
    double sweepRate = 1.0;         // R, Hz/us, as read (the sign of the sweep is applied here)
    double delay = 0.0;             // t_d, s
    double exciteTime = 0.0;        // t_x, s (>= 0)
    int extraPoint = 1;             // X: nonzero takes one point's time (1 / bandwidth) off the delay
};

// Whether the script's values must be asked for: any of f_e, f_s, R and t_d is exactly 0.
bool standardExcitationIncomplete(const StandardExcitation& excitation);

struct StandardPhasingResult {
    bool phased = false;       // false: the record held no transient; it is unchanged
    bool withoutModel = false; // data-storage mode 1: phase 0, whole spectrum, T = 0
    int pointCount = 0;        // N
    double hzPerPoint = 0.0;   // df
    int bandStart = 0;         // scored points bandStart .. bandEnd - 1
    int bandEnd = 0;
    double lowFrequency = -1.0;   // the smaller of f_s and f_e, Hz
    double highFrequency = -1.0;  // the larger
    double threshold = 0.0;       // T
    double signedSweepRate = 1.0; // R after the sign of the sweep
    double delay = 0.0;           // t_d
    double extraPointTime = 0.0;  // t_f
    int degrees = 0;              // C, whole degrees
    double constant = 0.0;        // C, rad
    double score = 0.0;           // S+, above-threshold score of C
    double negScore = 0.0;        // S-, below-threshold score of C
};

// Runs the standard phasing on the record's transient (its pointCount samples). Afterwards the
// record holds the roll-corrected absorption (samples), phi + C (phaseCurve), the phased halves,
// domain 1, truncations 0, zerofills 1, phased 1 and phasedDatacount N; outside mode 1 also
// phaseScoreThreshold and, with options.writeModelTerms, secondOrderPhase and firstOrderPhase;
// without stored phase parameters zeroOrderPhase and zeroOrderDegrees take C + 45 degrees. The
// excitation must have a nonzero sweep rate outside mode 1. The constant search runs in the
// caller's workspace; trace lines go to os::trace.
StandardPhasingResult standardPhaseTransient(SpectrumRecord& record, const StandardExcitation& excitation,
                                             const StandardPhasingOptions& options,
                                             PhaseSearchWorkspace& workspace, ReportSink& sink);

// ---------------------------------------------------------------- section phase fixing

// The constant of a section that no candidate scored in: below every candidate the search
// reaches (-219 degrees, about -3.82 rad). Values below kSectionConstantFloor are read as it.
inline constexpr double kNoSectionConstant = -4.0;
inline constexpr double kSectionConstantFloor = -3.9;

// The constant a section is rewritten with: c, or 0 for a section without one.
double usableSectionConstant(double c);

// The constant search of one section on the job's reData, imData and phaseData (pointCount
// points) and threshold: whole-degree candidates, -180 .. 144 in steps of 36, then b - 35 ..
// b' + 30 in steps of 5 and b - 4 .. b' + 3 in steps of 1 around the best b so far (0 when
// nothing has scored), the current best skipped, a candidate winning only with a strictly
// greater score than the best (which starts at 0). With the job's traceSwitch nonzero every
// candidate traces "Score = %f, Cterm = %f. \n". Returns the best constant in rad, or
// kNoSectionConstant when nothing scored above 0.
double searchSectionConstant(const PhaseWorkerRecord& job);

// The baseline-roll correction of a float trace (the phasing routes' roll correction with a
// float baseline): anchors at strict local minima below 1.0 whose neighbour quotient is below 2
// in size, joined by straight lines, smoothed by a 21-point running mean when count > 20, and
// subtracted at points 1 .. count-2 with the results floored at -150000. Returns 0.
int CorrectBaseRoll(float* trace, int count);

// The sections of a pass: n sections from p0 to p1, step s, width w.
struct SectionLayout {
    std::vector<int> starts; // start(k) = p0 + round(k s)
    std::vector<int> ends;   // start(k) + w, the last one p1
    int bufferLength = 0;    // L = max(p1 - start(n-1), w) + 1: every section fits
};
SectionLayout makeSectionLayout(int n, int p0, int p1, double step, int width);

// Points of section k that are scored in a spectrum of pointCount points: start(k) .. end(k)
// inclusive, cut at the spectrum's last point (0 when the section lies outside it).
int sectionScoredCount(const SectionLayout& layout, int k, int pointCount);

// Fills the job with section k of the record: reData, imData = the phased halves,
// phaseData = phaseCurve + optimizedConstant over the scored points; pointCount, threshold,
// resultIndex k, busyIndex 0. The job's arrays must hold layout.bufferLength values.
void fillSectionJob(PhaseWorkerRecord& job, const SpectrumRecord& record, const SectionLayout& layout, int k,
                    double threshold);

// The preview of a job: buffer[j] = reData cos(phaseData + c) - imData sin(phaseData + c) for
// the job's points, roll-corrected (CorrectBaseRoll). Returns the points written.
int sectionPreview(const PhaseWorkerRecord& job, double c, float* buffer);

// Rewrites the record's samples with the sections' constants (usableSectionConstant), section by
// section in order over start(k) .. end(k) - 1, and roll-corrects the whole trace.
void rewriteSections(SpectrumRecord& record, const SectionLayout& layout,
                     const std::vector<double>& constants);

// Replaces the record's section arrays with the layout's starts and ends and the usable
// constants; rephased := 1, rephaseSections := n.
void recordSections(SpectrumRecord& record, const SectionLayout& layout,
                    const std::vector<double>& constants);

// ---------------------------------------------------------------- section runs

// The sections a run of the phase-fix panel asks for. Equal division off: step s = (p1 - p0 -
// w) / (n - 1), half-width h = w; on: s = (p1 - p0) / n, w = round(s), h = s. A run with a step
// below 10 points, with no sections, or with one section and equal division off is refused.
struct SectionRunPlan {
    bool refused = true;
    double step = 0.0;
    int width = 0;
    double halfWidth = 0.0;
    std::vector<int> centres; // round(p0 + k s + h / 2), k = 0 .. n-1
};
SectionRunPlan planSectionRun(int p0, int p1, int n, int width, bool equalDivision);

// The constants graph of a run: the sections whose constant is above kNoSectionConstant, at
// their centre frequencies, and the drift line from the first kept constant rising by d per Hz.
struct SectionDrift {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> line;
};
SectionDrift sectionDrift(const std::vector<double>& centreFrequencies, const std::vector<double>& constants,
                          double d);

// The slides' traces over points p0 .. p1-1 in arrays of count values (the rest 0), x at
// i * bandwidth / pointCount Hz. Before: y = -samples, lowered by 1.2 x max(0, max y). After:
// y = samples, raised by -1.2 x min(0, min y).
struct SlideTrace {
    std::vector<double> x;
    std::vector<double> y;
};
SlideTrace beforeSlideTrace(const SpectrumRecord& record, int p0, int p1, int count);
SlideTrace afterSlideTrace(const SpectrumRecord& record, int p0, int p1, int count);

// The step curve of the after slide: count values indexed from starts[0]; for section k the
// entries from the previous section's end up to, not including, ends[k] - starts[0] take the
// constant of section k-1 (section 0's for k = 0).
std::vector<double> sectionStepCurve(const std::vector<int>& starts, const std::vector<int>& ends,
                                     const std::vector<double>& constants, int count);
