#pragma once
// State of the batch tools that outlives one run.
#include <string>
#include <vector>

// Files queued for threaded re-phasing, and their number.
extern std::vector<std::string> gRephaseFileList;
extern int gRephaseFileCount;
// Number of m/z regions of the batch phase seeker.
extern int gPhaseSeekRegionCount;
