#pragma once
// The phase-optimisation panel (PHASEOPT of "phase_optimize.uir", handle gPhaseOptimizePanel) and
// its manual-excitation panel (MANEXC, gManualExcitePanel): searches of the constant phase of
// the phasing set (gPhaseSlot, gPhaseCompanionSlot) per peak of the active peak list or over an
// m/z window, Apply of the resulting phase curve, the CSV export of the results plot. The
// arithmetic is the engine's (transform/phase_constant_search.h); these functions read the panels and
// draw. No command of the program loads the two panels.
//
// Every command needs an open phasing set whose phase window holds its phased halves and a phase
// curve; without one it changes nothing. The window search processes pending events between its
// steps with the program marked busy; a second search or Apply from those events is ignored.
// User-interface thread only.
#include <string>

#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

// Whether the phasing set is open and its phase window holds phased halves and a phase curve of
// its point count.
bool phaseConstantSearchSetReady();

// ---------------------------------------------------------------- callbacks

// PHASEOPT's buttons, on commit: Apply, Close, Refine, Optimize and Optimize at Test Frequency;
// other controls do nothing. Returns 0.
int OptimizePhaseSingle_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                                 int eventData2);
// Panel callback of PHASEOPT: hides it on the close event. Returns 0.
int PhaseOptCallback(int panel, int event, void* callbackData, int eventData1, int eventData2);
// PHASEOPT_SAVE, on commit: the results plot (PHASEOPT_PLOTHANDLE on PHASEOPT_DISPGRAPH) as
// lines "%.6f, %.6f \n" to a chosen file. Returns 0.
int SavePhaseSingle_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
// PHASEOPT_MANUALEXC, on commit: setting the box hides PHASEOPT, clears the box and shows MANEXC;
// clearing it ends the manual excitation. Returns 0.
int ManExcite_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// MANEXC's Done: the typed values become the manual excitation (gManualExcitation 1,
// gManualExcitationValues), the box is set and PHASEOPT shown again. Returns 0.
int MEDone_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// MANEXC's Cancel: PHASEOPT shown again with the box clear. Returns 0.
int MECancel_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

void registerPhaseConstantSearchCallbacks();

// ---------------------------------------------------------------- commands

// Refine: the constant range narrowed tenfold around PHASEOPT_BESTCONST with the same count,
// and the search at the test frequency run again. Returns 0.
int RefinePhaseOptimization(int panel);

// Apply: absorption and dispersion of the phase window's phase curve into the phase window and
// the companion, a second transform with the options of "Phasing the Data" unless "Apodize Before
// Phasing" is set, the roll correction inside the m/z window (the fixed point window with the
// manual-excitation box set) and a redraw. Returns 0; -1 (nothing changed) without a phasing set.
int applyPhaseConstantSearch(int panel);

// The Optimise command's driver on the phase window's record (N points): per-peak mode
// (PHASEOPT_BYMZ clear) searches the constant at the frequency of every peak of the active peak
// list and plots them; m/z-window mode gives the record a new phase curve filled by the window
// search. Returns 0, or -1 when per-peak mode finds no peaks ("Peaklist Error").
int BatchCalculatePhaseOptimization(int panel, int pointCount, SpectrumRecord* record);

// The excitation band of the slot's data file as data points: "lowfreq:" and "highfreq:" (or
// "hifreq:") of its header (1.0 Hz when missing) through the calibration, first rounded down and
// last up, and h = bandwidth / pointCount. Returns 0; -1 with "File Input Error" / "No Data
// Marker Found" (outputs unchanged) when the header ends without "Data:" or the file cannot be
// read.
int GetExciteConditions(int* first, int* last, double* hzPerPoint, SpectrumSlot* slot);

// The per-peak constants unwrapped from the last peak on (phase_constant_search.h) and plotted against
// their peaks' frequencies on PHASEOPT_DISPGRAPH, the handle stored in PHASEOPT_PLOTHANDLE.
// Returns 0.
int UnWrapPhase(int panel, double* constants, double* frequencies, int count);

// The constant at data point p of the phase window (its points p-1, p, p+1), count constants
// from start in steps of step; unless noDisplay, the scores plotted on PHASEOPT_ABSGRAPH and the
// best shown. Returns the best constant, or -1.0 when none scored above -1.0 or p has not both
// neighbours in the phased halves.
double CalculatePhaseOptimizationPoint(int panel, int point, int noDisplay, double start, double step,
                                       int count);

// The window search of the Optimise command: the constant that makes the phase window's
// absorption inside [high m/z, low m/z] (file type 0; file type 2: the fixed point window) most
// absorptive, with the phase order of CalculateFirstOrderDelayAlt. Writes out(s0 + i) := order(i)
// + best over the window, which is clamped to the spectrum. Returns the best constant (0.0 when
// nothing scored, the batch flag is 0 or the phase window has no phased halves).
double CalculatePhaseOptimizationMZalt(int panel, int batch, double lowMz, double highMz, double* out);

// The window search's step loop alone over count given constants and n window points: scores
// into scores, absorption and dispersion of the last step in their outputs. display draws the
// steps as the window search does; with stepsPanel > 0 and PHASEOPT_STOREBMP set the OPTSTEPS
// panel is saved after each step as phaseStepBitmapName(basePath, k). work is the caller's
// scratch of n doubles. Returns the best constant, or -1.0 when no step scored above 0; the best
// index and score come back through their pointers.
double MaximizebySteps(int display, int count, int panel, int n, double* work, const double* constants,
                       const double* phaseOrder, double* absorption, double* dispersion, const double* re,
                       const double* im, int* bestIndex, const double* mz, int stepsPanel, double threshold,
                       double largest, double* scores, const std::string& basePath, double* bestScore);

// The anchored search: a phase ramp around the strongest point of [m, m + width] in m/z with the
// delay of the current window's sweep, and the offsets of the score peak for 3, 5 and 7 points.
// Writes no phase curve. Returns the best constant.
double CalculatePhaseOptimizationMZ(int panel, int batch, double lowMz, double width, int* offset3,
                                    int* offset5, int* offset7);
