#pragma once
// The phase grid search's panels (batchphaseseek.uir): the three grid-search panels
// with their file queues, the region panels, and the per-file steps (open, prepare, search,
// show, save, close) around the engines of batch/phase_grid_search.h. No menu of the program
// shows these panels; the menu callbacks below are registered and bound to no item.
// Everything runs on the user-interface thread.
#include <string>

#include "spectrum/spectrum_record.h"

// ---------------------------------------------------------------- searches on one data set

// Sequential grid search on a variant-1 panel (rates as entered, frequencies in Hz). Returns 1.
int BatchOptimizeThreeSequential(int panel, int debug);
// The same on a variant-2 or variant-3 panel (kHz, rates from two excitation durations).
int BatchOptimize2ThreeSequential(int panel, int debug);
// Variant-1 grid search with the constant candidates scored as pool jobs. Returns 1.
int BatchOptimizeThreeParallel(int panel, int debug);

// The row searches of the three variants (the second argument is not used). Return 1.
int BatchOptimizeThreeParallel2(int panel, int unused, double startTime, int useRegions, float halfWidth,
                                int printInfo);
int BatchOptimize2ThreeParallel2(int panel, int unused, double startTime, int useRegions, int usePairRegions,
                                 float halfWidth, int printInfo);
int BatchOptimize3ThreeParallel2(int panel, int unused, double startTime, int useRegions, int usePairRegions,
                                 float halfWidth, int printInfo);

// ---------------------------------------------------------------- per-file steps

// Prepare the phasing slot's transient for a search (transform with the panel's settings) and
// set the analysis window from the excitation band. Return 1 (0 when no window is being phased).
int BatchPS_ProcessData(int panel);
int BatchPS2_ProcessData(int panel);

// Open, prepare, search and show one file; the plot handle of the shown optimum, or -1 when the
// file could not be opened (nothing else is done then).
int ProcessPhaseSeeker(int panel, const std::string& path, double startTime, int useRegions, float halfWidth,
                       int debug);
int ProcessPhaseSeeker2(int panel, const std::string& path, double startTime, int useRegions,
                        int usePairRegions, float halfWidth, int debug);
int ProcessPhaseSeeker3(int panel, const std::string& path, double startTime, int useRegions,
                        int usePairRegions, float halfWidth, int debug);

// Draw the absorption of the panel's optimum in PSGRAPH (every earlier plot deleted); the plot
// handle, or 0 when there is no phased window to draw.
int DisplayOptimalSolution(int panel, int color, int final, int debug);
int DisplayOptimalSolution2(int panel, int color, int final, int debug);
int DisplayOptimalSolution3(int panel, int color, int final, int debug);

// Write the panel's optimum into "<path>.phd" (the phase-parameter block). The writer's status:
// 0 written, -1 failed (the writer told the user why).
int SaveBatchOptimizationResults(int panel, const std::string& path, int useDelay);
int SaveBatchOptimizationResults2(int panel, const std::string& path, int useDelay);
// Call their variant's save and return 0.
int StorePSResults(int panel, const std::string& path, int useDelay);
int StorePSResults2(int panel, const std::string& path, int useDelay);
int StorePSResults3(int panel, const std::string& path, int useDelay);

// Do nothing; return 0.
int ClearBatchPSPanel();
int ClearBatchPS2Panel();
int ClearBatchPS3Panel();

// Close the window being phased (gPhasingMode 0, File > Close on gPhaseSlot). Returns 0.
int CloseSpectrum();

// ---------------------------------------------------------------- panels

int BatchPhaseSeek_callback(int panel, int control, int event, void* callbackData, int eventData1,
                            int eventData2);
int BatchPhaseSeek2_callback(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
int BatchPhaseSeek3_callback(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
void RunBatchPhaseSeeker(int menuBar, int menuItem, void* callbackData, int panel);
void RunBatchPhaseSeeker2(int menuBar, int menuItem, void* callbackData, int panel);
void RunBatchPhaseSeeker3(int menuBar, int menuItem, void* callbackData, int panel);
int UseRanges_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int UseRanges2_callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int UseRanges3_callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int PSRegions_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int PSRegions2_callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int PSRegions3_callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int PSRegDone_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int PS2RegDone2_callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int PS2RegDone3_callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int PSRegLoad_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int PS2RegLoad2_callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int ThermoLoad_callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);

// Store a region panel's centre list (StoreMZRanges, StoreMZRanges2) or pair list
// (StoreMZRanges3); when the count is 0, switch toggle of the grid-search panel off. Return 0.
int StoreMZRanges(int regionPanel, int countControl, int table, int gridSearchPanel, int toggle);
int StoreMZRanges2(int regionPanel, int countControl, int table, int gridSearchPanel, int toggle);
int StoreMZRanges3(int regionPanel, int countControl, int table, int gridSearchPanel, int toggle);
// Fill a centre table from a reference-mass file. 0, or -1 when the dialog was cancelled or the
// file could not be opened ("Calibration error" / "Could not open calibration data file").
int LoadMZRanges(int regionPanel, int countControl, int table);

// For event 2 only: the point window of the panel from its two frequencies and the record's
// bandwidth and point count. Returns 0.
int PSFreqFix(int panel, int event, const SpectrumRecord* record);

// The queue run of Start on a grid-search panel of the given variant (1, 2 or 3).
void runPhaseGridSearchQueue(int panel, int variant);

// Binds the callbacks above by name.
void registerPhaseGridSearchCallbacks();
