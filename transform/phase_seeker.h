#pragma once
// The Phase Seeker's grid search: for a window of a complex spectrum, the sweep rate and delay of
// the quadratic phase model (and optionally the constant phase) that give the highest
// absorption-mode score.
//
// Phase of point q of the window (f_q = q h):
//   phi(q) = pi (f_q - F_final)^2 / (SR' 1e6) - 2 pi f_q t,
// SR' the rate with the sign of the sweep's direction (sweepRateForDirection). The absorption at
// a constant C is A = Re cos(phi + C) - Im sin(phi + C); its score is the sum of A^2 over the
// points where A exceeds Fit x M, M the largest magnitude in the window.
#include <cstdint>
#include <vector>

#include "transform/phase_search.h"
#include "transform/transform_options.h"

// The window of the options: points [first, end).
struct PhaseSeekWindow {
    int first = 0;
    int end = 0;
    int count() const { return end - first; }
};

PhaseSeekWindow phaseSeekWindow(const PhaseSeekOptions& options);

// True when the window holds at least one point and lies inside a spectrum of pointCount points.
bool phaseSeekWindowInside(const PhaseSeekOptions& options, int pointCount);

// The best grid point so far; maxScore -1 before the first evaluation.
struct PhaseSeekOptimum {
    double sweepRate = 0.0;  // as on the grid, before the direction's sign
    double delay = 0.0;      // s
    double constant = 0.0;   // rad
    int constantDegrees = 0; // whole degrees (with Iterate Constant Term)
    double maxScore = -1.0;
};

// The arrays of one search, owned by its caller and reused between grid points.
struct PhaseSeekWorkspace {
    std::vector<double> phase;     // phi over the window
    std::vector<float> absorption; // the absorption of the last evaluation, when asked for
    PhaseWorkerRecord band;        // the scored band of the current grid point
    PhaseSearchWorkspace scores;   // where the scoring kernel leaves its score
};

// What a search tells its caller as it goes: displays, curves, progress, and whether to stop.
class PhaseSeekObserver {
public:
    virtual ~PhaseSeekObserver() = default;
    // A grid point starts (delay in s).
    virtual void gridPointStarted(double delay, double sweepRate) {
        (void)delay;
        (void)sweepRate;
    }
    // Whether every evaluation's absorption is wanted (evaluated() gets it).
    virtual bool wantsAbsorption() const { return false; }
    // One evaluation at constant (rad): its absorption over the window (empty unless wanted),
    // its score and whether it set a new optimum.
    virtual void evaluated(const std::vector<float>& absorption, double constant, double score,
                           bool newOptimum) {
        (void)absorption;
        (void)constant;
        (void)score;
        (void)newOptimum;
    }
    // A new optimum was found.
    virtual void optimumChanged(const PhaseSeekOptimum& optimum) { (void)optimum; }
    // The constant passes of a grid point are done (Iterate Constant Term); lastScore is the
    // score of the last evaluation.
    virtual void constantPassesDone(double lastScore) { (void)lastScore; }
    // The score of a grid point without iteration.
    virtual void gridPointScored(double score) { (void)score; }
    // done of total grid points; the caller may process its events here.
    virtual void gridPointDone(std::int64_t done, std::int64_t total) {
        (void)done;
        (void)total;
    }
    // Checked after every grid point: true ends the search.
    virtual bool halted() const { return false; }
};

// M, the largest magnitude sqrt(Re^2 + Im^2) of count points, squares summed in single precision.
double largestMagnitude(const float* re, const float* im, int count);

// phi over the window for this delay (s) and rate, without a constant, into workspace.phase.
void buildSeekerPhase(const PhaseSeekOptions& options, double hzPerPoint, double sweepRate, double delay,
                      std::vector<double>& phase);

// The absorption of the window at constant C (phase as buildSeekerPhase left it).
void seekerAbsorption(const float* windowRe, const float* windowIm, const std::vector<double>& phase,
                      double constant, std::vector<float>& absorption);

// The number of grid points: (Delay Pts + 1) x (Sweep Pts + 1); 0 when Delay Pts is negative.
std::int64_t phaseSeekGridSize(const PhaseSeekOptions& options);

// Runs the grid search over the window of the spectrum's complex halves re and im (indexed by
// data point; the window must lie inside them). Delays from the smaller end upwards in steps of
// |upper - lower| / Delay Pts (the outer loop), rates likewise (the inner loop). Without
// iteration every grid point is scored at C = Initial Constant Deg in rad. With iteration three
// passes over whole degrees D: -180 to 144 in steps of 36; from B - 30 in steps of 5 while the D
// just scored is at most B + 25; from B - 5 in steps of 1 while it is below B + 5, B being the
// best constant of the whole search so far. A score replaces the optimum only when strictly
// greater, so ties keep the first. Returns the optimum (maxScore -1 when nothing was scored).
PhaseSeekOptimum runPhaseSeek(const PhaseSeekOptions& options, const float* re, const float* im,
                              double hzPerPoint, PhaseSeekWorkspace& workspace, PhaseSeekObserver& observer);
