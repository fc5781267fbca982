#pragma once
// The profile picker on a spectrum's data points, for the current peak-search settings, with
// its peaks in the peak-list panels through the same fill as Find Peaks on an x array. No
// menu item or panel runs these yet.
#include "spectrum/spectrum_record.h"

// FindProfilePeaks over the search window of the settings, taken to points by the record's
// calibration law (the two limits in either order; the settings keep theirs), with
// the apex and rise thresholds, relative mode and minimum width of the settings. Fills
// listPanel (PEAKLIST), list2Panel (PEAKLIST2) and the record's peak list. Returns the number
// of peaks (the caller stores it in peakCount), or -1 when the window holds no three points
// of the data: then "Operator Error" / "Incorrect Mass Range" and nothing changes.
int pickPeaksOnPoints(SpectrumRecord& record, int listPanel, int list2Panel);

// FindPeaksThread over the same window, with the S/N width, S/N ratio, shoulder threshold
// and minimum width of the settings, on as many workers as there are processors; the
// merged list goes into the panels and the record as above. The workers' messages are shown
// once the pick is done. Returns the number of peaks.
int pickPeaksOnPointsThreaded(SpectrumRecord& record, int listPanel, int list2Panel);
