/*
 * Stores the grid search's panel handles, region lists and workspace, and resets them as one. The
 * reset overwrites job records and flags that a run uses, so it belongs before a run or after one.
 */
#include "program/phase_grid_search_state.h"

#include "program/transform_state.h"

int gBatchPhaseSeekPanel = 0;
int gBatchPhaseSeek2Panel = 0;
int gBatchPhaseSeek3Panel = 0;
int gBatchPsSaveRangePanel = 0;
int gBatchPsSaveRange2Panel = 0;
int gBatchPsPairRangePanel = 0;
int gPhaseSeekRegionOwner = 0;
int gPhaseSeekRegionCount = kDefaultPhaseSeekRegionCount;
std::vector<float> gPhaseSeekRegionCentres;
std::vector<std::pair<float, float>> gPhaseSeekRegionPairs;
int gPhaseSeekPairCount = 0;
PhaseGridSearchWorkspace gPhaseGridSearchWorkspace;
int gPhaseGridSearchRunning = 0;

// Only reads the two flags; whoever starts a search sets its own flag afterwards.
bool phaseSearchesBusy() {
    return gPhaseGridSearchRunning != 0 || gPhaseSeekRunning != 0;
}

void applyPhaseGridSearchDefaults() {
    gBatchPhaseSeekPanel = 0;
    gBatchPhaseSeek2Panel = 0;
    gBatchPhaseSeek3Panel = 0;
    gBatchPsSaveRangePanel = 0;
    gBatchPsSaveRange2Panel = 0;
    gBatchPsPairRangePanel = 0;
    gPhaseSeekRegionOwner = 0;
    gPhaseSeekRegionCentres.clear();
    gPhaseSeekRegionPairs.clear();
    gPhaseSeekRegionCount = kDefaultPhaseSeekRegionCount;
    gPhaseSeekPairCount = 0;
    for (PhaseRowJob& job : gPhaseGridSearchWorkspace.jobs)
        job = PhaseRowJob{};
    // Atomics cannot be copied, so each flag is stored to in place.
    for (auto& flag : gPhaseGridSearchWorkspace.workerBusy)
        flag.store(0);
    gPhaseGridSearchWorkspace.workerIds = {};
    // Releases the score table, while the job records are reset where they stand.
    gPhaseGridSearchWorkspace.scoreArray.release();
    gPhaseGridSearchRunning = 0;
}
