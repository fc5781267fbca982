#include "program/batch_state.h"

#include "program/phase_optimiser_state.h"

std::vector<std::string> gRephaseFileList;
int gRephaseFileCount = kDefaultRephaseFileCount;
int gPhaseSeekRegionCount = kDefaultPhaseSeekRegionCount;

void applyBatchDefaults() {
    gRephaseFileList.clear();
    gRephaseFileCount = kDefaultRephaseFileCount;
    gPhaseSeekRegionCount = kDefaultPhaseSeekRegionCount;
    applyPhaseOptimiserDefaults();
}
