#pragma once
// The processing commands of the main menu's Spectrum menu. Everything runs on the
// user-interface thread.

// Spectrum > Process Options...: the processing panel, or the phasing panel while
// phasing or for phased data.
void processOptionsCommand();

// Spectrum > Zero Out: clears the transient between the graph cursors.
void zeroOutCommand();

// Spectrum > Process: the processing chain on the current transient, then the view
// of the spectrum (or the absorption-mode pipeline while phasing).
void processCommand(void* callbackData, int panel);
