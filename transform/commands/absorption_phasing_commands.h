#pragma once
// Absorption-mode phasing from the phasing panels: the Go buttons of "Absorption Mode
// Controls" (PHASE2) and "Phasing the Data" (PHASE) read their options and run NewPhasing2 on
// the window being phased (gPhaseSlot). Everything runs on the user-interface thread; only the
// candidate scoring of the constant search runs on worker threads.

// Result of NewPhasing2 when the experiment script lacks the excitation information.
inline constexpr int kPhasingInsufficientInformation = -15;
// Result when the slot names no open window holding a transient (nothing is changed).
inline constexpr int kPhasingNoTransient = -1;

// Phases the transient of window `slot` into an absorption spectrum (transform/
// absorption_phasing.h) and shows the result on the window: "PhaseScore", "C Term", "Drop",
// "A" and "B", then the zoom to the excitation band in m/z (zoomToExcitation, data files of
// the native type) or to the whole spectrum. The excitation is read from the script first:
// when it is incomplete, "Insufficient information to phase data." is shown, phasing mode
// ends and kPhasingInsufficientInformation is returned with windows and records unchanged.
// A window that holds no transient is refused as the Process command refuses it. Returns 0
// when done.
int NewPhasing2(int zoomToExcitation, int rollInterpolation, int method, int zeroFills, int apodization,
                int removeDc, int useStoredDelay, double harmonic, int slot, int reversePolarity,
                int useDTerm, double dTerm);

// Go of PHASE2 (commit of PHASE2_GO only) and Go / Go3 of PHASE (commit of PHASE_GO or
// PHASE_GO_3 only): hide the phasing panels, store the truncation and zero-fill counts in the
// record of gPhaseSlot and run NewPhasing2 with the panel's options. Return 0.
int NewPhasingCallback3(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int NewPhasingCallback2(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
