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

// Binds the two callbacks by name.
void registerQuickCalibrationCallbacks();
