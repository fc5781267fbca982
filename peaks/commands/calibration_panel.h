#pragma once
// The calibration panel CALIBRATE ("Trevalon Calibration"): the two-term fit, its
// application to the current spectrum, hand edits of the terms, sorting, deleting,
// loading and saving reference masses, the CSV export, and the "Recalibrate Special"
// panel RECALSPEC. Every command acts on the current spectrum (gCurrentSlot).
#include <functional>
#include <string>

// Binds the callbacks of the calibration and Recalibrate Special panels by name.
void registerCalibrationCallbacks();

// Writes new calibration terms into a copy of a data file (input path, output path, A,
// B) → 0 or -1 after a message. The Recal buttons stay dimmed while none is installed.
using CalibrationFileWriter = std::function<int(const std::string&, const std::string&, double, double)>;
void setCalibrationFileWriter(CalibrationFileWriter writer);
bool calibrationFileWriterAvailable();
// Enables the two Recal buttons (only while a file writer is installed) or dims them.
void enableRecalButtons(bool enable);

int CalibrationCalculate_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                                  int eventData2);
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
