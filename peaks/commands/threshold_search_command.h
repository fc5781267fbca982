#pragma once
// The threshold search of Find Peaks run on the current spectrum with the peak-search
// settings and the notches of the Peak Search Options panel, its peaks listed in the
// peak-list panels. The search itself is searchPeaksByThresholds (peaks/threshold_search.h).
#include "peaks/threshold_search.h"
#include "spectrum/spectrum_record.h"

// Searches record with the settings of peaks/peak_settings.h and the notches of the
// options panel (checked and ordered there first: checkExcludeNotches); listPanel and
// list2Panel are freshly loaded PEAKLIST and PEAKLIST2 panels, filled with the peaks by
// ascending m/z. Returns the number of peaks, which also becomes the record's peakCount;
// 0 when nothing was found, after "Incorrect Mass Range", after a refused notch, and when
// the noise of a whole region lies above the abundance threshold (no peak list is built
// then). Messages are popups; pending user-interface events are processed after each noise
// estimate, and the program is marked busy meanwhile. A record that gives its own noise
// sets gPeakSnFullWidth. slot is not used.
int FindPeaksReborn(SpectrumRecord& record, int listPanel, int list2Panel, int slot);
