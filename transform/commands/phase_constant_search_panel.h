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
