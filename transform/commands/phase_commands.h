#pragma once
// Small operations of the phasing set: the subtraction of a background transient over the
// excitation period, and the constant grid of the phase-optimisation panel (PHASEOPT).
// Everything runs on the user-interface thread.

// Results of SubtractFile.
inline constexpr int kSubtractDone = 1;
inline constexpr int kSubtractCountsDiffer = -1;      // point counts differ, or a window is missing
inline constexpr int kSubtractExcitationTooLong = -2; // more excitation samples than data
inline constexpr int kSubtractNoExcitation = -3;      // the script gave no excitation duration

// Takes the background transient of window gBackgroundSlot off the transient of the window
// being phased (gPhaseSlot) over the samples acquired during the excitation: the excitation
// event's time t from the phased window's script (GetExciteTime, trace lines printed, its
// message shown as a popup) gives n = ceil(2 t bandwidth) samples. When done, the background
// window is let go (gBackgroundSlot -1) and kSubtractDone returned. Every other result leaves
// the data and gBackgroundSlot as they were: kSubtractCountsDiffer when the two windows differ
// in point count (or either is not there), kSubtractExcitationTooLong when n exceeds the point
// count, kSubtractNoExcitation when the script gives no duration (n <= 0).
int SubtractFile();

// The constant grid of PHASEOPT from the field named by control: STARTDEG converts the start
// angle to STARTRAD and goes on as ENDDEG; ENDDEG converts the end angle to ENDRAD and goes on
// as COUNT; COUNT sets STEP := (ENDRAD - STARTRAD) / COUNT (0 for a count below 1). Then SPARE
// is dimmed, and OPTFREQ and SPARE_2 are dimmed while the step is 0 and enabled otherwise.
// Other controls change nothing.
void recalculatePhaseGrid(int panel, int control);

// Control callback of PHASEOPT: recalculatePhaseGrid on commit; other events are ignored.
// Returns 0.
int UpdateSinglePhase_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                               int eventData2);
