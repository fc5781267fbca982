/*
 * Stores the phase optimiser's panel handles, region lists and workspace, and returns them to
 * their start values. The reset does not wait for a run in progress, whose job records it would
 * overwrite.
 */
#include "program/phase_optimiser_state.h"

#include "program/batch_state.h"
#include "program/transform_state.h"

int gBatchPhaseSeekPanel = 0;
int gBatchPhaseSeek2Panel = 0;
int gBatchPhaseSeek3Panel = 0;
int gBatchPsSaveRangePanel = 0;
int gBatchPsSaveRange2Panel = 0;
int gBatchPsPairRangePanel = 0;
int gPhaseSeekRegionOwner = 0;
std::vector<float> gPhaseSeekRegionCentres;
std::vector<std::pair<float, float>> gPhaseSeekRegionPairs;
int gPhaseSeekPairCount = 0;
PhaseOptimiserWorkspace gPhaseOptimiserWorkspace;
int gPhaseOptimiserRunning = 0;

// True when either search runs. The answer claims nothing, so the caller still has to set its own
// running flag.
bool phaseSearchesBusy() {
    return gPhaseOptimiserRunning != 0 || gPhaseSeekRunning != 0;
}

void applyPhaseOptimiserDefaults() {
    gBatchPhaseSeekPanel = 0;
    gBatchPhaseSeek2Panel = 0;
    gBatchPhaseSeek3Panel = 0;
    gBatchPsSaveRangePanel = 0;
    gBatchPsSaveRange2Panel = 0;
    gBatchPsPairRangePanel = 0;
    gPhaseSeekRegionOwner = 0;
    // Lists and counts are separate variables, so both are reset to keep them in agreement.
    gPhaseSeekRegionCentres.clear();
    gPhaseSeekRegionPairs.clear();
    gPhaseSeekRegionCount = kDefaultPhaseSeekRegionCount;
    gPhaseSeekPairCount = 0;
    for (PhaseRowJob& job : gPhaseOptimiserWorkspace.jobs)
        job = PhaseRowJob{};
    for (auto& flag : gPhaseOptimiserWorkspace.workerBusy)
        flag.store(0);
    // Assigning an empty value resets the ids all at once.
    gPhaseOptimiserWorkspace.workerIds = {};
    gPhaseOptimiserWorkspace.scoreArray.release();
    gPhaseOptimiserRunning = 0;
}
