#pragma once
// What a batch run did, for the message that closes it: how many files were processed, how
// many failed and how many the run never reached (a Stop, or a disk that could not take the
// outputs), then each failed file with its cause.
#include <string>
#include <vector>

// One file that failed and why, in the words of the message that told it.
struct BatchFileFailure {
    std::string fileName; // without its folder
    std::string cause;
};

// The failed files the closing message lists by name; the rest are counted.
inline constexpr int kBatchListedFailures = 20;

// The closing text: firstLine, then "Files processed: %d", "Files failed: %d" and "Files not
// reached: %d" on lines of their own, then, when the run stopped at a write, stopReason, then
// the first kBatchListedFailures failures as "name: cause" and "... and %d more failed files"
// for the others. Line breaks within a cause become spaces.
std::string batchRunSummaryText(const std::string& firstLine, int processed, int notReached,
                                const std::vector<BatchFileFailure>& failures,
                                const std::string& stopReason = {});

// Why an auto-calibration could not calibrate a file, after the reference masses: how many of
// them had a peak within the tolerance and the error of the nearest peak to any of them, in
// ppm (NaN: the file had no peak to match, "no peaks to match").
std::string batchCalibrationMissText(int referencesWithinTolerance, int referenceCount,
                                     double nearestErrorPpm);

// Whether a failed write with this error number stops a run: the disk is full (ENOSPC,
// EDQUOT) or the folder cannot be written (EACCES, EROFS, EPERM), so every later file would
// fail the same way.
bool batchWriteStopsRun(int error);
