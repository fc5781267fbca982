#pragma once
// The searches of the phase-optimisation panel (PHASEOPT, gPhaseOptimizePanel): the Optimise
// driver, the window search and its step loop, the anchored search, the search at one point, the
// unwrapped per-peak plot and the excitation band of a data file. They read the panel's values and
// draw on its graphs; the arithmetic is the engine's (transform/phase_constant_search.h). User-interface
// thread only.
#include <string>

#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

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

// The per-peak constants unwrapped from the last peak on (transform/phase_constant_search.h) and plotted
// against their peaks' frequencies on PHASEOPT_DISPGRAPH, the handle stored in PHASEOPT_PLOTHANDLE. Returns
// 0.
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
