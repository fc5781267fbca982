/*
 * Defines the shared batch state, with an empty list and zero counts.
 */
#include "batch/batch_defaults.h"

std::vector<std::string> gRephaseFileList;
int gRephaseFileCount = 0;
int gPhaseSeekRegionCount = 0;
