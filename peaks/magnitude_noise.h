#pragma once
// Noise steps on a ProcessData record (the batch re-phasing workers run them on their pool
// threads, each on its own record; they touch nothing else).
#include "spectrum/process_data.h"

// noiseLevel and noiseWidth := the level and width that CalculateThrashNoise_RP gives for the
// zoomCount values of zoomMagnitude; then zoomMagnitude is released. Returns 0; -1 with nothing
// changed when zoomMagnitude is missing or shorter than zoomCount.
int FindMagnitudeNoiseThreaded_RP(ProcessData* record);

// truncMagnitude := sqrt(re^2 + im^2) (single precision) of the zoomCount values of zoomRe and
// zoomIm. Returns 0; -1 with nothing changed when they are missing or shorter than zoomCount.
int CalculateTruncMagnitudeSpectrum(ProcessData* record);
