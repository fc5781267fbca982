#pragma once
// File > "Batch File Processing": the file selection that opens the batch panels BATCH and
// BATCHQFD, the callbacks that keep those panels' controls consistent, the quiet-batch
// panel's Cancel and the Stop buttons of the batch panels.
//
// Everything here runs on the user-interface thread.
#include <string>
#include <vector>

// ---------------------------------------------------------------- menu

// The batch submenu: "Trevalon DAT Files..." selects transient files and opens BATCH,
// "Trevalon QFD Files..." selects frequency files and opens BATCHQFD, "Save Files as .QFD"
// prepares the re-phasing panel REPHASEQFD; the PeakPick items have no action.
void MenuBatchCallback(int menuBar, int menuItem, void* callbackData, int panel);
// File > "Batch File Processing" > "Petro Files": the item is removed at start-up; the
// callback has nothing to do.
void BatchPetroCallback(int menuBar, int menuItem, void* callbackData, int panel);

// BATCH's processing controls ("Truncations", "Zerofills", "Apodization", "Baseline
// Correct") start from Spectrum > Process Options when the menu opens the panel; what the user
// then changes there is what the run processes with.
void showProcessOptionsOnBatchPanel(int panel);

// The comparison of two paths for the sort of the selected files: the paths upper-cased,
// byte by byte. Negative, 0 or positive as a is before, equal to or after b.
int SortByName(const std::string& a, const std::string& b);
// Sorts a list of paths with SortByName (ascending, case-insensitive).
void sortFileListByName(std::vector<std::string>& paths);

// The file list a batch panel holds (empty for a panel without one).
const std::vector<std::string>& batchFileList(int panel);
// Releases the file list of a batch panel and sets its NUMFILES to 0.
void releaseBatchFileList(int panel);

// ---------------------------------------------------------------- panel callbacks

// CANCEL of BATCH and BATCHQFD: releases the panel's file list, clears the wait cursor and
// discards the panel.
int CancelBatch(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// FPRELATIVE: absolute thresholds show 6 decimals, relative ones 1.
int RELvABSCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// The quiet panel's CANCEL: the run goes on visibly (BATCH and the main window shown again,
// the quiet panel discarded, SILENT cleared).
int QuietBatchCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// FINDPEAKS and FINDPEAKSIG of BATCH; FINDPEAKS of BATCHQFD; THRASH (acts on BATCH).
int FindPeaksCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int FindPeaksQFDCallback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int ThrashPeaksCallback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
// The Stop buttons of the batch panels: asks whether to stop and keeps the answer in
// gBatchStop (1 yes, 0 no).
int StopBatch_Callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Peak finding on (1) or off (0) on gBatchPanel and on gBatchQfdPanel; THRASH on or off on
// gBatchPanel.
void DimPeakBatchPanel(int state);
void DimPeakQFDBatchPanel(int state);
void DimThrashBatchPanel(int state);

// Binds the callbacks above by name.
void registerBatchPanelCallbacks();
