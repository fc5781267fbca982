#pragma once
// The batch subsystem's state: what the batch tools keep between runs. Each global starts at
// the default written beside it; applyBatchDefaults() puts every one back (start-up, test
// fixtures).
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "batch/rephase_batch.h"
#include "platform/threads/thread_pool.h"
#include "spectrum/process_data.h"
#include "spectrum/spectrum_record.h"

// ---------------------------------------------------------------- start-up values

inline constexpr int kDefaultRephaseFileCount = 0;
inline constexpr int kDefaultBatchStop = 0;
inline constexpr int kDefaultBatchQfdPanel = 0;
// Workers of the batch runs over transient and frequency files: 0 takes one per processor.
inline constexpr int kDefaultBatchWorkerCount = 0;
// gRephaseFileList starts empty.

// ---------------------------------------------------------------- state

// Files queued for threaded re-phasing, and their number. Written by the batch re-phasing
// panels when files are chosen; read by the re-phasing run, which takes its copy of the list
// on the user-interface thread before its workers start.
extern std::vector<std::string> gRephaseFileList;
extern int gRephaseFileCount;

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
// The working record of the batch run over frequency files. Written by the run for every
// file; read by its peak-list writers, which print the panel's FPNOISETHRESD and FPTHRESD as
// the run took them (its pick options).
extern SpectrumRecord gBatchQfdRecord;
// 1 when the file in work failed (read, processing, peak list or table write); the batch run
// counts the file as failed and clears it.
extern int gBatchFileFailed;
// 1 while a batch run over transient or frequency files is going (set and cleared by the run;
// a second Process pressed meanwhile does nothing).
extern int gBatchRunning;
// The hidden peak lists of the file in work of a batch run over transient or frequency files
// (PEAKLIST and, with auto-calibration, PEAKLIST2), 0 while none is loaded. Loaded and
// discarded by the run for every file; read by its peak-list writers and its
// auto-calibration. The run never uses the peak lists of the program's own peak searches
// (gPeakListPanel, gPeakList2Panel), which the user may have open.
extern int gBatchPeakListPanel;
extern int gBatchPeakList2Panel;

// Workers the batch runs over transient and frequency files read, process and pick their files
// on (1 .. 64; 0 for one per processor). Read by the runs when Process is pressed; start-up
// leaves it 0, tests and the benchmark set it to compare runs on one and on many workers.
extern int gBatchWorkerCount;

// ---------------------------------------------------------------- threaded batch re-phasing

// The worker records of the threaded batch re-phasing and of the prephase pipeline: record k
// (k = 1 .. 32) of the design is gThreadProcessData[k - 1] and belongs to worker slot k. The
// fill routines write the options of the records on the user-interface thread before a run;
// while its busy flag is 1 a record belongs to its worker alone.
extern std::array<ProcessData, kRephaseRecordCount> gThreadProcessData;
// Busy flags of the worker slots: flag k - 1 is 1 while record k is being processed. Set by the
// coordinators (user-interface thread) only while 0; cleared by the worker as its last write
// (release), tested by the coordinator (acquire).
extern std::array<std::atomic<int>, kRephaseBusyFlagCount> gThreadActive;
// The six-thread pool of a run: made by the coordinator at the start of a run, discarded at its
// end; null between runs.
extern std::unique_ptr<thr::ThreadPool> gBatchThreadPool;
// Files finished in the current run of the threaded batch re-phasing (FilesDone4) and of the
// prephase pipeline (FilesDone): made with 0 at the start of a run by the coordinator, counted
// up by the workers under the lock, read by the coordinator under the lock, discarded at the end.
extern std::unique_ptr<RephaseDoneCounter> gFilesDone4;
extern std::unique_ptr<RephaseDoneCounter> gFilesDone;
// True while a coordinator runs (the panels' buttons must not replace the list meanwhile).
extern bool gRephaseRunActive;

// Access functions of the counters: make (value 0), discard, lock and give the value's address,
// unlock, store a value, and read it under the lock. Each returns 0 (the getters the value or
// the address; null or 0 while the counter does not exist).
int InitializeFilesDone4();
int UninitializeFilesDone4();
int* GetPointerToFilesDone4();
int ReleasePointerToFilesDone4();
int SetFilesDone4(int value);
int GetFilesDone4();
int InitializeFilesDone();
int UninitializeFilesDone();
int* GetPointerToFilesDone();
int ReleasePointerToFilesDone();
int SetFilesDone(int value);
int GetFilesDone();

// ---------------------------------------------------------------- defaults

// Puts every global of this header to its start-up value (the file lists emptied, the
// working record cleared).
void applyBatchDefaults();
