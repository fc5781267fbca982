#pragma once
// The batch subsystem's state: what the batch tools keep between runs. Each global starts at
// the default written beside it; applyBatchDefaults() puts every one back (start-up, test
// fixtures).
#include <map>
#include <string>
#include <vector>

#include "spectrum/spectrum_record.h"

// ---------------------------------------------------------------- start-up values

inline constexpr int kDefaultRephaseFileCount = 0;
inline constexpr int kDefaultPhaseSeekRegionCount = 0;
inline constexpr int kDefaultBatchStop = 0;
inline constexpr int kDefaultBatchQfdPanel = 0;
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

// The batch stop request: 1 asks the running batch to stop before its next file. Written by
// StopBatch_Callback (the Stop buttons of the batch panels, 1 on Yes, 0 on No); the batch
// runs clear it when they start and test it before each file.
extern int gBatchStop;
// Handle of the panel BATCHQFD ("Batch QFD File Processing"), 0 while none is loaded. Written
// by File > "Batch File Processing" > "Trevalon QFD Files..." and by the panel's Cancel.
extern int gBatchQfdPanel;
// The file lists the batch panels hold, by panel handle: the paths chosen in the file dialog,
// sorted by name. Written by the batch menu when it loads a panel; released by the panel's
// Cancel (and by the end of a run); read by the run.
extern std::map<int, std::vector<std::string>> gBatchFileLists;
// The working record of the batch run over transient files: the file in work, its spectrum
// and its picked peaks. Written by the run for every file; read by the batch peak-list
// writers (SavePeakList, SavePeakListBaseline, SaveAutoCalPeakList).
extern SpectrumRecord gBatchRecord;
// The working record of the batch run over frequency files, and the thresholds the run stores
// with it for its peak lists (the panel's FPNOISETHRESD and FPTHRESD). Written by the run for
// every file; read by its peak-list writers.
extern SpectrumRecord gBatchQfdRecord;
extern double gBatchQfdNoiseThreshold;
extern double gBatchQfdPeakThreshold;
// 1 when the file in work failed (read, processing, peak list or table write); the batch run
// counts the file as failed and clears it.
extern int gBatchFileFailed;
// 1 while a batch run over transient or frequency files is going (set and cleared by the run;
// a second Process pressed meanwhile does nothing).
extern int gBatchRunning;

// ---------------------------------------------------------------- defaults

// Puts every global of this header to its start-up value (the file lists emptied, the
// working record cleared).
void applyBatchDefaults();
