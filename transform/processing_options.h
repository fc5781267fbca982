#pragma once
// The transform subsystem's state: the options of the processing chain (Spectrum > Process),
// kept as program-wide ints, and the settings of the phasing searches. Each global starts at
// the default written beside it; applyTransformDefaults() puts every one back (start-up, test
// fixtures), setDefaultProcessingOptions() the chain's options alone. Afterwards the
// Processing Options panel (transform/commands/process_panel.cpp) writes the six panel
// options and the settings file writes gFftSpeed; every later run of the chain, in windows
// and batch drivers alike, reads them through currentProcessingOptions().
#include <array>
#include <atomic>
#include <cstdint>

#include "platform/signal/array.h"

// Apodisation windows (`gApodization`, the index of the "Apodization" ring).
inline constexpr int kApodizeNone = 0;        // "None" ("BoxCar" in window mode)
inline constexpr int kApodizeQuarterSine = 1; // "Quarter Sine"
inline constexpr int kApodizeHamming = 2;     // "Hamming"
inline constexpr int kApodizeHann = 3;        // "Hann"
inline constexpr int kApodizeHalfHann = 4;    // "Half Hann"
inline constexpr int kApodizeHalfHamming = 5; // "Half Hamming"
inline constexpr int kApodizeKaiser = 6;      // "Kaiser"

// Transforms (`gTransformType`, the index of the "Transform" ring).
inline constexpr int kTransformNone = 0;         // "None": the record stays a transient
inline constexpr int kTransformFftMagnitude = 1; // "FFT/Magnitude"
inline constexpr int kTransformLomb = 2;         // "Non-linear/Lomb": periodogram of unevenly sampled data
inline constexpr int kTransformFftKeepZoom = 3;  // FFT that leaves hzppt and startIndex alone (no ring item)

// Shape parameter of the Kaiser window.
inline constexpr double kKaiserBeta = 6.0;

// Start-up defaults, one per global below.
inline constexpr int kDefaultTruncateCount = 0;
inline constexpr int kDefaultBaselineOption = 1;
inline constexpr int kDefaultApodization = kApodizeHann;
inline constexpr int kDefaultZeroFillCount = 1;
inline constexpr int kDefaultTransformType = kTransformFftMagnitude;
inline constexpr int kDefaultProcessWindowMode = 0;
inline constexpr int kDefaultFftSpeed = 0;

// Written by the Processing Options panel's OK (gProcessWindowMode also by its window switch),
// read by the Process commands and the panel when it opens.
extern int gTruncateCount;     // halvings of the point count, done first (>= 0)
extern int gBaselineOption;    // "Baseline Correct" box, kept for the panel; DC removal always runs
extern int gApodization;       // window, kApodize*
extern int gZeroFillCount;     // doublings of the point count after the window (>= 0)
extern int gTransformType;     // transform, kTransform*
extern int gProcessWindowMode; // 1 "Window Between Cursors": suppresses the truncation
// Written by the settings file (FFTSPEED) and by the preference set's CHECKFFT when a window
// applies it; read by every FFT of the chain: when not 0 the real transform's time goes to
// standard output.
extern int gFftSpeed;

// One run's options, as the chain's engine takes them (processing_chain.h). A
// default-constructed value holds the start-up defaults.
struct ProcessingOptions {
    int truncateCount = kDefaultTruncateCount;
    int apodization = kDefaultApodization;
    int zeroFillCount = kDefaultZeroFillCount;
    int transformType = kDefaultTransformType;
    int windowMode = kDefaultProcessWindowMode;
    bool timeFft = kDefaultFftSpeed != 0; // print the real FFT's time (gFftSpeed)
};

// The options the globals above hold now.
ProcessingOptions currentProcessingOptions();

// Puts the six panel options and gFftSpeed back to their start-up defaults.
void setDefaultProcessingOptions();

// ---------------------------------------------------------------- phasing searches

// Start-up defaults of the phase optimiser's frequency window, Hz.
inline constexpr int kDefaultPhaseOptFreqLow = 300000;
inline constexpr int kDefaultPhaseOptFreqHigh = 1800000;

// Written at start-up only. gWorkerCount is read by the constant-phase search (phase_search.h);
// the phase optimiser that reads its frequency window is not part of this build yet.
//
// Number of phase-search workers (defaultWorkerCount()), for the constant-phase search to
// spread its trials over.
extern int gWorkerCount;
// Frequency window of the phase optimiser, Hz.
extern int gPhaseOptFreqLow;
extern int gPhaseOptFreqHigh;

// The worker count for a machine with the given number of processors: twice the processors
// (at least 1 counted), at most 4.
int phaseWorkerCountFor(int processors);
// Start-up default of gWorkerCount: phaseWorkerCountFor(the processors this process may
// run on).
int defaultWorkerCount();

// ---------------------------------------------------------------- absorption-mode phasing

// Window holding the background transient that Subtract Background File takes off the
// phased data over the excitation; -1 when none is open.
inline constexpr int kDefaultBackgroundSlot = -1;
extern int gBackgroundSlot;

// Excitation values typed by the user in place of those of the data file's experiment
// script. gManualExcitation is the state of the manual-excitation box of the phase
// optimiser; while it is 0 (start-up, and whenever the box cannot be read) the script
// readers read the file and gManualExcitationValues is not used.
struct ManualExcitationValues {
    double lowFrequency = 0.0;       // chirp start frequency, Hz
    double highFrequency = 0.0;      // chirp end frequency, Hz
    double sweepRate = 0.0;          // sweep rate magnitude, Hz/us
    double delayMs = 0.0;            // total delay from excitation end to detection, ms
    double detectionBandwidth = 0.0; // Hz
    int splitPoint = 0;              // data point used in place of a test frequency
};
inline constexpr int kDefaultManualExcitation = 0;
extern int gManualExcitation;
extern ManualExcitationValues gManualExcitationValues;

// ---------------------------------------------------------------- constant-phase search

inline constexpr int kPhaseWorkerRecordCount = 16; // records of gPhaseWorkerData, flags of gWorkerBusy
inline constexpr int kPhaseSearchSlotCount = 8;    // worker slots a constant search may use at most
inline constexpr int kPhaseCandidateCount = 17;    // entries of the candidate and score arrays

// One job of the phase-search workers: score the absorption of a band for one candidate
// constant. The band is kept as given (reData, imData, phaseData) and, for the scorers, as its
// absorption and dispersion at C = 0 (absorption0, dispersion0) over the points whose magnitude
// can pass the threshold; preparePhaseWorkerBand (phase_search.h) fills both.
struct PhaseWorkerRecord {
    sig::FloatArray reData;       // real half of the phased spectrum over the band
    sig::FloatArray imData;       // imaginary half over the band
    sig::DoubleArray phaseData;   // phase curve over the band, rad, without the constant
    std::int32_t pointCount = 0;  // band points in the three arrays
    double threshold = 0.0;       // absorption threshold T (>= 0)
    double constant = 0.0;        // candidate constant C, rad
    std::int32_t resultIndex = 0; // index into gPhaseScores / gPhaseNegScores for the result
    std::int32_t busyIndex = 0;   // index into gWorkerBusy that the job clears when done
    double sweepRate = 0.0;       // copies of the search's sweep rate and delay; not read by the scorers
    double delay = 0.0;
    std::int32_t traceSwitch = 0; // markers set when a job is prepared (0, -1, -1); the section
    float markerA = -1.0f;        // search reads the integer as its trace switch
    float markerB = -1.0f;
    sig::DoubleArray absorption0; // Re cos phi - Im sin phi of the points that can score
    sig::DoubleArray dispersion0; // Im cos phi + Re sin phi of the same points
};

inline constexpr int kDefaultWorkerBusy = 0;
inline constexpr int kDefaultPhaseWorkerId = 0;
inline constexpr double kDefaultPhaseCandidate = 0.0;
inline constexpr double kDefaultPhaseScore = 0.0;

// Written by a search's scheduler on the user-interface thread, a slot's record only while the
// slot's busy flag is 0; read by the job that scores it. Slot 0 of the constant search uses
// record 0, slot k >= 1 record k + 6. Between searches the records hold no arrays.
extern std::array<PhaseWorkerRecord, kPhaseWorkerRecordCount> gPhaseWorkerData;
// 1 while slot k's job is scheduled or running. Set by the scheduler before it schedules;
// cleared by the job (release, after its scores are stored); tested by the scheduler (acquire).
extern std::array<std::atomic<int>, kPhaseWorkerRecordCount> gWorkerBusy;
// Pool task ids of the slots' last jobs; written by the scheduler, not otherwise used.
extern std::array<int, kPhaseSearchSlotCount> gPhaseWorkerIds;
// The candidate constants of the current stage, rad; written and read by the scheduler.
extern std::array<double, kPhaseCandidateCount> gPhaseCandidates;
// Above- and below-threshold scores of the current stage's candidates, by candidate index.
// Cleared by the scheduler, written by the jobs, read by the scheduler once the flags clear.
extern std::array<double, kPhaseCandidateCount> gPhaseScores;
extern std::array<double, kPhaseCandidateCount> gPhaseNegScores;

// Empties the job records and clears the flags, ids, candidates and scores; only while no
// search runs.
void resetPhaseSearchState();

// ---------------------------------------------------------------- defaults

// Puts every global of this header to its start-up default: the chain's options
// (setDefaultProcessingOptions()), the settings of the phasing searches and the state of the
// constant-phase search (resetPhaseSearchState()).
void applyTransformDefaults();
