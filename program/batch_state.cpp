#include "program/batch_state.h"

#include "program/phase_optimiser_state.h"

std::vector<std::string> gRephaseFileList;
int gRephaseFileCount = kDefaultRephaseFileCount;
int gPhaseSeekRegionCount = kDefaultPhaseSeekRegionCount;
int gBatchStop = kDefaultBatchStop;
int gBatchQfdPanel = kDefaultBatchQfdPanel;
std::map<int, std::vector<std::string>> gBatchFileLists;
SpectrumRecord gBatchRecord;

void applyBatchDefaults() {
    gRephaseFileList.clear();
    gRephaseFileCount = kDefaultRephaseFileCount;
    gPhaseSeekRegionCount = kDefaultPhaseSeekRegionCount;
    gBatchStop = kDefaultBatchStop;
    gBatchQfdPanel = kDefaultBatchQfdPanel;
    gBatchFileLists.clear();
    gBatchRecord = SpectrumRecord{};
    applyPhaseOptimiserDefaults();
}
