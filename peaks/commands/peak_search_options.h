#pragma once
// The Peak Search Options panel (ANALYZE): the view of the peak-search settings
// (program/peaks_state.h), the callbacks that start a search, its table of exclude notches,
// and the option callbacks of the two batch panels.
//
// Everything here runs on the user-interface thread.
#include <vector>

#include "peaks/exclude_notches.h"

// ---------------------------------------------------------------- the settings on the panel

// The panel shows the peak-search settings (program/peaks_state.h) and writes them as the
// user changes it: the search range, the width, the thresholds, the S/N settings, the
// full-width switch, the exclusion switch and the notches. Every picker then builds its
// options from the settings alone.

// Takes every setting the panel shows into the settings.
void takePeakSearchSettings(int panel);
// Takes the exclusion switch and the notches in force (the first ANALYZE_NOTCHNUM rows of
// ANALYZE_TABLE that the table has, in table order) into gPeakUseExclude and
// gPeakExcludeNotches.
void takeExcludeNotches(int panel);
// Bound to the setting controls of the panel that have no callback of their own: a change
// (commit) is taken into the settings. Returns 0.
int PeakSearchSetting_callback(int panel, int control, int event, void* callbackData, int eventData1,
                               int eventData2);
// Binds PeakSearchSetting_callback to those controls of a loaded options panel (start-up,
// right after loading it).
void bindPeakSearchPanel(int panel);

// Copies the decimals of the preferences (gDecimalsMz, gDecimalsFreq, gDecimalsErr,
// gDecimalsAbun) into the four precision controls of the Peak Search Options panel, from
// which the peak lists and the peak-list files take them. Start-up calls it once the
// preference set is loaded, and applying the preferences calls it again.
void ApplyPeaklistSettingsToAnalyzePanel();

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
// ANALYZE_ACLOSE is set, notes the start time, takes the panel's settings (a search by
// abundance, the range now chosen), applies the decimals to the calibration table and checks
// the notches. Returns 0, or -1 when the notches refuse the search (after its popup).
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
