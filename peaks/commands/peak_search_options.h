#pragma once
// The Peak Search Options panel (ANALYZE): the callbacks that fill the peak-search
// settings (program/peaks_state.h) and start a search, its table of exclude notches, and
// the option callbacks of the two batch panels.
//
// Everything here runs on the user-interface thread.
#include <vector>

#include "peaks/exclude_notches.h"

// ---------------------------------------------------------------- exclude notches

// The notches in force on the options panel: none unless ANALYZE_USEEXCLUDE is set;
// otherwise the first ANALYZE_NOTCHNUM rows of ANALYZE_TABLE that exist, in table order.
std::vector<ExcludeNotch> readExcludeNotches(int panel);

// With two or more notch rows in force: orders them by start m/z (whole rows, written back
// to the table) and checks them against the search range of gPeakSearchStart and
// gPeakSearchEnd (checkNotches: the lowest start may not lie below the range). A refusal is
// told in a message popup. Returns 0 when the search may go on, -1 otherwise.
int checkExcludeNotches(int panel);

// ---------------------------------------------------------------- panel callbacks

// What "Find Peaks" of the options panel takes before its search: hides the panel when
// ANALYZE_ACLOSE is set, notes the start time, reads the thresholds, the width, the range
// and the decimals into the peak-search settings (a search by abundance) and checks the
// notches. Returns 0, or -1 when the notches refuse the search (after its popup).
int takeFindPeaksSettings(int panel);

// The search, snap, close and full-width buttons of ANALYZE. Returns 0, or -1 when a
// search is refused because of its exclude notches.
int AnalyzeCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// ANALYZE_NOTCHNUM: gives the notch table as many empty rows as the control holds.
int NotchNum_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// ANALYZE_USEEXCLUDE: widens the panel to show the notch table (keeping it inside the main
// window), or narrows it and empties the table; the notch count keeps its value.
int UseExclude_callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);

// Batch panels (BATCH, BATCHQFD): each acts on the controls of the panel it is called from
// (BATCHQFD's on that panel, BATCH's on any other).
int NotchNumBatch_callback(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
int UseExcludeBatch_callback(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
int UseIncludeBatch_callback(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
int MaxIon_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int SigNoise_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int IncludeTable_callback(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
int ExcludeTable_callback(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
