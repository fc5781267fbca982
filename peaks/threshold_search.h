#pragma once
// The threshold peak search of Find Peaks on a spectrum shown against m/z.
//
// The search range of the peak-search settings is cut into regions around the exclude
// notches and searched from high m/z to low with the smoothed-rise candidates, with
// abundance thresholds (absolute, or relative to the region's largest sample) or with S/N
// thresholds from a noise estimate that follows the scan. The peaks go into the hidden
// columns of PEAKLIST, the rows of PEAKLIST2 and the record's peak list, by ascending m/z.
#include <cstdint>

#include "spectrum/spectrum_record.h"

// Searches record with the settings of peak_search_options.h and the notches of the
// options panel; listPanel and list2Panel are freshly loaded PEAKLIST and PEAKLIST2
// panels. Returns the number of peaks, which also becomes the record's peakCount; 0 when
// nothing was found, after "Incorrect Mass Range", after a refused notch, and when the
// noise of a whole region lies above the abundance threshold (no peak list is built then).
// Pending user-interface events are processed after each noise estimate; the program is
// marked busy meanwhile.
int FindPeaksReborn(SpectrumRecord& record, int listPanel, int list2Panel, int slot);

// m/z where the straight line through samples i-1 and i reaches level h: SPt_tomass of
// (i-1) + (h - y[i-1]) / (y[i] - y[i-1]). i is kept within 1 .. the last sample.
double Interp_midmass(std::int64_t i, double h, const SpectrumRecord& record, int slot);
