#pragma once
// The batch runs of the batch panels' "Process" buttons: every file of the panel's list is
// read, processed, peak-picked and written as a peak list, or auto-calibrated against a
// reference-mass list with its calibrated peak list and a row in each of five summary
// tables; on request the most abundant peak of each include window of each file goes into
// a maximum-peak table with per-group statistics.
//
// Start takes the run's settings once (batch_run_settings.h): the panel's values, and for the
// transient run Spectrum > Process Options with the panel's "Truncations", "Zerofills" and
// "Apodization" in their place. It writes them as "Batch Settings.txt" into the folder of the
// list's first file (the frequency run: its chosen output folder), where the summary tables
// of the auto-calibration go. The run reads only that copy: it writes no setting of the
// program, and its peak lists and calibration table are its own hidden ones, so the user's
// "Peaks Found" list, calibration panel and settings stay as they were.
//
// Every file goes one road: a pool of workers (gBatchWorkerCount; one per processor by
// default) reads, processes and picks each file in its own record, a bounded number of files
// ahead, and writes and syncs its plain peak list, which a worker names in list order when the
// run comes to the file (batch/batch_list_namer.h; its folder synced beside the workers); the
// run commits the files on the user-interface thread strictly in list order (status texts,
// messages, auto-calibration and its lists, table rows, counters), so that its outputs and
// popups are those of a run that did every file there. A reader that asks the user (Zov
// transients, Thermo scans, the detect mode of an unversioned data file) reads its file on the
// user-interface thread when the run comes to it; the record then goes to the workers like any
// other. The run processes pending events before each file and while it waits for a worker, so
// the window stays live and the Stop button (StopBatch_Callback, gBatchStop) ends the run
// before the next file; files not yet committed are then dropped. Start and Cancel of the
// running panel are dimmed and the program is busy while it runs.
//
// A file that fails (its read, its pick range, its auto-calibration, a write) is told in a box
// that names it under the message's text (a reader on the user-interface thread shows its own
// box); a quiet run, meant to be left alone, shows no such box and stays quiet. Either way the
// closing message counts the files processed, failed and not reached and lists each failed
// file with its cause. A write that the disk refuses for lack of space or permission ends the
// run after that file with one message naming the folder; the files done keep their outputs.
#include <string>
#include <vector>

#include "batch/batch_run_settings.h"
#include "spectrum/spectrum_record.h"

// "Process" of BATCH: the run over transient files. Commit only; 0, or -1 when the
// reference-mass file of the auto-calibration cannot be opened.
int StartBatch(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// "Process" of BATCHQFD: the run over frequency files.
int StartBatchQFD(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The settings a run takes when Process is pressed: from BATCH (and Spectrum > Process
// Options with BATCH's "Truncations", "Zerofills" and "Apodization" in place of its own),
// and from BATCHQFD with the output folder chosen before (empty: none).
BatchRunSettings readBatchSettings(int panel);
BatchRunSettings readBatchQfdSettings(int panel, const std::string& outputFolder);

// The reference masses of the auto-calibration: with an empty path asks for the file
// ("Choose calibration reference file to use", "*.ref"). 1 (count 0 when cancelled), or -1
// after "Calibration error" / "Could not open calibration data file".
int openCalFile(int& count, std::vector<double>& masses, const std::string& path);

// The PEAKLIST_MZ items of a run's peak list after the fit: label "%f" of the calibrated m/z,
// value its point under the record's (new) calibration; updatePeaklistQFD on gBatchQfdRecord.
void updatePeaklist(int peakListPanel, const SpectrumRecord& record, double a, double b);
void updatePeaklistQFD(int peakListPanel, double a, double b);
// The run's PEAKLIST2 rebuilt from its PEAKLIST. The maximum abundance of the file stays
// with the run (its calibrated list prints its abundances against it); the program's
// gNoWindowMaxAbundance, which the user's peak list reads, is left alone.
void updatePeaklist2(float maxAbundance);
void updatePeaklist2QFD(float maxAbundance);

// Registers StartBatch and StartBatchQFD.
void registerBatchRunCallbacks();
