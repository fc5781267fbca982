#pragma once
// Settings of the constant-phase search and the phase optimiser that the start-up fixes
// before any phasing runs.

// Number of phase-search workers: twice the processor count, at most 4.
extern int gWorkerCount;
// Frequency window of the phase optimiser, Hz.
extern int gPhaseOptFreqLow;
extern int gPhaseOptFreqHigh;

// The worker count for a machine with the given number of processors (at least 1 counted).
int phaseWorkerCountFor(int processors);
