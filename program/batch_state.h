#pragma once
// The batch subsystem's state: what the batch tools keep between runs. Each global starts at
// the default written beside it; applyBatchDefaults() puts every one back (start-up, test
// fixtures).
#include <string>
#include <vector>

// ---------------------------------------------------------------- start-up values

inline constexpr int kDefaultRephaseFileCount = 0;
inline constexpr int kDefaultPhaseSeekRegionCount = 0;
// gRephaseFileList starts empty.

// ---------------------------------------------------------------- state

// The batch runs are not part of this build yet: start-up and the test fixtures are the only
// writers so far.
//
// Files queued for threaded re-phasing, and their number. To be written by the batch
// re-phasing panels when files are chosen, and read by the re-phasing run, which takes its
// copy of the list on the user-interface thread before its workers start.
extern std::vector<std::string> gRephaseFileList;
extern int gRephaseFileCount;
// Number of m/z regions of the batch phase seeker. To be written by its panel and read by
// the seeker's run.
extern int gPhaseSeekRegionCount;

// ---------------------------------------------------------------- defaults

// Puts every global of this header to its start-up value (the file list emptied).
void applyBatchDefaults();
