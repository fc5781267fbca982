#pragma once
// The threshold search of Find Peaks run on the current spectrum with the peak-search
// settings and the notches of the Peak Search Options panel, its peaks listed in the
// peak-list panels. The search itself is searchPeaksByThresholds (peaks/threshold_search.h).
#include <cstdint>

#include "peaks/threshold_search.h"
#include "spectrum/spectrum_record.h"

// Searches record with the settings of program/peaks_state.h (thresholdSearchOptionsFromSettings;
// the notches only while a spectrum is current); listPanel and list2Panel are freshly loaded
// PEAKLIST and PEAKLIST2 panels, filled with the peaks by ascending m/z. Returns the number
// of peaks, which also becomes the record's peakCount; 0 when nothing was found, after
// "Incorrect Mass Range", and when the noise of a whole region lies above the abundance
// threshold (no peak list is built then). The record keeps the range and the thresholds the
// search used (recordThresholdSearch), which the peak-list file's header shows. Messages are
// popups; pending user-interface events are processed after each noise estimate, and the
// program is marked busy meanwhile. No setting changes. slot is not used.
int FindPeaksReborn(SpectrumRecord& record, int listPanel, int list2Panel, int slot);

// Stores in the record's pick fields the range of options and the thresholds of the search, as
// those of the record's last pick: an abundance search's own thresholds as the user set them
// (absolute, or percent of each region's maximum: the same for every region); where the noise
// set the thresholds (an S/N search, or an abundance search over the noise of each whole
// region) those the search reported in result, in sample units.
void recordThresholdSearch(SpectrumRecord& record, const ThresholdSearchOptions& options,
                           const ThresholdSearchResult& result);

// The peak-list panels of a search: fresh PEAKLIST and PEAKLIST2 panels in gPeakListPanel
// and gPeakList2Panel, placed below the current spectrum window, with the Kendrick button
// offered where the analysis is part of the program.
void loadPeakListPanels();
// Lists the peaks of a search already run on record (as FindPeaksReborn lists them) in
// listPanel and list2Panel, the tallest peak of the display shown as reference. Returns the
// number of peaks.
int listThresholdPeaks(const SpectrumRecord& record, const ThresholdSearchResult& result, int listPanel,
                       int list2Panel);
// The end of a search for record: the peak list shown when it holds peaks; otherwise, after
// "No Peaks Found in Search Region" when tellNoPeaks is set, both panels discarded. The
// report line gives the count and the time since gPeakSearchStartTime.
void finishPeakList(const SpectrumRecord& record, bool tellNoPeaks);

// The earlier form of the same search, which no command runs: on a spectrum whose
// frequency falls as the point rises (detect mode 3) it swaps the points of each region
// instead of refusing them, and its table shows frequencies with 2 decimals and both
// abundances with 4, whatever the options panel's decimals.
int FindPeaks(SpectrumRecord& record, int listPanel, int list2Panel, int slot);

// An unfinished form of the same search, which no command runs: it fills the hidden
// columns of PEAKLIST and the record's peak list, and shows no rows in PEAKLIST2.
int FindPeaksNew(SpectrumRecord& record, int listPanel, int list2Panel, int slot);

// interpolatedMidMass (peaks/threshold_search.h) on the record of a slot; slot is not used.
double Interp_midmass(std::int64_t i, double h, const SpectrumRecord& record, int slot);
