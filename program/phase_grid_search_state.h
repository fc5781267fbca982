#pragma once
// The phase grid search's state: its panel handles, the m/z region lists its region
// panels store and its runs read, and the job records its row searches use. Each global starts
// at the default written beside it; applyPhaseGridSearchDefaults() puts every one back
// (start-up through applyBatchDefaults(), test fixtures).
#include <utility>
#include <vector>

#include "batch/phase_grid_search.h"

// Panel handles, 0 until the menu callbacks load the panels (batch/commands/phase_grid_search_panels.h).
extern int gBatchPhaseSeekPanel;    // BATCHPHASESEEK
extern int gBatchPhaseSeek2Panel;   // BATCHPHASESEEK2
extern int gBatchPhaseSeek3Panel;   // BATCHPHASESEEK3
extern int gBatchPsSaveRangePanel;  // BATCHPSSAVERANGE
extern int gBatchPsSaveRange2Panel; // BATCHPSSAVERANGE2, shared by variants 2 and 3
extern int gBatchPsPairRangePanel;  // BATCHPSPAIRRANGE, shared by variants 2 and 3
// The grid-search panel whose toggle opened the shared region panels (0: none yet); their Done
// buttons switch that panel's toggles. Written by UseRanges2_callback and UseRanges3_callback.
extern int gPhaseSeekRegionOwner;

// The centre list (m/z) with its count, the number of m/z regions of the batch phase seeker,
// and the pair list (smaller m/z, larger m/z) with its count. Written by the Done buttons of
// the region panels, which replace a list whole; read by the runs, once per file.
inline constexpr int kDefaultPhaseSeekRegionCount = 0;
extern std::vector<float> gPhaseSeekRegionCentres;
extern int gPhaseSeekRegionCount;
extern std::vector<std::pair<float, float>> gPhaseSeekRegionPairs;
extern int gPhaseSeekPairCount;

// The job records, busy flags and score table of the row searches. One grid-search run at a time
// uses them (gPhaseGridSearchRunning), on the user-interface thread.
extern PhaseGridSearchWorkspace gPhaseGridSearchWorkspace;
// 1 while a grid search or its queue run is in progress; a second Start, from nested event
// processing, is then ignored. The constant-phase searches of the phasing tools check it too
// through phaseSearchesBusy().
extern int gPhaseGridSearchRunning;

// Whether a grid-search run or the Phase Seeker's search is in progress (the guard both hold).
bool phaseSearchesBusy();

void applyPhaseGridSearchDefaults();
