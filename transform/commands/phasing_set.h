#pragma once
// The phasing set and its panels: the front ends that open data files into new windows and
// form a set (gPhaseSlot, gPhaseCompanionSlot, gPhasingMode), the panel callback that ends the
// set, and the buttons of "Phasing the Data" that zero a cursor range or flip the traces.
//
// The phasing panels are two: "Absorption Mode Controls" (PHASE2, gPhasePanel) and "Phasing
// the Data" (PHASE, gPhaseOptionsPanel). They are shown and hidden together, and every PHASE_
// control is read and written on gPhaseOptionsPanel whatever panel a caller names. A slot of
// the set is used only while its window is open. Everything runs on the user-interface thread.
#include "spectrum/spectrum_record.h"

#include <complex>
#include <string>

#include "platform/signal/array.h"
#include "program/spectrum_state.h"

// The slot of the table at index when its window is open; nullptr otherwise (no set, a window
// since closed, an index out of range).
SpectrumSlot* openSlotAt(int index);

// Offers the commands that run the absorption-mode pipeline: Spectrum > Process (which runs
// the pipeline while a phasing set is open, gPhasingMode) and "Subtract Background File" of
// the phasing panel are enabled. Whoever opens or ends a phasing set calls it.
void updatePhasingCommands();

// Shows, or hides, both phasing panels.
void showPhasingPanels();
void hidePhasingPanels();

// Front ends. Each sets gPhasingMode; 1 after the dialogs, -1 when a reader failed, -2 when no
// window slot was free ("Warning" / "Too many files open, close some files and reload.").
// "SED": a data file and a blank file, preset for complex division.
int PhaseORVEXDouble();
// One data file (path); with companion wanted and dispersion both set, the same file again
// as the companion "Dispersion Data". The panels are shown unless hidePanel is set.
int PhaseORVEXSingle(const std::string& path, int hidePanel, int companionWanted, int dispersion,
                     int thirdHarmonic);
// kind 0: a data file opened twice as PhaseORVEXSingle with dispersion does. Bruker folders
// (kind 2) cannot be read by this program, so that kind opens nothing, as any other kind;
// every kind ends by showing the panels.
int PhaseBrukerSingle(int kind);

// Panel callback of both phasing panels: on the close event hides both and ends the set
// (gPhasingMode 0, gPhaseSlot, gPhaseCompanionSlot and gBackgroundSlot -1); the windows stay.
int PhaseCallback(int panel, int event, void* callbackData, int eventData1, int eventData2);

// Buttons of "Phasing the Data", on commit only: zero the range between graph cursors 1 and 2
// of the window being phased (ZeroSpectrum) or of the companion (ZeroExcite), or negate both
// traces (FlipData_callback, also the flip button of the manual-phasing panel). Return 0.
int ZeroExcite_callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int ZeroSpectrum_callback(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
int FlipData_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The x positions of graph cursors 1 and 2 of the slot's window in order (the second cursor's
// as upper when they are equal). Both stay unchanged when the slot has no open window. Returns 0.
int GetCursorPositons(int slot, double* lower, double* upper);

// Zeroes the samples of the slot's record from the whole point of start up to the last index
// below end, both held to the record. Returns 0.
int ZeroDisplay(int slot, double start, double end);

// A complex spectrum in the three forms the division works with.
struct PhaseComplexArrays {
    sig::DoubleArray re;
    sig::DoubleArray im;
    sig::Array<std::complex<float>> interleaved;
};

// a.interleaved[i] := b.interleaved[i] / a.interleaved[i] in single precision for i < count
// (held to the arrays), then a.re and a.im receive the quotients' parts. Returns 1.
int DoDivision2(PhaseComplexArrays* a, PhaseComplexArrays* b, int count);
