#pragma once
// The hit assignment as the panels drive it: cutting old formulas out of the Kendrick list
// (what the assignment reads from the calculators is in calculator_values.h), and the
// two no-hit commands of PETRO, which walk the analyst through the series that still have
// no formula, one at a time, in the single-peak calculator.
//
// Everything runs on the user-interface thread.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "formula/commands/calculator_values.h"
#include "formula/hit_assignment.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// 0 while the analyst works on one no-hit series; the calculator's "Update Assignment",
// "Assign No Hit" and "Exit" set it to 1.
extern int gFixNoHitStepDone;
// 1 ends the no-hit walk; the walk sets it to 0 when it starts, the calculator's "Exit" to 1.
extern int gFixNoHitStop;

// Binds FixNoHitManualCallback and FixNoHitAutoCallback by name.
void registerHitAssignmentCallbacks();

// ---------------------------------------------------------------- the Kendrick list

// Rewrites the KENDRICK_NUMBER row that shows the first record of every series of both
// blocks (odd block first): rewrite gets the row's text and that record and gives the new
// text; the row keeps its value. Rows and records the list or the record does not hold are
// passed over.
void rewriteSeriesHeadRows(
    const SpectrumRecord& record,
    const std::function<std::string(const std::string&, const KendrickRecord&)>& rewrite);

// Cuts the formula columns (from the first column code ESC "p500l" on) off the row of every
// series head of both blocks in KENDRICK_NUMBER, keeping each row's value. The rows follow
// the list's layout: blank rows between series, the asterisk row only when the odd block has
// records. Returns 0 (also when the Kendrick panel is not loaded).
int remove_formulas_frompanel(const SpectrumRecord& record);

// ---------------------------------------------------------------- no-hit fixing

// Walks the Kendrick table (page, control) from `row` to its last row for a series without a
// formula: rows of the same "Group Fit" (column 10) form a run; where a run reaches
// max(minimum, 2) rows its "DBE" (column 11) is tested once; not a number: that cell becomes
// the active cell, row is set to it and 0 is returned. The divider between the blocks (row
// odd record count + 1, when it holds no record) is skipped and ends the run. Nothing found:
// row 0, returns 1.
int FindNoHitSeries(int page, int control, int& row, int minimum, const SpectrumRecord& record);

// Opens the single-peak calculator afresh on the record of the table's active row (its
// "Number" and "Odd/Even"), at (gFormulaSinglePanelTop, gFormulaSinglePanelLeft), with its
// m/z, array, index and opener 0, shows it and runs its "Calculate Formula". The calculator's
// close box keeps working while the program is busy. Returns 0; -1 when the row names no
// record of the block or the panel cannot be loaded.
int FixNoHit(int page, SpectrumRecord& record);

// PETRO_FIXNOHITMAN, on a commit: hides PETRO and the peak list and offers each series without
// a formula (at least PETRO_MINLIMIT rows) in the calculator, waiting while the analyst
// assigns, assigns no hit or exits; the program stays busy meanwhile (other commands and
// closing windows wait, the calculator stays usable). Closing the calculator's window ends
// the walk like "Exit". Returns 0.
int FixNoHitManualCallback(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
// PETRO_FIXNOHITAUTO, on a commit: hides PETRO and the peak list and shows MOLECAL with its
// "Calculate No Hits Formula" button in place of "Calculate Formula" and "Continue". Returns 0.
int FixNoHitAutoCallback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
