#pragma once
// The builders of phase curves that read the phase-optimisation panel (PHASEOPT, panel handle
// given) and the excitation of the current window's script (GetExciteTime), over the engines of
// transform/phase_builders.h. User-interface thread only.
//
// The integrated-delay builders take the split point k = round(f_t / h) (with PHASEOPT_MANUALEXC
// set, MANEXC_SPLITPOINT of gManualExcitationPanel, and f_t := k h), the delay t = t_total - 1/BW
// and tau(f) = s (F_hi - f) 1e-6 / SR + t (s = -1 when F_hi < F_lo). PHASEOPT_PERPOINT set: every
// step uses its own point's frequency; clear: the split point's. When the split point lies
// outside [a, b) or the script gives no sweep (no chirp excitation), nothing is written and 0.0
// is returned.
#include <string>

#include "spectrum/spectrum_record.h"

// Name of the phase-difference file of CalculateFirstOrderDelayAlt2, in the TEMP folder.
inline constexpr const char* kPhaseDiffFileName = "phasediff.csv";

// Integrated-delay phase over [a, b) of the record's h = bandwidth / pointCount, summing q = p+1
// .. k below the split and q = k .. p-1 above it. Returns the split point's value 2 pi h ((F_hi -
// f_t) 1e-6 / SR - t), which is also stored there.
double CalculateFirstOrderDelayAlt(SpectrumRecord record, double testFrequency, int a, int b, double* phase,
                                   int panel);

// As CalculateFirstOrderDelayAlt without the manual split point; per-point steps sum q = p .. k-1
// below and q = k+1 .. p above. The first 6399 points below the split point are written as
// lines "%.15f, %i" (phase, element index) to "phasediff.csv" in the TEMP folder, anew on each
// call; a file that cannot be written is told with the program's write-failure message.
double CalculateFirstOrderDelayAlt2(SpectrumRecord record, double testFrequency, int a, int b, double* phase,
                                    int panel);

// As CalculateFirstOrderDelayAlt with the test frequency k h and 0 at the split point, followed
// by the self-check against the closed form (checkIntegratedDelayPhase). Returns the last value
// of the closed form.
double CalculateFirstOrderDelayAlt4(SpectrumRecord record, double testFrequency, int a, int b, double* phase,
                                    int panel);

// The negated group delay at f of the current window's sweep: -((F_hi - f) 1e-6 / SR + t_total).
// 0.0 when the script gives no sweep.
double CalculateFirstOrderDelay(double frequency);

// The constant at one frequency (PHASEOPT_TESTFREQ, or frequency when useGivenFrequency is not
// 0): PHASEOPT_COUNT candidates from PHASEOPT_STARTRAD in steps of PHASEOPT_STEP, scored at the
// point p = round(f / h) of the window being phased (gPhaseSlot; h of the current record) by
// scoreConstantsAtPoint. The scores are plotted against the constants on PHASEOPT_ABSGRAPH,
// PHASEOPT_REFINE, _BESTCONST and _BESTSCORE enabled and the best constant and score shown.
// Returns the best constant; 0.0 (nothing shown) when p has not both neighbours in the spectrum.
double CalculatePhaseOptimizationFreq(int panel, int useGivenFrequency, double frequency);
