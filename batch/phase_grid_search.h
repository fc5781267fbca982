#pragma once
// The phase grid search of the phase-parameter optimiser: for the phased complex spectrum of one
// transient, the point of a grid of excitation sweep rate x detection delay of the quadratic
// phase model (and the constant phase on top) whose absorption-mode spectrum scores best inside
// a window.
//
// A candidate (rate, delay, constant C) is scored over the window's points: with phi the
// model's phase, v = Re cos(phi + C) - Im sin(phi + C) is the absorption and
// w = Re sin(phi + C) + Im cos(phi + C) the dispersion; against a threshold T the six sums
//   posSum = sum v (v > T), negSum = sum v (v < -T), posSquares = sum v^2 (v > T),
//   negSquares = sum v^2 (v < -T), dispPosSum = sum w (w > T), dispNegSum = sum w (w < -T)
// give the score kinds of PhaseScoreMode.
//
// Three kinds of search:
// - sequential (runSequentialGridSearch): the whole grid on the calling thread, the constant
//   refined in three stages around the best constant so far;
// - constant-parallel (runConstantParallelGridSearch): the same grid, every constant candidate
//   scored by a ScorePhase0 job on a pool, one job in flight;
// - row-parallel (runRowGridSearch): the grid cut into rows, each row searched by a row job
//   (BatchOptimizeTwoSequential) on up to four pool threads, the caller polling them.
// Every search works on arrays its caller owns and reports through an observer; none keeps
// state of its own.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "batch/phase_grid_search_options.h"
#include "spectrum/spectrum_record.h"
#include "transform/phase_search.h"

inline constexpr int kPhaseScoreSlotCount = 9; // score slots of a row: kinds 0 .. 7 and 20
inline constexpr int kRowJobSlotCount = 4;     // row jobs that may run at once
inline constexpr int kRowBusyFlagCount = 16;   // busy flags the poll loop tests

// ---------------------------------------------------------------- scoring

// The six threshold sums of one candidate.
struct PhaseCandidateSums {
    double posSum = 0.0;
    double negSum = 0.0;
    double posSquares = 0.0;
    double negSquares = 0.0;
    double dispPosSum = 0.0;
    double dispNegSum = 0.0;
};

// The score kinds a mode scores and the slot each is kept in; empty for a mode that scores
// nothing.
struct PhaseScoreKindSlot {
    int kind = 0;
    int slot = 0;
};
std::vector<PhaseScoreKindSlot> phaseScoreKinds(int mode);

// Score of kind 0 .. 7 or 20 from the sums (kinds 2 and 6 divide by the negative side as they
// stand: an empty negative side gives an infinite or undefined score).
double phaseKindScore(int kind, const PhaseCandidateSums& sums);
// Start of a kind's running best: 0 for kinds 0, 1, 2, 4, 5, 6; -1e99 for 3; 1e99 for 7, 20.
double phaseKindStart(int kind);
// Whether score beats the running best of its kind (strictly; an undefined score never does).
bool phaseKindBeats(int kind, double score, double best);

// Adds the sums of points [first, last] of the window to sums: v and w at constant (rad).
// withAbsorption forms the four absorption sums, withDispersion the two dispersion sums.
void addCandidateSums(const float* re, const float* im, const double* phase, int first, int last,
                      double constant, double threshold, bool withAbsorption, bool withDispersion,
                      PhaseCandidateSums& sums);

// The same from the window's absorption a0 and dispersion d0 at C = 0 (a0 = Re cos phi -
// Im sin phi, d0 = Re sin phi + Im cos phi): v = a0 cos C - d0 sin C, w = d0 cos C + a0 sin C.
// One rotation per point instead of a sine and a cosine per point and candidate.
void addRotatedSums(const double* a0, const double* d0, int first, int last, double constant,
                    double threshold, bool withAbsorption, bool withDispersion, PhaseCandidateSums& sums);

// ---------------------------------------------------------------- row jobs

// What the row worker keeps for one score kind of its row.
struct PhaseScoreRecord {
    double sweepRate = 0.0;           // Hz/us
    std::int32_t constantDegrees = 0; // whole degrees
    double delay = 0.0;               // s
    double constant = 0.0;            // rad
    double posSum = 0.0;              // the sums of the kept candidate (0 when the mode forms none)
    double negSum = 0.0;
    double posSquares = 0.0;
    double negSquares = 0.0;
    double dispPosSum = 0.0;
    double dispNegSum = 0.0;
    std::int32_t mode = 0;  // the job's mode
    double bestscore = 0.0; // the kept score
};

// One grid row of the results.
struct PhaseScoreRow {
    std::array<PhaseScoreRecord, kPhaseScoreSlotCount> slot{};
    // Slot 0's done: 1 once the row's job has ended. Written last by the job (release), read by
    // the engine (acquire) before it reads the row.
    std::atomic<int> done{0};
};

// The results of a row search: one row per grid row, addressed by the job's row number.
struct PhaseScoreArray {
    std::unique_ptr<PhaseScoreRow[]> rows;
    int rowCount = 0;
    int slotCount = 0; // slots the mode uses: 9 (mode 99), 8 (mode 98) or 1

    void allocate(int rowCount, int slotCount); // zeroed rows
    void release();                             // empty again
};

// The row job: one line of the grid, walked by BatchOptimizeTwoSequential.
struct PhaseRowJob {
    const float* re = nullptr; // window halves (the job's own copies, reCopy and imCopy)
    const float* im = nullptr;
    std::int32_t count = 0;    // window points
    double threshold = 0.0;    // T
    std::int32_t row = 0;      // row of the score array
    std::int32_t busySlot = 0; // busy flag the job clears
    double sweepStep = 0.0;    // Hz/us
    std::int32_t sweepSteps = 0;
    double sweepStart = 0.0;
    double hzppt = 0.0;          // Hz per point
    std::int32_t startPoint = 0; // the window in spectrum points, for the phase model
    std::int32_t endPoint = 0;
    double finalFrequency = 0.0; // Hz
    double initialFrequency = 0.0;
    double delayStart = 0.0; // s
    double delayStep = 0.0;
    std::int32_t delaySteps = 0;
    std::int32_t useRegions = 0; // 1: the sums run over the regions only
    std::int32_t regionCount = 0;
    const std::int32_t* regions = nullptr; // regionCount pairs (first, last) of window indexes
    std::int32_t delayCorrection = 0;
    double bandwidth = 0.0;     // Hz
    std::int32_t stepSweep = 1; // 1: the row walks the rate; 0: the delay
    std::int32_t mode = 0;      // PhaseScoreMode

    // Where the job writes: its row of scores, and busyFlags[busySlot] as its last act.
    PhaseScoreArray* scores = nullptr;
    std::atomic<int>* busyFlags = nullptr;

    // The copies the job's pointers refer to, owned by the record.
    std::vector<float> reCopy;
    std::vector<float> imCopy;
    std::vector<std::int32_t> regionCopy;
};

// The row worker: walks the job's row (rates at the fixed delay, or delays at the fixed rate),
// searches the constant at every point (the fixed candidates of phaseRowConstants) and keeps,
// for each kind the mode scores, the best candidate in the kind's slot of its row. Then sets
// done of its row and clears its busy flag. Returns 1.
int BatchOptimizeTwoSequential(PhaseRowJob* job);

// The constants, whole degrees, that a row job tries at every grid point, in order.
const std::vector<int>& phaseRowConstants();

// The job records, flags and results of one row search at a time, owned by the caller.
struct PhaseGridSearchWorkspace {
    // Slot k's job record. Written by the engine only while the slot's flag is clear.
    std::array<PhaseRowJob, kRowJobSlotCount> jobs;
    // 1 while slot k's job is scheduled or running (release by the job, acquire by the engine).
    std::array<std::atomic<int>, kRowBusyFlagCount> workerBusy{};
    // Pool ids of the slots' last jobs.
    std::array<int, kRowJobSlotCount> workerIds{};
    PhaseScoreArray scoreArray;
};

// Runs row jobs. The engine sets a job's busy flag before it schedules it.
class PhaseRowPool {
public:
    virtual ~PhaseRowPool() = default;
    // Starts BatchOptimizeTwoSequential(&job) somewhere; returns an id.
    virtual int schedule(PhaseRowJob& job) = 0;
};

// The program's default thread pool (a job the pool refuses runs on the calling thread).
class DefaultPhaseRowPool final : public PhaseRowPool {
public:
    int schedule(PhaseRowJob& job) override;
};

// ---------------------------------------------------------------- results

struct PhaseOptimum {
    double sweepRate = 0.0;  // Hz/us
    double delay = 0.0;      // s
    double constant = 0.0;   // rad
    int constantDegrees = 0; // whole degrees
    double maxScore = -1.0;
};

// ---------------------------------------------------------------- row search

// What a row search tells its caller while it runs.
class RowGridSearchObserver {
public:
    virtual ~RowGridSearchObserver() = default;
    // The grid is set up: first delay (s) and first rate; the caller shows them.
    virtual void started(double delayStart, double sweepStart, int rows) {
        (void)delayStart;
        (void)sweepStart;
        (void)rows;
    }
    // The caller processes its pending events (its Stop buttons run here).
    virtual void processEvents() {}
    // The halt request: tested once per poll pass; clearHalt() drops one made before the loop.
    virtual bool halted() const { return false; }
    virtual void clearHalt() {}
    // The progress value (finished rows, or those with a positive posSum on engines 2 and 3).
    virtual void progress(int value, int rows) {
        (void)value;
        (void)rows;
    }
    // A new live best (with visualize); score is what the panel shows as the best score.
    virtual void liveBest(const PhaseScoreRecord& best, double score) {
        (void)best;
        (void)score;
    }
    // A row was handed to slot k.
    virtual void handedOut(int slot, int row) {
        (void)slot;
        (void)row;
    }
    // The poll pause of a pass that handed nothing out (0.0001 s).
    virtual void pause();
    // Seconds since the start time of the file, for the trace.
    virtual double elapsed() const { return 0.0; }
};

struct RowSearchResult {
    int rows = 0;          // rows of the grid
    int handedOut = 0;     // rows handed to jobs
    int finished = 0;      // rows whose job ended
    bool loopDone = false; // every row ran (no halt)
    bool chosen = false;   // optimum holds a result to show (engine 1 writes none without rows)
    int chosenRow = -1;
    double threshold = 0.0; // T of the jobs
    PhaseOptimum optimum;
};

// The ranking of rows by slot 0's bestscore in engine 1: modes 0, 1, 2 larger wins, 3 smaller,
// 4 smaller absolute value; any other mode ranks nothing (false).
bool rowRanksBetter(int mode, double score, double best);
// Start of engine 1's live best: +1e99 in mode 3, -1e99 otherwise.
double rowRankStart(int mode);

// The row search over the record's phased halves (its bandwidth and point count give the phase
// model) with the given regions (pairs of spectrum points (Minpoint, Maxpoint), empty without
// regions). A window outside the spectrum hands out no row. Uses and leaves the workspace's
// score array empty; the job records keep their last values (without copies).
RowSearchResult runRowGridSearch(const PhaseGridSearchOptions& options, const SpectrumRecord& record,
                                 const std::vector<std::pair<int, int>>& regions, RegionSource regionSource,
                                 const RowSearchReporting& reporting, PhaseGridSearchWorkspace& workspace,
                                 PhaseRowPool& pool, RowGridSearchObserver& observer);

// ---------------------------------------------------------------- single-data-set searches

// What the sequential and constant-parallel searches tell their caller.
class SequentialGridSearchObserver {
public:
    virtual ~SequentialGridSearchObserver() = default;
    // A grid point starts (delay in s).
    virtual void gridPointStarted(double delay, double sweepRate) {
        (void)delay;
        (void)sweepRate;
    }
    // Whether candidate traces are wanted (visualize).
    virtual bool wantsTraces() const { return false; }
    // A scored candidate: its absorption over the window (empty unless wanted), the stage (0
    // without constant search, 1 .. 3), its score, and whether it is the new best.
    virtual void candidate(const std::vector<double>& absorption, int stage, double score, bool newBest) {
        (void)absorption;
        (void)stage;
        (void)score;
        (void)newBest;
    }
    // The best so far changed.
    virtual void optimumChanged(const PhaseOptimum& optimum) { (void)optimum; }
    // The grid point is done; lastScore is its last candidate's score.
    virtual void gridPointDone(std::int64_t done, std::int64_t total, double lastScore) {
        (void)done;
        (void)total;
        (void)lastScore;
    }
    // Tested after every grid point: true ends the search.
    virtual bool halted() const { return false; }
    // The constant-parallel search: before the stage-1 jobs of every grid point the halt
    // request is dropped.
    virtual void clearHalt() {}
};

// The grid values of an axis: min(a, b) + k |a - b| / steps for k = 0 .. steps (one value, the
// lower end, when steps is 0; none when it is negative).
std::vector<double> gridSearchAxis(double a, double b, int steps);

// The sequential search (iterateConstant: the three stages around the best constant b; else
// the initial constant only, scored as posSquares). T = fit x the window's largest magnitude.
// The record gives the bandwidth and point count of the phase model and its phased halves
// (phasedRe, phasedIm) the data. A window outside the spectrum scores nothing (maxScore stays -1).
PhaseOptimum runSequentialGridSearch(const PhaseGridSearchOptions& options, const SpectrumRecord& record,
                                     SequentialGridSearchObserver& observer, int debug);

// The candidate steps of the constant-parallel search for a worker count.
struct ConstantStageSteps {
    int coarseStep = 36;
    int fineHalfWidth = 30;
    int fineStep = 12;
    int finestHalfWidth = 10;
};
ConstantStageSteps constantStageSteps(int workerCount);

// The constant-parallel search: as the sequential one, the constant always searched, each
// candidate scored by a ScorePhase0 job on the default pool (one in flight), the stage's best
// taken after the stage in index order.
PhaseOptimum runConstantParallelGridSearch(const PhaseGridSearchOptions& options,
                                           const SpectrumRecord& record, PhaseSearchWorkspace& workspace,
                                           SequentialGridSearchObserver& observer, int debug);

// ---------------------------------------------------------------- helpers

// Points of the record's phased halves that a window may use: the point count, or fewer when
// the halves hold fewer.
int phasedPointsHeld(const SpectrumRecord& record);

// Histogram noise estimate of data[start .. end - 1]: the level where the smoothed count of
// points below a level rises fastest; the width of that rise goes to *widthOut. 0 (width 0) for
// an empty range.
double CalculateNoiseIndexed(const double* data, double* widthOut, int start, int end);

// Removes the baseline roll of an absorption trace in place (local minima below 1.0 joined by
// straight lines, averaged over 21 points, subtracted; clamped at -150000). Returns 0.
int CorrectRoll(double* data, int count);

// m/z ranges to point pairs with the record's calibration (higher m/z at lower points):
// centre c +- w gives (floor(p(c + w)), ceil(p(c - w))); a range (low, high) gives
// (floor(p(high)), ceil(p(low))). pairs receives 2 count values. Return 0.
int GetIndexArray(const SpectrumRecord& record, int count, const float* centres, int* pairs, float halfWidth);
int GetIndexArray2(const SpectrumRecord& record, int count, const float* ranges, int* pairs);

// The analysis window of an excitation band: the points of the two frequencies (rounded,
// limited to 0 .. pointCount - 1), their centre c and the half-widths c - lo and hi - c.
struct GridSearchWindow {
    int centre = 0;
    int lower = 0;
    int upper = 0;
};
GridSearchWindow gridSearchWindowFromFrequencies(double bandwidth, int pointCount, double finalFrequency,
                                                 double initialFrequency);
// The window that PSFreqFix sets from the two frequencies (no limiting).
GridSearchWindow gridSearchFreqFixWindow(double bandwidth, int pointCount, double finalFrequency,
                                         double initialFrequency);

// The sweep rate, Hz/us, of an excitation over |final - initial| Hz lasting duration ms.
double phaseGridSearchRateFromDuration(double finalFrequency, double initialFrequency, double durationMs);

// The absorption of the window at the given parameters (the display's trace): v over the n
// points of the record's phased halves from windowStart, the phase from the record's model with
// the initial constant; empty for a window outside them.
std::vector<double> optimumAbsorption(const SpectrumRecord& record, int windowStart, int windowCount,
                                      const PhaseOptimum& optimum, double finalFrequency,
                                      double initialFrequency, int initialConstant, int delayCorrection);
