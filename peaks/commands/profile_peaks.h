#pragma once
// Find Peaks on spectra that carry their own x axis, and the display of a peak list read
// back from a file, in the peak-list panels; the commands of the hidden peak columns.
#include <vector>

#include "peaks/profile_picker.h"
#include "spectrum/spectrum_record.h"

// Picks the peaks of record (its samples against its x array) in the search window of the
// peak-search settings and fills the hidden columns of listPanel (PEAKLIST), the rows of
// list2Panel (PEAKLIST2) and the record's peak list. The window may be given in either order
// (the settings keep it). Returns the number of peaks; the caller stores it in peakCount.
int FindPeaksProfile(SpectrumRecord& record, int listPanel, int list2Panel);

// Fills the hidden columns of listPanel, the rows of list2Panel and the record's peak list
// with peaks, in their order (relative abundance against the window's y maximum, scaled
// abundance by the scale factor of the peak-search panel, frequency 0). Returns their number.
int fillProfilePeakList(SpectrumRecord& record, int listPanel, int list2Panel,
                        const std::vector<ProfilePeak>& peaks);

// Shows the peaks the record already holds in freshly loaded peak-list panels, without
// picking; with none, "Peak Find Results" / "No Peaks Found in Search Region" and no panel
// stays loaded. Returns 0.
int FillInPeakPanel(SpectrumRecord& record);

// The seven peak columns of PEAKLIST: a new row chosen in one is chosen in all; a
// double-click shows the value of the chosen row in PEAKLIST_VIEW.
int PeakIndexChangeCallback(int panel, int control, int event, void* callbackData, int eventData1,
                            int eventData2);
// The buttons of the hidden PEAKLIST panel: nothing to do.
int PeakListCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

void registerProfilePeakCallbacks();
