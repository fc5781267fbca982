#pragma once
// The Kendrick analysis as the panels show it, and the commands of the Kendrick panel.
//
// KendrickCalculate runs the analysis of formula/kendrick.h on a spectrum record and shows
// the result in the list KENDRICK_NUMBER of the panel KENDRICK ("Kendrick Peaks Found") and
// in the table KENDRICK2_TABLE of the page KENDRICK2 of PETRO ("Petro Panels").
// KendrickCallback is the callback of that list and of the panel's buttons: selecting
// series, labels on the spectrum graph, handing the checked peaks to the calibration table,
// locating a peak in the peak list, the Kendrick report and closing.
//
// The list and the series tables describe the spectrum analysed last, while the commands act
// on the current spectrum (gCurrentSlot): every record number, peak index or row that a
// command takes from the list is checked against the current record's arrays, and a command
// that finds one out of range does nothing.
//
// Everything runs on the user-interface thread.
#include <functional>
#include <string>
#include <vector>

#include "formula/formula_options.h"
#include "formula/kendrick.h"
#include "spectrum/spectrum_record.h"

// Handles of the first four pages of PETRO's tab control, taken by every analysis together
// with gKendrickTablePage (their tables belong to the petroleomics tables); -1 while PETRO
// is not loaded.
extern int gCarbonNumPage; // CARBONNUM
extern int gClassPage;     // CLASS
extern int gDbeNumPage;    // DBENUM
extern int gProcessedPage; // PROCESSED

// ---------------------------------------------------------------- the series state

// The Kendrick settings of the panel a Kendrick analysis runs from: the peak list PEAKLIST2
// (KENFIT, ABUNHI, ABUNLO, the percentages divided by 100) or the calibration panel
// (CALIBRATE's three); KendrickSettings' own for any other panel. The one place a panel's
// Kendrick settings are read.
KendrickSettings kendrickSettingsOfPanel(int panel);

// runKendrickAnalysis (formula/kendrick.h) keeping its series tables and counts in the
// series globals of program/formula_state.h; the ranking of the series assignment
// (gKendrickRanking) is dropped, as it indexed the blocks just replaced. Returns 0, or -1
// when the blocks cannot be allocated; then the record and the globals stay as they were.
int runKendrickAnalysis(SpectrumRecord& record, const KendrickSettings& settings);
// growKendrickRecord (formula/kendrick.h) with the given settings, setting
// gKendrickEvenSeriesCount and gKendrickOddSeriesCount. Returns 0.
int SortKendrick2(SpectrumRecord& record, double tolerancePpm, double upperFraction, double lowerFraction,
                  double ch2Step = kKendrickCh2Step);
// Sets gKendrickOddSeriesStart and gKendrickEvenSeriesStart from the record's sorted blocks
// (setKendrickSeriesTables, formula/kendrick.h).
void Set_KMD_series_by_flag(const SpectrumRecord& record);

// ---------------------------------------------------------------- the analysis

// The Kendrick analysis of the first peakCount peaks of record: loads KENDRICK (or clears
// its list) and places it, loads a fresh PETRO, builds the blocks and series, fills
// KENDRICK2_TABLE and KENDRICK_NUMBER, and shows KENDRICK when display is non-zero. The
// settings are those of panel: the peak list's (PEAKLIST2_KENFIT, _ABUNHI, _ABUNLO), the
// calibration panel's (CALIBRATE_...), or 1.0 ppm and 50 % / 50 % for any other panel. The
// block sizes are written through oddCount and evenCount. slot is not used and the series
// are always grown (grow). Returns 0, or -1 when the blocks cannot be allocated; then the
// record, the series tables, the list and the table keep what they held.
int KendrickCalculate(int peakCount, SpectrumRecord& record, int display, int panel, int slot, int& oddCount,
                      int& evenCount, int grow);

// An analysis already made and installed in record (its blocks and their counts, as the
// processing road leaves them) shown as KendrickCalculate shows its own: KENDRICK loaded or
// its list cleared and placed, a fresh PETRO, the series tables and counts of series made
// the program's, KENDRICK2_TABLE and KENDRICK_NUMBER filled; KENDRICK shown when display
// is non-zero.
void showKendrickAnalysis(SpectrumRecord& record, KendrickSeries series, int display);
// A series found by findAbundKendrick (Find Abund, or Next Abund with nextMax) shown in the
// Kendrick list of panel: every row unchecked, the series' rows checked (those inside
// [low, high] when windowOn; otherwise the mass window shows -1 and -1), the list scrolled
// to it, its abundance sum and number in KENDRICK_CURR_K_ABUN and KENDRICK_CURR_GROUPNUM.
void showKendrickAbundSeries(int panel, const KendrickAbundResult& best, bool windowOn, double low,
                             double high, bool nextMax);
// What Quick Cal does before its candidate search: the single-peak calculator loaded afresh
// (element preferences applied, placed), set on the first checked row of the Kendrick list
// of panel (row 0 when none is checked): its m/z, block, record, ion mode, "Add Series"
// offered and the mass accuracy (2 ppm on a spectrum recalibrated from a filled table, else
// 10). Returns the calculator, or 0 when the row names no record of the current spectrum
// (the calculator stays loaded and hidden) or the calculator could not be loaded.
int openQuickCalibrationCalculator(int panel);

// ---------------------------------------------------------------- the Kendrick panel

// Callback of KENDRICK_NUMBER and the buttons of KENDRICK. Returns 0, or -1 when "Calibrate
// Ref File" is abandoned (no reference file read, or the calibration table refused the peaks).
int KendrickCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// What the button control of KENDRICK does (Label, Labels Off, Close, Calibrate, Calibrate Ref
// File, Quick Cal, Find Max, Next Max, Locate, the three saves), with panel as the Kendrick
// panel; the callback and the panels that offer the same buttons call it. Other controls:
// nothing, 0. Returns as KendrickCallback.
int runKendrickButton(int panel, int control);
// The Kendrick analysis and Close as the peak commands reach them by name
// (kPeakListKendrickCallback and kCloseKendrickCallback of peaks/commands/peak_list.h):
// KendrickCalculate of the record given as callbackData (a SpectrumRecord*; none: nothing)
// for the peak-list panel `panel`, with the display on, the current slot, growing tables
// and gMaxDbe reset first; and closeKendrickPanel. Both return 0.
int PeakListKendrick_callback(int panel, int control, int event, void* callbackData, int eventData1,
                              int eventData2);
int CloseKendrick_callback(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
// "Close": discards the calculators, PETRO and KENDRICK; with a calculator open the current
// record's Kendrick blocks and the series ranking go with them. Returns 0.
int closeKendrickPanel();

// Checks the series block of the list that holds row (a double-click); on a row that is not
// a data row it unchecks that row only. Returns 0.
int SelectKendrickSeries(int panel, int control, int row);
// Unchecks the series block that holds row; on a row that is not a data row just that row.
int DeSelectKendrickSeries(int panel, int control, int row);
// From startRow down, checks every data row of startRow's series whose m/z lies in
// [lowMz, highMz]; another data row at or above lowMz ends the walk. Returns 0.
int CheckSelectKendrickPeaks(int panel, int control, int startRow, double lowMz, double highMz);

// Deletes every row of CALIBRATE_TABLE whose "Theoretical" cell (column 3) is 0 or less,
// writes the number of rows left into CALIBRATE_POINTS and returns it.
int RemoveUnassignedCalPeaks();

// ---------------------------------------------------------------- the report

// Writes the Kendrick report of record (formula/kendrick.h) in layout 0 absolute,
// 1 relative or 2 calibration. Naming mode 0 asks for the file ("Print Peaks To File");
// other modes derive it from sourcePath and copy it into pathWritten when given. Returns
// 0, also after "File Error" told the user that the file could not be written; -1 when the
// dialog was cancelled.
int SaveKendrick(int namingMode, const std::string& sourcePath, SpectrumRecord& record,
                 std::string* pathWritten, int layout);

// ---------------------------------------------------------------- helpers no command uses

// True when the list row's text is empty.
bool IsListRowLabelBlank(int panel, int control, int row);
// Clears the calibrant mark of every peak of the slot's record.
void ClearAllCalibrantPeaksFromPeaklist(int slot);
// Numbers the flagged peaks whose theoretical m/z exceeds 0.1 as 0, 1, 2 ... in peak order
// and clears every other peak's flag and number.
void RenumberAllValidCalibrantPeaks(SpectrumRecord& record);
// Unchecks the first count rows of the peak list and clears those peaks' calibrant marks
// (peaks of the current record).
void UncheckAllPL(int count);
// Checks the peak-list row of every checked Kendrick row whose peak the current record has.
void SelectPL_fromKendrick();
