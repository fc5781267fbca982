#pragma once
// The calibration panel CALIBRATE ("Trevalon Calibration"): the two-term fit, its
// application to the current spectrum, hand edits of the terms, sorting, deleting,
// loading and saving reference masses, the CSV export, and the "Recalibrate Special"
// panel RECALSPEC. Every command acts on the current spectrum (gCurrentSlot).
#include <string>

// Binds the callbacks of the calibration and Recalibrate Special panels by name.
void registerCalibrationCallbacks();

// Enables the two Recal buttons, which write the panel's terms into copies of data files
// (Change_ORVEX_Calibration_Go), or dims them.
void enableRecalButtons(bool enable);

int CalibrationCalculate_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                                  int eventData2);
// "Calculate" of the calibration panel: the fit of the table's rows for the current
// spectrum (the walking preview with "Walking" on), the terms and the errors on panel, Apply
// offered, the Recal buttons dimmed. Returns 0.
int calculateCalibration(int panel);
// A two-term fit shown on panel as Calculate shows its own: the terms, the field (A times
// kTeslaPerCalA), the trap voltage, Measured and Error of every table row with the RMS
// (Update_Calibration), and Apply offered.
void showTwoTermFit(int panel, double a, double b, double trapVoltage);
// Measured and Error of every table row and CALIBRATE_RMS of panel for terms A and B.
void Update_Calibration(int panel, double a, double b);
int CalibrationApply_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                              int eventData2);
// Stores the calibration of the panel in the current record (two-term or walking),
// recomputes every peak's m/z and redraws when refresh is set. walkSubMode 2 stores a
// walking calibration as type 5. Returns 0.
int ApplyCalibration(int panel, int walkSubMode, int refresh);
int Calibration_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int CalibrationSaveCalibrationAsCSV_callback(int panel, int control, int event, void* callbackData,
                                             int eventData1, int eventData2);
int CalibrationIndex_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                              int eventData2);
int GoToSelectedPeak_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                              int eventData2);
int RecalSpecial_callback(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
int ABRecalculate_callback(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
// Deletes every row of a table control.
void ClearCalibrationPanel(int panel, int table);
