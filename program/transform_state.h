#pragma once
// The transform subsystem's program-wide state: the options of the processing chain
// (Spectrum > Process), kept as program-wide ints, the settings of the phasing searches and
// the workspace of the constant-phase search that the commands run. Each global starts at the
// default written beside it (transform_options.h); applyTransformDefaults() puts every one
// back (start-up, test fixtures), setDefaultProcessingOptions() the chain's options alone.
// Afterwards the Processing Options panel (transform/commands/process_panel.cpp) writes the
// six panel options and the settings file writes gFftSpeed; every later run of the chain, in
// windows and batch drivers alike, reads them through currentProcessingOptions(). The engines
// never read these: the commands turn them into options and pass them.
#include "transform/phase_search.h"
#include "transform/transform_options.h"

#include <vector>

// Written by the Processing Options panel's OK (gProcessWindowMode also by its window switch),
// read by the Process commands and the panel when it opens.
extern int gTruncateCount;     // halvings of the point count, done first (>= 0)
extern int gBaselineOption;    // "Baseline Correct" box: not 0 removes the DC offset (0 or 1)
extern int gApodization;       // window, a value of kChainApodizationRing
extern int gZeroFillCount;     // doublings of the point count after the window (>= 0)
extern int gTransformType;     // transform, kTransform*
extern int gProcessWindowMode; // 1 "Window Between Cursors": suppresses the truncation
// Written by the settings file (FFTSPEED) and by the preference set's CHECKFFT when a window
// applies it; read by the commands that run an FFT: when not 0 the real transform's time is
// traced.
extern int gFftSpeed;

// The options the globals above hold now.
ProcessingOptions currentProcessingOptions();

// Puts the six panel options and gFftSpeed back to their start-up defaults.
void setDefaultProcessingOptions();

// ---------------------------------------------------------------- phasing searches

// Written at start-up only. gWorkerCount is read by the commands that run the constant-phase
// search (phase_search.h); the point window by the phase constant search
// (transform/commands/phase_constant_search_panel.h).
//
// Number of phase-search workers (defaultWorkerCount()), for the constant-phase search to
// spread its trials over.
extern int gWorkerCount;
// Fixed window of the phase constant search, in data points (not Hz): the window search of file type 2
// and Apply's roll correction while the manual-excitation box is set.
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
extern int gBackgroundSlot;

// gManualExcitation is the state of the manual-excitation box of the phase constant search; while
// it is 0 (start-up, and whenever the box cannot be read) the script readers read the file
// and gManualExcitationValues is not used.
extern int gManualExcitation;
extern ManualExcitationValues gManualExcitationValues;

// The excitation source the two globals above give, for the script readers.
ExcitationSource currentExcitationSource();

// ---------------------------------------------------------------- constant-phase search

// The workspace of the constant-phase searches that the commands run (the phase-parameter
// panel, the phasing pipeline, the one-pass absorption phasing), on the user-interface thread,
// one at a time. Between searches its records hold no arrays.
extern PhaseSearchWorkspace gPhaseSearchWorkspace;

// ---------------------------------------------------------------- phase seeker

// The stop flags of the Phase Seeker's grid search: Halt and Cancel of its panel set both, Go
// clears both; the search (transform/commands/phase_seeker_panel.cpp) stops after the grid point
// it is on when either is set. User-interface thread only.
inline constexpr int kDefaultPhaseSeekHalt = 0;
extern int gPhaseSeekHalt;
extern int gPhaseSeekHalt2;
// 1 while Go runs the search; a Go from its nested event processing is then ignored.
extern int gPhaseSeekRunning;

// ---------------------------------------------------------------- phase constant search

// The phase-optimisation panel (PHASEOPT) and the manual-excitation panel (MANEXC) of
// "phase_optimize.uir". No command of the program loads them, so both stay 0; tests load the
// panels and set them. Read by the panel's callbacks, the phasing panels and the Phase Seeker.
extern int gPhaseOptimizePanel;
extern int gManualExcitePanel;
// 1 while a search of the phase-optimisation panel runs (the window search processes events
// between its steps); its commands are ignored meanwhile. User-interface thread only.
extern int gPhaseOptRunning;

// ---------------------------------------------------------------- time shift

// The time-shift tool's panel (TIMESHIFT of "phase.uir"), loaded on first use by the tool's
// menu callback and kept; 0 while not loaded. Reset by start-up only as a handle.
extern int gTimeShiftPanel;

// ---------------------------------------------------------------- phase fixing
// The best constant of each section of the running section pass of the phase-fix panel, rad
// (kNoSectionConstant for a section that scored nothing). Sized and zeroed by the pass at its
// start, written by ScorePhasebySegment0, read by the pass, emptied at its end.
// User-interface thread only.
extern std::vector<double> gSectionConstants;
// The pauses of the phase-fix commands (the batch loops' pause after each file, the seconds per
// section of a batch section run): with gPhaseFixPausesWait 0 (tests) a pause waits for
// nothing; every pause's length is appended to gPhaseFixPausesTaken, which nothing but the
// tests reads. Default: waits, none recorded.
inline constexpr int kDefaultPhaseFixPausesWait = 1;
extern int gPhaseFixPausesWait;
extern std::vector<double> gPhaseFixPausesTaken;
// ---------------------------------------------------------------- co-adding

// The progress panel of a running co-add (ADD of "batch.uir"), loaded at its start and
// discarded at its end or by its Close button; 0 while none is shown. Written by the co-add
// commands and AddProgressCallback; updates of a discarded panel are ignored.
extern int gCoAddPanel;
// The stop request of a co-add: cleared before its loop over the further files, set by the
// panel's Stop button (after Yes), tested after each file. Stays set until the next co-add.
extern int gCoAddStop;

// ---------------------------------------------------------------- transient segmentation

// The segmentation panel (ZOV of "batch.uir"), loaded by "Joint Time and Frequency Analysis"
// and discarded when closed, cancelled or after a run; 0 while none is shown.
extern int gJtfaPanel;
// The stop request of a segmentation run: cleared by Process, set by Stop, Cancel and the
// end of a run, tested after each segment.
extern int gSegmentStop;

// ---------------------------------------------------------------- defaults

// Puts every global of this header to its start-up default: the chain's options
// (setDefaultProcessingOptions()), the settings of the phasing searches and the workspace of
// the constant-phase search.
void applyTransformDefaults();
