#include "program/batch_state.h"

std::vector<std::string> gRephaseFileList;
int gRephaseFileCount = kDefaultRephaseFileCount;
int gPhaseSeekRegionCount = kDefaultPhaseSeekRegionCount;
int gBatchStop = kDefaultBatchStop;
int gBatchQfdPanel = kDefaultBatchQfdPanel;
std::map<int, std::vector<std::string>> gBatchFileLists;
SpectrumRecord gBatchRecord;
SpectrumRecord gBatchQfdRecord;
double gBatchQfdNoiseThreshold = 0.0;
double gBatchQfdPeakThreshold = 0.0;
int gBatchFileFailed = 0;
int gBatchRunning = 0;

void applyBatchDefaults() {
    gRephaseFileList.clear();
    gRephaseFileCount = kDefaultRephaseFileCount;
    gPhaseSeekRegionCount = kDefaultPhaseSeekRegionCount;
    gBatchStop = kDefaultBatchStop;
    gBatchQfdPanel = kDefaultBatchQfdPanel;
    gBatchFileLists.clear();
    gBatchRecord = SpectrumRecord{};
    gBatchQfdRecord = SpectrumRecord{};
    gBatchQfdNoiseThreshold = 0.0;
    gBatchQfdPeakThreshold = 0.0;
    gBatchFileFailed = 0;
    gBatchRunning = 0;
}
