#pragma once
// Automatic deisotoping (THRASH) of the current spectrum window: the run with its cluster
// result and progress panels, the deisotoping table and its report, and the result viewer.
#include <string>

// The run on the current window's record: the averagine table is read, the walk runs with
// the windows responsive, and every reported row goes to gThrashResults and the table.
void thrash();

// Ends a run: shows the table, tells when the cluster limit was reached, clears the stop
// flag and restores the panels.
void WrapUpThrash(int count, int maximum);

// Shows the stored cluster `result` (1-based index in gThrashResults) with the texts of
// table row `row` (1-based) on the cluster result panel.
void plot_peak(int row, int result);

// Writes the ".tpk" report of the table to path through the atomic writer. 0, or -1 after
// "File Error".
int writeThrashReport(const std::string& path);

// Removes table row `row` (1-based) with its stored result; the rows below are renumbered.
void deleteThrashRow(int row);

// Shows table row `row` (1-based) on the cluster result panel with the Previous and Next
// buttons, dimmed at the ends of the table.
void selectThrashRow(int row);
// Steps the shown row by `step` within the table and shows it.
void stepThrashRow(int step);

// Add to Table of the cluster result panel: the cluster its texts show becomes a new table row
// (numbers read after each text's label), with the model pattern of its monoisotopic m/z
// and charge as the row's stored result. 0, or -1 when nothing was added.
int addClusterToTable();

// The peak list of the table: "ORVEX data file: " with dataPath, "Thrash Peaks :", the row
// count, and per row its numbers and texts as in the report.
std::string peakListText(const std::string& dataPath);
// Adds the peak list to the end of path (a new file when there is none) through the atomic
// writer and prints the file. 0, or -1 after a message.
int savePeakList(const std::string& path);

// Analyze > Thrash...: the cluster result panel with its Start button.
void thrashMenuCommand();
// Analyze > Display THRASH Peaklist: the deisotoping table.
void displayThrashPeaklistCommand();

// Start (control 9) of the cluster result panel: runs the deisotoping with Close dimmed.
int ThrashCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Stop (control 3) of the cluster result panel: asks the running walk to stop.
int SilentCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// The deisotoping table panel's table and buttons: select a row, save the report, delete a
// row, close.
int PeakCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Close box of the deisotoping table panel.
int PeakClose(int panel, int event, void* callbackData, int eventData1, int eventData2);
// Previous, Next, Add to Table (and Stop, Close) of the cluster result panel; on any event the
// step buttons are first dimmed at the ends of the table.
int MassCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
