#pragma once
// The processing commands of the main menu. Everything runs on the user-interface thread.

// Binds the callbacks of the processing panels and commands by name (start-up, before the
// first panel is loaded).
void registerTransformCommands();

// Spectrum > Process Options...: the processing panel, or the phasing panel while
// phasing or for phased data.
void processOptionsCommand();

// Spectrum > Zero Out: clears the transient between the graph cursors.
void zeroOutCommand();

// Spectrum > Process: the processing chain on the current transient, then the view
// of the spectrum (or the absorption-mode pipeline while phasing).
void processCommand(void* callbackData, int panel);

// Offers or withholds the commands that run the absorption-mode pipeline by the state of the
// phasing set: Spectrum > Process is dimmed while a phasing set is open (gPhasingMode) and
// the pipeline is not part of the program, and "Subtract Background File" of the phasing
// panel is dimmed while the pipeline is not. Whoever opens or ends a phasing set calls it.
void updatePhasingCommands();
