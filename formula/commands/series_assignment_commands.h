#pragma once
// The series formula assignment as panel commands, and the views it refreshes.
//
// calcform3 ("__Calculate Formula" of the series calculator MOLECAL) and calcform4
// ("__Calculate No Hits Formula") read MOLECAL (and PETRO_MINLIMIT), run the pass of
// formula/series_assignment.h with find_masses as the member search, and refresh the
// Kendrick list KENDRICK_NUMBER, the Kendrick table KENDRICK2_TABLE (columns "DBE",
// "Class", "Molecular Formula", "ppm Error") and the statistics on KENDRICK and PETRO.
//
// The table's rows are addressed as the record's blocks: record i of the odd block is row
// i + 1, record i of the even block row (odd record count) + i + 1. That holds while the
// black divider row between the blocks is out of the table, so every rewrite of these
// columns runs between RemoveDividers and InsertDividers.
//
// Everything runs on the user-interface thread.
#include "formula/series_assignment.h"
#include "spectrum/spectrum_record.h"

// ---------------------------------------------------------------- the pass on the program's ranking

// runSeriesAssignment (formula/series_assignment.h) on gKendrickRanking; also sets
// gFormulaTolerancePpm to the pass's tolerance.
SeriesAssignmentStatistics runSeriesAssignment(SpectrumRecord& record,
                                               const SeriesAssignmentSettings& settings,
                                               const SeriesMemberSearchFn& searchMember, ReportSink& sink);

// ---------------------------------------------------------------- the passes

// The ordinary pass, for event 1 only (any other event: nothing). unused is not read;
// record is a copy of the current record (its Kendrick blocks are shared with it). Hides
// PETRO, KENDRICK and MOLECAL, ranks the series anew (gKendrickRanking), searches one
// member of each series not yet assigned and, with "Isotope assigned top down only" on,
// confirms its isotope partners; then shows the statistics and the refreshed list and table
// and brings KENDRICK back with PETRO active. Returns 0 (also when MOLECAL is not loaded:
// then nothing happens).
int calcform3(int event, int unused, SpectrumRecord record);

// The pass over the series still without a hit: as calcform3, but on the ranking of the
// last calcform3 (none: nothing is assigned), skipping series whose last index minus first
// index is below PETRO_MINLIMIT ("Min Number"), and without isotope confirmation.
int calcform4(int event, int unused, SpectrumRecord record);

// ---------------------------------------------------------------- the views

// Appends each series head's label to its row of KENDRICK_NUMBER (after the column code
// ESC "p500l"; a row never grows past 259 characters; the row keeps its value) and writes
// columns 11 ("DBE"), 12 ("Class") and 13 ("Molecular Formula", texts cut to 59
// characters) of KENDRICK2_TABLE. timing and startTime are not used. Returns 0.
int display_formula(int timing, double startTime, const SpectrumRecord& record);

// Rewrites columns 11 ("DBE", not a number for a record without a hit), 13 (the label, empty
// without a hit) and 16 ("ppm Error", not a number without a hit) of KENDRICK2_TABLE with
// plain text in the default colour, then marks in dark red bold every error outside
// +-tolerance (MOLECAL_MASS_ACCURACY; gFormulaTolerancePpm while MOLECAL is closed), and in
// red bold the "Molecular Formula" of every series member lying more than one CH2 above
// the member before it (a gap in the series). Returns 0.
int display_error(const SpectrumRecord& record);

// Takes the black divider row between the blocks (row odd record count + 1) out of
// KENDRICK2_TABLE; row receives its row number and flag 0. When that row holds a record
// (or the table is not there) nothing is deleted and row receives 0, so that InsertDividers
// adds nothing. Returns 0.
int RemoveDividers(const SpectrumRecord& record, int& flag, int& row);

// Inserts one text row at row of the table (page panel, table control), paints its cells
// black and gives it the height 12. A row below 1 inserts nothing. Returns 0.
int InsertDividers(int row, int panel, int table);

// The statistics in the indicators of KENDRICK (RMS, RMS outlier, both percentages) and of
// PETRO (the same four and "Number Assigned"), on the panels that are loaded.
void showSeriesAssignmentStatistics(const SeriesAssignmentStatistics& statistics);

// The views as the calculators refresh them after a single-peak assignment:
// The divider row of KENDRICK2_TABLE out (its row remembered) and back in at that row.
void removeKendrickDividers(const SpectrumRecord& record);
void restoreKendrickDividers();
// RMS error, its outlier and both percentages of record on KENDRICK and PETRO.
void showAssignmentStatistics(const SpectrumRecord& record);
// The records of a series as the last ranking holds them (odd: the odd block; indexes from
// 0) into first and last; false when the ranking has no such series.
bool rankedSeriesRange(int odd, int series, int& first, int& last);

// ---------------------------------------------------------------- callbacks

// MOLECAL_CALC_FORM ("__Calculate Formula"), on a commit event: with "Save panel settings"
// on the calculator's limits go to their preference page; then calcform3 on a copy of the
// current record. Returns 0.
int calc_form(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// MOLECAL_CALC_NOHITS ("__Calculate No Hits Formula"), on a commit event: the same copy of
// the limits, "Calculate Formula" back in place of this button, then calcform4. Returns 0.
int calc_form_nohits(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// MOLECAL_CONTINUE ("__Continue Batch Petro Analysis"): the batch petroleomics is not part of
// the program; does nothing and returns 0.
int ContinueBatchPetro_callback(int panel, int control, int event, void* callbackData, int eventData1,
                                int eventData2);

// Binds calc_form, calc_form_nohits and ContinueBatchPetro_callback by name.
void registerSeriesAssignmentCallbacks();
