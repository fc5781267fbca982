#pragma once
// The quick calibration from a Kendrick series, on the single-peak calculator MOLECALUNO
// that the Kendrick panel's quick calibration opened on the first checked series member.
//
// "Replace CalTable with Series" (MOLECALUNO_RECAL) assigns the chosen candidate and replaces
// the calibration table with the checked series members matched to a CH2 ladder upwards from
// the candidate's theoretical m/z. "__Make Cal List, Recal, & Apply" (MOLECALUNO_RECAL_2) does
// the same and then runs the calibration panel's Calculate and applies the fit. "Add Series to
// CalTable" (MOLECALUNO_RECAL_3) adds the checked members, each with its CH2 homologue of the
// candidate, to the calibrants already in the table. With "Next" on, the next most abundant
// series is selected afterwards and a fresh calculator opened on it.
//
// The calibration table's fillers and the apply come through the Kendrick calibration hooks
// (formula/commands/kendrick_commands.h). Everything runs on the user-interface thread.
#include <vector>

#include "formula/formula_search.h"
#include "formula/hit_assignment.h"
#include "peaks/calibration.h"
#include "spectrum/spectrum_record.h"

// Callback of MOLECALUNO_RECAL and MOLECALUNO_RECAL_2, commit event only. Returns -1 when the
// user declines to have the table's values removed, else 0.
int RecalKendrick_callback(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);

// Callback of MOLECALUNO_RECAL_3, commit event only. Returns 0.
int AddKendrickSeries_callback(int panel, int control, int event, void* callbackData, int eventData1,
                               int eventData2);

// Builds the calibration table from the checked series peaks of the Kendrick panel and the CH2
// ladder from MOLECALUNO_THEORMASS up to the smaller of MOLECALUNO_UPMASS and the record's
// pickEndMz (which becomes gPeakSearchEnd). replace non-zero first unchecks the peak list and
// clears every calibrant mark. walking, mode and apply are not used by the quick calibration
// (pass -1, 0, 0). Returns 0, or -1 when nothing was built: a Kendrick list of fewer than two
// rows, no candidate chosen, or the table filler refused the peaks.
int FinishQuickCalNew(int walking, int mode, int apply, int replace, SpectrumRecord& record);

// What a fresh single-peak calculator, as the quick calibration opens one (element
// preferences applied), gives the candidate search and the assignment: the search limits,
// "Sort", the upper mass of the CH2 ladder and the assignment options.
struct QuickCalibrationSettings {
    FormulaSearchSettings formula;
    bool sortByError = true;
    double upMass = 0.0;
    HitAssignmentOptions hitAssignment;
};
// Reads them from a calculator loaded for the purpose and discarded again; the program's
// calculator (gFormulaSinglePanel) is left as it is.
QuickCalibrationSettings freshQuickCalibrationSettings();

// A replacement of the calibration table by the checked series, already made for record (the
// chosen candidate assigned, the calibrants marked in the record: the processing road),
// shown as "Replace CalTable with Series" shows its own: the calculator's list emptied and
// its theoretical m/z theoreticalBase, the peak list's rows of the checked series members
// checked and the others unchecked, the calibration table's rows (showCalibrationRows with
// inputMz), then the panels as the command leaves them (with "Next" on, the next series).
void showSeriesCalibration(SpectrumRecord& record, double theoreticalBase,
                           const std::vector<CalibrationRow>& rows, double inputMz);

// Binds the two callbacks by name.
void registerQuickCalibrationCallbacks();
