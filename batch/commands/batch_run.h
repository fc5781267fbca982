#pragma once
// The batch runs of the batch panels' "Process" buttons: every file of the panel's list is
// read, processed, peak-picked and written as a peak list, or auto-calibrated against a
// reference-mass list with its calibrated peak list and a row in each of five summary
// tables; on request the most abundant peak of each include window of each file goes into
// a maximum-peak table with per-group statistics.
//
// The numeric part of each file (read, processing, peak picking) runs on a pool of workers
// (gBatchWorkerCount; one per processor by default), each file in its own record, a bounded
// number of files ahead; the run commits the files on the user-interface thread strictly in
// list order (status texts, messages, peak lists, auto-calibration, table rows, counters), so
// that its outputs and popups are those of a run that did every file there. Thermo and Zov
// files, whose readers ask the user, and unversioned data files, whose detect mode is asked,
// are done wholly on the user-interface thread. The run processes pending events before each
// file and while it waits for a worker, so the window stays live and the Stop button
// (StopBatch_Callback, gBatchStop) ends the run before the next file; files not yet committed
// are then dropped. Start and Cancel of the running panel are dimmed and the program is busy
// while it runs.
//
// A file that fails (its read, its pick range, its auto-calibration, a write) is told in a box
// that names it under the message's text; a quiet run, meant to be left alone, shows no such
// box and stays quiet. Either way the closing message counts the files processed, failed and
// not reached and lists each failed file with its cause. A write that the disk refuses for
// lack of space or permission ends the run after that file with one message naming the
// folder; the files done keep their outputs.
#include <string>
#include <vector>

#include "batch/batch_autocal.h"

// "Process" of BATCH: the run over transient files. Commit only; 0, or -1 when the
// reference-mass file of the auto-calibration cannot be opened.
int StartBatch(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// "Process" of BATCHQFD: the run over frequency files.
int StartBatchQFD(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// One file of the transient run after reading (gBatchRecord): processing, peak picking and
// the plain peak list. maxAbundance receives the picker's window maximum.
void ProcessDataBatch(int panel, const std::string& path, int scanIndex, int decimals, int peakMode,
                      int snOption, int baselineOption, int autoCalibration, float peakThreshold,
                      float* maxAbundance);
// One file of the frequency run after reading (gBatchQfdRecord).
void ProcessQFDData(int autoCalibration, const std::string& path, int scanIndex, int decimals, int pickFlag,
                    int spare, int ignored, int autoCalibration2, int slot, int outputFolderFlag,
                    const std::string& outputFolder, float* maxAbundance);

// The reference masses of the auto-calibration: with an empty path asks for the file
// ("Choose calibration reference file to use", "*.ref"). 1 (count 0 when cancelled), or -1
// after "Calibration error" / "Could not open calibration data file".
int openCalFile(int& count, std::vector<double>& masses, const std::string& path);

// The auto-calibration of the record in work against the masses, on the panels of the run:
// checks the matched PEAKLIST_NUMBER items, fills CALIBRATE_TABLE, fits and applies the terms
// to the record and the peak lists. The result tells what happened; a failed fit is told to
// sink, too few matched peaks are left to the caller to tell.
BatchAutoCalResult autoCalibrateBatchRecord(SpectrumRecord& record, const std::vector<double>& masses,
                                            ReportSink& sink);
// The PEAKLIST_MZ items after the fit: label "%f" of the calibrated m/z, value its point
// under the record's (new) calibration.
void updatePeaklist(int peakListPanel, const SpectrumRecord& record, double a, double b);
// PEAKLIST2 rebuilt from PEAKLIST; gNoWindowMaxAbundance = maxAbundance.
void updatePeaklist2(float maxAbundance);

// Registers StartBatch and StartBatchQFD.
void registerBatchRunCallbacks();
