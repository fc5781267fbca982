#pragma once
// The peak-search options: the process-wide settings that the peak searches read, the
// callbacks of the Peak Search Options panel (ANALYZE) that fill them and start a search,
// its table of exclude notches, and the option callbacks of the two batch panels.
//
// Everything here runs on the user-interface thread; the settings are plain variables.
#include <vector>

// ---------------------------------------------------------------- settings

extern float gPeakSearchStart;       // low m/z of the search window; <= 1e-8: never set
extern float gPeakSearchEnd;         // high m/z of the search window
extern float gPeakMinWidth;          // minimum candidate width in data points
extern float gPeakRelThreshold;      // abundance threshold: an apex must exceed it
extern float gPeakNoiseThreshold;    // noise threshold: a candidate's rise must reach it
extern int gPeakRelative;            // 1: both thresholds in percent of the region's maximum
extern float gPeakSnRatioThreshold;  // S/N an apex must reach in an S/N search
extern float gPeakSnWidth;           // m/z width of the window in which the noise is estimated
extern float gShoulderThreshold;     // S/N a candidate's rise must reach in an S/N search
extern int gPeakSnFullWidth;         // 1: one noise estimate over each whole region
extern int gPeakSearchBySn;          // 1 after a search by S/N ratio, 0 after one by abundance
extern double gPeakSearchStartTime;  // timer seconds when the last search started
extern double gPeakSearchEndTime;    // timer seconds when the last search ended
// The y maximum used as the 100 % reference when no spectrum window is current.
extern float gNoWindowMaxAbundance;

// Gives every setting above its start-up value.
void resetPeakSearchSettings();

// Value below which gPeakSearchStart counts as never set.
inline constexpr float kPeakSearchStartUnset = 1e-8f;

// ---------------------------------------------------------------- exclude notches

// One m/z window left out of a search.
struct ExcludeNotch {
    double start = 0.0;  // low m/z
    double end = 0.0;    // high m/z
};

// The notches in force on the options panel: none unless ANALYZE_USEEXCLUDE is set;
// otherwise the first ANALYZE_NOTCHNUM rows of ANALYZE_TABLE that exist, in table order.
std::vector<ExcludeNotch> readExcludeNotches(int panel);

// Orders the notch rows in force by start m/z (whole rows) and checks them against the
// search range [gPeakSearchStart, gPeakSearchEnd]: every notch must start below its end,
// lie inside the range and end at or below the start of the next. A bad notch is reported
// in a message popup; returns 0 when the notches may be used, -1 otherwise.
int checkExcludeNotches(int panel);

// ---------------------------------------------------------------- panel callbacks

// The search, snap, close and full-width buttons of ANALYZE. Returns 0, or -1 when a
// search is refused because of its exclude notches.
int AnalyzeCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// ANALYZE_NOTCHNUM: gives the notch table as many empty rows as the control holds.
int NotchNum_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// ANALYZE_USEEXCLUDE: widens the panel to show the notch table, or narrows it and
// empties the table and its count.
int UseExclude_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Batch panels (BATCH, BATCHQFD): each acts on the panel it is called from and finds the
// controls there by name.
int NotchNumBatch_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int UseExcludeBatch_callback(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
int UseIncludeBatch_callback(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
int MaxIon_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int SigNoise_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int IncludeTable_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ExcludeTable_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
