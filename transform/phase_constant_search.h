#pragma once
// The phase constant search of the phase-optimisation panel (PHASEOPT): the constant
// (zero-order) phase of a phased transform searched over a window of points or at one point, the
// absorption and dispersion of a phase curve, the roll correction that follows them, the
// unwrapping of per-peak constants and the excitation band of a data file's header. The panel
// and its searches live in transform/commands/phase_constant_search_panel.h; these functions
// read no panel and keep no state. (The constant search of the phasing pipelines, on worker
// threads, is phase_search.h; the sweep-rate x delay grid search is batch/phase_grid_search.h.)
//
// Angles in rad unless said otherwise, h = bandwidth / pointCount Hz per data point, windows of
// data points as half-open ranges [start, end).
#include <optional>
#include <string>
#include <vector>

#include "spectrum/spectrum_record.h"
#include "transform/baseline_roll.h"

// ---------------------------------------------------------------- windows

struct PointWindow {
    int start = 0; // first point
    int end = 0;   // one past the last point
    int size() const { return end > start ? end - start : 0; }
};

// [start, end) held to [0, count): the point windows of the searches come from m/z values and
// from the fixed window of the program, and either can lie partly or wholly outside a spectrum.
PointWindow clampPointWindow(int start, int end, int count);

// ---------------------------------------------------------------- absorption and dispersion

// For every point i below count (held to the record's phased halves and phase curve):
// absorption(i) = re cos phi - im sin phi, dispersion(i) = re sin phi + im cos phi with
// phi = phaseCurve(i), computed in double and stored as float. Either output may be null.
// Returns the number of points written.
int applyPhaseCurve(const SpectrumRecord& phased, float* absorption, float* dispersion, int count);

// The roll correction that follows Apply, over the points lo .. hi (both included, held to the
// trace of count points): anchors are strict local minima below 0.035 (h < 0.5) or 1.0, joined
// by straight lines, smoothed by the 21-point running mean when the window has 21 points or
// more, subtracted, and the results held at -0.15 (h < 0.5) or -1.0 (h > 0.5). None (nothing to
// do) for an empty window and for h of exactly 0.5, which leaves the samples as they are.
std::optional<BaselineRollOptions> phaseConstantSearchRollOptions(double hzPerPoint, int lo, int hi,
                                                                  int count);

// ---------------------------------------------------------------- the window search

// The absorption A(i) = Re cos(c + theta(i)) - Im sin(c + theta(i)) and dispersion
// D(i) = Re sin(...) + Im cos(...) of n window points at the constant c, and their score: the
// sum of A(i)^2 over the points with A(i) > floor (strictly). theta may be null (all 0);
// absorption and dispersion may be null.
double scorePhaseConstant(const double* re, const double* im, const double* theta, int n, double constant,
                          double floor, double* absorption, double* dispersion);

// The passes of a window search. With coarse to fine (more than 50 constants and the box set)
// a first pass of 10 constants over [start, end) and a fine pass of (2 count) div 10 constants
// in the given step, centred on the coarse best; otherwise one pass of count constants.
struct PhaseSearchPlan {
    int firstCount = 0;
    double firstStart = 0.0;
    double firstStep = 0.0;
    int fineCount = 0; // 0: no fine pass
    double fineStep = 0.0;
};
PhaseSearchPlan planPhaseSearch(double start, double end, double step, int count, bool coarseFine);

// The first constant of the fine pass: best - fineCount step / 2.
double fineSearchStart(double best, int fineCount, double step);

// The running best of a search: a step replaces it only with a strictly higher score, so ties
// keep the earlier constant.
struct PhaseSearchBest {
    double constant = 0.0;
    double score = 0.0;
    int index = -1;
    bool offer(double candidate, double candidateScore, int candidateIndex);
};

// The bitmap of step k of a stored search: base + "_" + k in four digits + ".bmp" below 10000,
// the base itself from 10000 on.
std::string phaseStepBitmapName(const std::string& base, int step);

// ---------------------------------------------------------------- the anchored search

// The phase ramp of the anchored search over n window points: phi(a) = constant; above the
// anchor phi(i) = phi(i-1) + 2 pi h ((i-1-a) h / 1.5e8 + d), below it phi(i) = phi(i+1) -
// 2 pi h ((i+1-a) h / 1.5e8 + d). Nothing is written for an anchor outside the window.
void anchoredPhaseRamp(double constant, int anchor, int n, double hzPerPoint, double delay, double* phi);

// An offset in degrees folded into -180 .. 180: 360 off values of 181 and more, 360 added to
// values of -181 and less.
int foldDegreeOffset(int offset);

// The scores taken as circular (index modulo their count K): of the centres half .. half+K-1
// (half = (width-1)/2) the one whose sum of width scores around it is largest (the first one
// on ties) gives bestIndex - centre, folded. 0 for no scores.
int circularPeakOffset(const std::vector<double>& scores, int bestIndex, int width);

// ---------------------------------------------------------------- per-peak constants

// The constants of a peak list unwrapped from its last peak on: w(j) = c(n-1-j), u(0) = w(0),
// and u(j) = w(j) + 2 pi k with k counting the steps down from one raw value to the next
// (w(j-1) > w(j)). Returns u in that reversed order.
std::vector<double> unwrapPeakConstants(const std::vector<double>& constants);

// The constant at one point from its three points p-1, p, p+1: the scores of
// scoreConstantsAtPoint (phase_builders.h), the best the first score strictly above the one
// before, starting from -1.0, so that a grid where every parabola opens upward (all scores 0)
// gives its first constant. bestConstant is -1.0 when no constant scored above -1.0.
struct PointConstantResult {
    std::vector<double> constants;
    std::vector<double> scores;
    double bestConstant = -1.0;
    double bestScore = -1.0;
};
PointConstantResult searchConstantAtPoint(const float re[3], const float im[3], double start, double step,
                                          int count);

// ---------------------------------------------------------------- excitation band of a header

// Reads one header line as the excitation-band reader does: the number after "lowfreq:" sets
// low, then after "highfreq:" and then after "hifreq:" sets high (each search goes on behind the
// key found before it). Returns true when the rest of the line then holds "Data:".
bool readExciteBandLine(const std::string& line, double& low, double& high);
