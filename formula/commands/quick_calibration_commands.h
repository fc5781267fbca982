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
// clears every calibrant mark. The quick calibration passes walking -1, mode 0, apply 0; other
// values set up the fit afterwards (applyQuickCalFitStage). Returns 0, or -1 when nothing was
// built: a Kendrick list of fewer than two rows, no candidate chosen, or the table filler
// refused the peaks.
int FinishQuickCalNew(int walking, int mode, int apply, int replace, SpectrumRecord& record);

// The fit stage after a table was built, which the quick calibration itself never asks for:
// a walking flag other than -1 sets CALIBRATE_WALKING to the flag and CALIBRATE_WALKTERMS to 2
// (modes 1 and 3) or 3 (modes 2 and 4; other modes leave it). With apply non-zero (the fit
// and its application are left to Calculate and Apply, which have callbacks of their own)
// mode 2 sets CALIBRATE_ABUNDWEIGHT to 1 and applies a walking calibration (ApplyCalibration,
// walking sub-mode 2), other modes set CALIBRATE_ABUNDWEIGHT to 0.
void applyQuickCalFitStage(int walking, int mode, int apply);

// ---------------------------------------------------------------- calibrant list steps

// Row r (from 1) of the table gives calibrant entry r - 1: peakIndex = column 1 - 1, frequency =
// column 2, theoretical m/z = column 3, measured m/z = column 4; calibrantPeakIndexes entry r - 1
// = column 1 - 1. The record's arrays are enlarged when they are too short. Returns the row
// count (0 for a table that cannot be read).
int FillInCalibrantIndexesFromCalTable(SpectrumRecord& record, int panel, int table);
// From entry firstFree on, one entry per checked row of the Kendrick list (kendrickPanel,
// listControl), in list order: p = the row's value (a peak index), m = that peak's m/z, the
// theoretical m/z = the CH2 homologue of the calculator's theoretical mass (theorMassControl)
// within 14.0 of m (-1.0 when no mass is chosen); frequency of peak p; calibrantPeakIndexes
// gets p. Rows naming no peak of the record are passed over. kenIndexControl, oddEvenControl
// and massAccuracyControl name the calculator's other controls of the series. Returns the
// first free entry after the new ones.
int FillInCalibrantIndexesFromKendrick(SpectrumRecord& record, int firstFree, int calculatorPanel,
                                       int kenIndexControl, int oddEvenControl, int theorMassControl,
                                       int massAccuracyControl, int kendrickPanel, int listControl);
// Appends one table row per flagged peak, in peak order (flag non-zero: only peaks whose
// theoretical m/z exceeds 0.1): Number = index + 1, frequency, theoretical m/z, m/z, 0,
// abundance, relative abundance, S/N; CALIBRATE_POINTS of the panel := the row count, which is
// returned.
int FillCalibrationTableInfoFromSpectrum(SpectrumRecord& record, int panel, int table, int flag);

// ---------------------------------------------------------------- older forms

// FinishQuickCalNew that keeps the peaks already flagged: no peak-list row is unchecked and no
// mark cleared whatever replace says, the table comes from FillCalTable44 on a copy of the
// record, and the ladder is built but matched to nothing. Then the fit stage. Returns 0 or -1
// as FinishQuickCalNew.
int FinishQuickCal44(int walking, int mode, int apply, int replace, SpectrumRecord& record);
// The older form of FinishQuickCalNew: the theoretical masses matched to the new table are the
// table's former theoretical masses together with the ladder (mergeLadderWithTable).
int FinishQuickCal(int walking, int mode, int apply, int replace, SpectrumRecord& record);
// FinishQuickCal44 with walking -1, mode 0, apply 0, replace 0 on the current record.
// Returns its result, -1 without a current record.
int PopulateNewDataFromKendrickTable();
// Flags the peaks that the table's rows name (column 1, from 1) and copies their theoretical
// m/z (column 3). Returns the number of peaks flagged.
int MarkAllCalibrantsFromCurrentCalTableAndAddCalMz(SpectrumRecord& record, int panel, int table);
// Deletes the table's rows and refills them from the flagged peaks with a theoretical m/z
// above 0.1 (FillCalibrationTableInfoFromSpectrum). Returns the row count.
int RedrawCalibrationTable(SpectrumRecord& record, int panel, int table);
// calibrantCount plus the number of checked rows of a list.
int CountAllCalibrants(const SpectrumRecord& record, int panel, int list);
// Refills the calibrant array from the table rows whose Number - 1 is named in
// calibrantPeakIndexes (calibrantPeakIndexCount of them), one entry per named index that a row
// holds, in index order. Returns the number of entries.
int PopulateCalibrationTable(SpectrumRecord& record, int panel, int table);
// Deletes every row of a table. Returns 0.
int WipeCalibrationControl(int panel, int table);
// Traces the calibrant peak indexes, twenty to a line.
void PrintOutCalibrantIndexes(const SpectrumRecord& record);
// Reads the calculator's m/z, theoretical mass and tolerance and collects the m/z of the peaks
// of the checked Kendrick rows, and uses none of it. Returns the number of m/z collected.
int MarkNewCalibrantsFromMolCalUnoAndAddTheoryMz(const SpectrumRecord& record);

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
