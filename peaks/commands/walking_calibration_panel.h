#pragma once
// Walking calibration on the panels: the table after a walking apply, the recall panel
// WALKCAL ("Walking Calibration Recall"), the peak list's "Walking Cal Match", the
// walking CSV beside the data file, and the step-calibration viewer STEPCALV.
#include "peaks/calibration.h"
#include "spectrum/spectrum_record.h"

// Binds the callbacks of the recall panel, Walking Cal Match, the walking CSV and the
// step-calibration viewer by name, and gives the data-file writers the recall panel
// (setWalkingCalibrationRecallPanel).
void registerWalkingCalibrationCallbacks();

// Rewrites the calibration table with points rows from the record's regions. Returns 0.
int PushCalibrationArrayToCalTable(SpectrumRecord record, int panel, int table, int regions, int points);
// The same with each region's own laws at its two frequencies and no ppq values.
int PushCalibrationArrayToCalTableNew(SpectrumRecord record, int panel, int table, int regions, int points);
// (Re)loads and shows WALKCAL for the record's regions (walkRegionCountCopy of them);
// the matched-points count is visible only when showMatches is not 0. Returns 0.
int FillWalkingCalibrationRecallPanel(SpectrumRecord record, int showMatches);
int WalkingCalTable_callback(int panel, int event, void* callbackData, int eventData1, int eventData2);
int WalkingCalMatchCallback(int panel, int control, int event, void* callbackData, int eventData1,
                            int eventData2);
int SaveWalkingCalasCSV_callback(int panel, int control, int event, void* callbackData, int eventData1,
                                 int eventData2);
// STEPCALV_TABLE, one row per region.
void FillInStepCalViewPanel(int count, const WalkingCalRegion* regions);
int StepCalPanel_callback(int panel, int event, void* callbackData, int eventData1, int eventData2);
// Regions built from the table rows instead of the calibrant array. Returns 0, -1 when
// the rows give no finite terms.
int FillInWalkingCalibrationArray(SpectrumRecord& record, int panel, int table, int regions);
// Appends one calibrant row to the calibration table.
void AddToCalTable(int panel, int table, const CalibrationRow& row);
