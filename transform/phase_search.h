#pragma once
// The constant-phase search: with the quadratic and first-order phase of a band known, the
// constant C is the candidate whose absorption a = Re cos(phi + C) - Im sin(phi + C) gives
// the largest sum of a^2 over the band's points with a > T. Candidates are scored as jobs of
// up to workerCount worker slots on the default thread pool; the scheduler hands them out,
// waits, picks the best and refines it in two finer stages:
//   coarse  -180, -144, ..., 144 degrees              (10 candidates)
//   fine    best - 32, best - 28, ..., best + 32      (17, the centre skipped)
//   finest  best - 4, best - 3, ..., best + 4         (9, the centre skipped)
// A candidate replaces the best only with a strictly greater score, in index order, starting
// from 0 degrees with score 0; so ties go to the lower angle, a band that never scores gives
// 0 degrees, and the result is a whole number of degrees in -216 .. 180 (not wrapped).
//
// Every scorer works from the band's absorption and dispersion at C = 0, precomputed once
// per search: with a0 = Re cos phi - Im sin phi and d0 = Im cos phi + Re sin phi, the
// absorption at C is a0 cos C - d0 sin C. Points whose magnitude cannot pass T for any C are
// left out of that precomputed band, which changes no score.
//
// A search keeps its job records, flags and scores in a PhaseSearchWorkspace that its caller
// owns; two searches with workspaces of their own run at the same time without meeting.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/signal/array.h"
#include "spectrum/spectrum_record.h"

inline constexpr int kPhaseWorkerRecordCount = 16; // records of workerData, flags of workerBusy
inline constexpr int kPhaseSearchSlotCount = 8;    // worker slots a constant search may use at most
inline constexpr int kPhaseCandidateCount = 17;    // entries of the candidate and score arrays

struct PhaseSearchWorkspace;

// One job of the phase-search workers: score the absorption of a band for one candidate
// constant. The band is kept as given (reData, imData, phaseData) and, for the scorers, as its
// absorption and dispersion at C = 0 (absorption0, dispersion0) over the points whose magnitude
// can pass the threshold; preparePhaseWorkerBand fills both.
struct PhaseWorkerRecord {
    sig::FloatArray reData;       // real half of the phased spectrum over the band
    sig::FloatArray imData;       // imaginary half over the band
    sig::DoubleArray phaseData;   // phase curve over the band, rad, without the constant
    std::int32_t pointCount = 0;  // band points in the three arrays
    double threshold = 0.0;       // absorption threshold T (>= 0)
    double constant = 0.0;        // candidate constant C, rad
    std::int32_t resultIndex = 0; // index into the workspace's scores / negScores for the result
    std::int32_t busyIndex = 0;   // index into the workspace's workerBusy that the job clears when done
    double sweepRate = 0.0;       // copies of the search's sweep rate and delay; not read by the scorers
    double delay = 0.0;
    std::int32_t traceSwitch = 0; // markers set when a job is prepared (0, -1, -1); the section
    float markerA = -1.0f;        // search reads the integer as its trace switch
    float markerB = -1.0f;
    sig::DoubleArray absorption0; // Re cos phi - Im sin phi of the points that can score
    sig::DoubleArray dispersion0; // Im cos phi + Re sin phi of the same points
    // The workspace whose scores and flags the job writes; set by the scheduler (and by
    // whoever runs a scorer by hand). A scorer given a record without one stores nothing.
    PhaseSearchWorkspace* workspace = nullptr;
};

inline constexpr int kDefaultWorkerBusy = 0;
inline constexpr int kDefaultPhaseWorkerId = 0;
inline constexpr double kDefaultPhaseCandidate = 0.0;
inline constexpr double kDefaultPhaseScore = 0.0;

// The job records, flags and scores of one constant-phase search at a time. Owned by the
// caller of searchConstantPhase and passed to it by reference.
struct PhaseSearchWorkspace {
    // Written by the scheduler on the calling thread, a slot's record only while the slot's busy
    // flag is 0; read by the job that scores it. Slot 0 uses record 0, slot k >= 1 record k + 6.
    // Between searches the records hold no arrays.
    std::array<PhaseWorkerRecord, kPhaseWorkerRecordCount> workerData;
    // 1 while slot k's job is scheduled or running. Set by the scheduler before it schedules;
    // cleared by the job (release, after its scores are stored); tested by the scheduler
    // (acquire).
    std::array<std::atomic<int>, kPhaseWorkerRecordCount> workerBusy{};
    // Pool task ids of the slots' last jobs; written by the scheduler, not otherwise used.
    std::array<int, kPhaseSearchSlotCount> workerIds{};
    // The candidate constants of the current stage, rad; written and read by the scheduler.
    std::array<double, kPhaseCandidateCount> candidates{};
    // Above- and below-threshold scores of the current stage's candidates, by candidate index.
    // Cleared by the scheduler, written by the jobs, read by the scheduler once the flags clear.
    std::array<double, kPhaseCandidateCount> scores{};
    std::array<double, kPhaseCandidateCount> negScores{};

    // Empties the job records and clears the flags, ids, candidates and scores; only while no
    // search uses the workspace.
    void reset();
};

// The threshold of a band: 0.05 x the largest magnitude, the magnitude being the square root of
// Re^2 + Im^2 formed in single precision. 0 for an empty band.
double phaseSearchThreshold(const float* re, const float* im, int count);

// The drop ratio neg / pos that the results show as "Drop %f"; 0 when pos is 0.
double phaseDropRatio(double neg, double pos);

// Fills the record's scored band (absorption0, dispersion0) from count points of re, im and
// phase (without the constant), keeping the points whose magnitude can pass threshold, and
// sets its threshold. The record's reData, imData and phaseData are left as they are.
void preparePhaseWorkerBand(PhaseWorkerRecord& record, const float* re, const float* im, const double* phase,
                            int count, double threshold);

// Score of one candidate: over the record's scored band, with v the absorption at the record's
// constant, pos = sum of v^2 over v > T and neg = sum of v^2 over v < -T; the record's
// workspace's scores and negScores[resultIndex] receive them, then its workerBusy[busyIndex]
// is cleared (release). Returns 0.
int ScorePhase0(PhaseWorkerRecord* record);
// As ScorePhase0, but clears flag 1 whatever busyIndex says, and adds v itself (not v^2) to
// neg for v < -T.
int ScorePhase1(PhaseWorkerRecord* record);
// As ScorePhase0, but each clears its own flag (2 .. 7) whatever busyIndex says.
int ScorePhase2(PhaseWorkerRecord* record);
int ScorePhase3(PhaseWorkerRecord* record);
int ScorePhase4(PhaseWorkerRecord* record);
int ScorePhase5(PhaseWorkerRecord* record);
int ScorePhase6(PhaseWorkerRecord* record);
int ScorePhase7(PhaseWorkerRecord* record);

// Prepares a job record from points bandStart .. bandEnd - 1 of the window's phased halves and
// of phaseCurve (indexed like the window's points): the three band arrays (n values, those
// beyond the window's data left 0), pointCount n, the threshold, busyIndex, the sweep-rate and
// delay copies, the markers (0, -1, -1) and the scored band. The fifth argument is not used.
// Returns 0.
int InitializeThreadData(PhaseWorkerRecord* record, int n, double threshold, int busyIndex, int unused,
                         double sweepRate, double delay, int bandStart, int bandEnd,
                         const SpectrumRecord* window, const double* phaseCurve);

// Releases the record's arrays and empties it. Returns 0.
int FreePhase_struct(PhaseWorkerRecord* record);

// The band a search scores: count points of the phased halves and the phase curve (without the
// constant), the threshold (phaseSearchThreshold) and the sweep rate and delay, which the job
// records carry along.
struct PhaseSearchBand {
    const float* re = nullptr;
    const float* im = nullptr;
    const double* phase = nullptr;
    // Without a phase array: the phase of band point i is phaseAt(phaseContext, i), called for
    // the points that can score only, from several threads at once (a pure function), so that
    // no curve over the whole band is kept.
    double (*phaseAt)(const void* context, std::size_t i) = nullptr;
    const void* phaseContext = nullptr;
    int count = 0;
    double threshold = 0.0;
    double sweepRate = 0.0;
    double delay = 0.0;
};

struct PhaseSearchResult {
    int degrees = 0;       // best constant, whole degrees
    double constant = 0.0; // the same in rad, pi * degrees / 180
    double score = 0.0;    // its above-threshold score (pos)
    double negScore = 0.0; // its below-threshold score (neg)
};

// A scorer of one job, run on a worker thread with the slot's record: it stores the two scores
// in the record's workspace at resultIndex and clears its workerBusy[busyIndex] last.
using PhaseScorer = std::function<int(PhaseWorkerRecord*)>;

// The three-stage search over the band with slots 0 .. min(workerCount, 8) - 1 (at least slot
// 0), each candidate scored by scorer. Runs on the calling thread, which waits for the jobs
// without processing user-interface events; a job the pool does not accept is scored on the
// calling thread. Uses and leaves empty the job records, flags and score arrays of the
// workspace, which no other search may use meanwhile. The slots' records share one scored
// band, prepared once on the slots' threads; their reData, imData and phaseData stay empty.
PhaseSearchResult searchConstantPhase(const PhaseSearchBand& band, int workerCount,
                                      PhaseSearchWorkspace& workspace,
                                      const PhaseScorer& scorer = ScorePhase0);
