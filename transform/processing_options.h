#pragma once
// The transform subsystem's state: the options of the processing chain (Spectrum > Process),
// kept as program-wide ints, and the settings of the phasing searches. Each global starts at
// the default written beside it; applyTransformDefaults() puts every one back (start-up, test
// fixtures), setDefaultProcessingOptions() the chain's options alone. Afterwards the
// Processing Options panel (transform/commands/process_panel.cpp) writes the six panel
// options and the settings file writes gFftSpeed; every later run of the chain, in windows
// and batch drivers alike, reads them through currentProcessingOptions().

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

// Written at start-up only. The searches that read them are not part of this build yet.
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

// ---------------------------------------------------------------- defaults

// Puts every global of this header to its start-up default: the chain's options
// (setDefaultProcessingOptions()) and the settings of the phasing searches.
void applyTransformDefaults();
