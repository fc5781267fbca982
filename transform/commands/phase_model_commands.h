#pragma once
// The phase-model operations that take window slots, as the phasing commands call them: each
// is its engine (transform/phase_model.h, transform/threaded_phase.h) on the slots' records.
// Everything runs on the user-interface thread.

// Transfer function of the data (response) against the excitation (stimulus), n samples dt
// apart: the data window's samples become the n/2 magnitudes, the excitation window's the n/2
// phases (rad), both windows' pointCount n/2 (TryNIAAFrom). Returns 0; -1 (nothing changed) for
// a slot out of range, fewer than 2 samples or dt not positive.
int TryNIAA(const float* data, int dataSlot, const float* excitation, int excitationSlot, int n, double dt);

// Negates the samples of both windows over the first window's pointCount (each window only as
// far as its samples reach; FlipPhasedDataFrom). Returns 0, also for a slot out of range.
int FlipPhasedData(int slotA, int slotB);

// The sample index of time t (s) in a window: round(ceil(2*t*bandwidth)) (Time_toptFrom); 0
// for a slot out of range.
int Time_topt(int slot, double t);

// threadedPhaseSearch on the phase window (gPhaseSlot) with gWorkerCount slots, in the
// program's search workspace; nothing without a phase window. Returns 0.
int ThreadedPhase();
