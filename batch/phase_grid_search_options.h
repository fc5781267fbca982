#pragma once
// Options of the phase grid search (phase_grid_search.h): the grid of sweep rate x
// delay, the analysis window and the scoring that one search of one phased spectrum takes.
// The grid-search panels fill one of these per search; the engines take it by value.
#include <cstdint>

// Scoring modes of the row jobs: which score kinds a row keeps, and in which slot.
enum PhaseScoreMode : std::int32_t {
    PS_POS_SUM = 0,       // sum of v over v > T; largest kept
    PS_NET_SUM = 1,       // posSum + negSum; largest kept
    PS_SUM_RATIO = 2,     // |posSum / negSum|; largest kept
    PS_NEG_SUM = 3,       // negSum; largest (closest to 0) kept
    PS_POS_SQUARES = 4,   // sum of v^2 over v > T; largest kept
    PS_SQUARES_DIFF = 5,  // posSquares - negSquares; largest kept
    PS_SQUARES_RATIO = 6, // posSquares / negSquares; largest kept
    PS_NEG_SQUARES = 7,   // negSquares; smallest kept
    PS_DISPERSION = 20,   // dispPosSum + dispNegSum; smallest absolute value kept
    PS_ALL = 98,          // kinds 0 .. 7 in slots 0 .. 7
    PS_ALL_DISP = 99,     // kinds 0 .. 7 in slots 0 .. 7 and kind 20 in slot 8
};

// Which engine's rules a row search follows.
enum class RowEngineKind {
    Ranked,    // engine 1: threshold from the noise width, rows ranked by the scoring mode
    PosSumMax, // engines 2 and 3: threshold from the largest magnitude, rows ranked by posSum
};

// Start values of the search, which the first batch phase seeker's panel shows (the panels of
// the other two the same, but their excitation durations).
inline constexpr double kDefaultGridSearchSweep = 1.0;      // "Upper Sweep", "Lower Sweep", Hz/us
inline constexpr int kDefaultGridSearchSteps = 10;          // "Sweep Pts", "Delay Pts"
inline constexpr double kDefaultGridSearchFit = 0.1;        // "Fit Parameter"
inline constexpr int kDefaultGridSearchIterateConstant = 1; // "Iterate Constant Term"
inline constexpr int kDefaultGridSearchStepSweep = 1;       // "Rows Step the Delay"

struct PhaseGridSearchOptions {
    // The two ends of the sweep-rate range, Hz/us, in either order (variants 2 and 3 turn their
    // excitation durations into rates before filling these: phaseGridSearchRateFromDuration).
    double upperSweep = kDefaultGridSearchSweep;
    double lowerSweep = kDefaultGridSearchSweep;
    // The two ends of the delay range, s, in either order (the panels hold ms).
    double upperDelay = 0.0;
    double lowerDelay = 0.0;
    // Steps of each axis (>= 0): the sequential engines walk steps + 1 values, the row engines
    // hand out `steps` rows on the row axis and walk steps + 1 values along each row.
    int sweepSteps = kDefaultGridSearchSteps;
    int delaySteps = kDefaultGridSearchSteps;
    // Analysis window: points windowStart .. windowStart + windowCount - 1 of the phased halves
    // (CENTERPOINT - LOWER, LOWER + UPPER). A window outside the spectrum scores nothing.
    int windowStart = 0;
    int windowCount = 0;
    // Final and initial excitation frequency, Hz (after any exchange of their roles).
    double finalFrequency = 0.0;
    double initialFrequency = 0.0;
    // Threshold factor (>= 0): T = fit x the window's largest magnitude (sequential engines,
    // engines 2 and 3) or fit x the noise width of the squared magnitudes (engine 1).
    double fit = kDefaultGridSearchFit;
    // Initial constant handed to the phase model, whole radians (sequential engines and the
    // display); the row jobs use 0.
    int initialConstant = 0;
    // Sequential engines: 1 searches the constant at every grid point, 0 scores initialConstant.
    int iterateConstant = kDefaultGridSearchIterateConstant;
    // Delay-correction flag of the phase model (0 or 1).
    int delayCorrection = 0;
    // Row engines: 1 = one row per delay, each walking the sweep rate; 0 = one row per rate.
    int stepSweep = kDefaultGridSearchStepSweep;
    // Row engines: the scoring mode of the row jobs (PhaseScoreMode); engines 2 and 3 use the
    // mode the caller keeps in its job records (0 unless another engine set one).
    int scoreMode = PS_POS_SUM;
    // Row engines: how many row jobs may run at once (1 .. 4; gWorkerCount).
    int workerCount = 1;
    RowEngineKind engine = RowEngineKind::Ranked;
};

// Where the regions of a row search come from; only the trace lines differ.
enum class RegionSource {
    None,
    Centres, // centre m/z +- half-width ("New PS_range", or "New PS2_range2" on engines 2 and 3)
    Pairs,   // pairs of m/z ends ("New PS2_range3")
};

// What a row search reports besides its result.
struct RowSearchReporting {
    int printInfo = 0; // 1: the diagnostic lines of the search (regions, per-row results)
    int visualize = 0; // 1: the live best while the search runs, and the final trace
};
