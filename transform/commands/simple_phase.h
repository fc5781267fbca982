#pragma once
#include "spectrum/spectrum_record.h"

// One-pass simple phasing of the phase window's transient: the quadratic phase comes from the
// record's excitation parameters (sweep rate, delay, excitation band) and the constant is either
// the fixed quarter turn or, with iterateC, the best of a 360-degree search. The record becomes
// the absorption-mode spectrum; the window is switched to the frequency view, zoomed to the
// excitation band and shows the five result texts. Runs on the user-interface thread with the
// wait cursor already set by the caller; clears it at the end.
void simple_phase(SpectrumRecord* record, int rollCorrection, int alternativeModel, int iterateC);
