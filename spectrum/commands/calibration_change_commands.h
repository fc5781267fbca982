#pragma once
// Calibration changes written into copies of data files: the panels CHANGECAL ("Change
// ORVEX Calibration") and CHANGECAL2 ("Change Odyssey Calibration") and the one-file
// operations behind them, which the calibration panel's Recal buttons call too.
#include <string>

// File > "__Change Calibraton" > "__Trevalon File...": loads CHANGECAL as a top-level panel
// with its progress hidden and shows it.
void Change_ORVEX_Calibration();
// The same for CHANGECAL2 (no menu item opens it).
void Change_ODYSSEY_Calibration();

// GO ("PICK FILES...") and CANCEL of CHANGECAL and of CHANGECAL2.
int ChangeCalCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ChangeCal2Callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Writes the copy of one data file with the terms A and B (".Z" sources become the
// container of their name less ".Z" plus ".new"). 0, or -1 after a popup.
int Change_ORVEX_Calibration_Go(const std::string& source, const std::string& output, double a, double b);
// The Odyssey twin. 0, or -1 after a popup.
int Change_Odyssey_Calibration_Go(const std::string& source, const std::string& output, double a, double b);

// Binds ChangeCalCallback and ChangeCal2Callback by name.
void registerCalibrationChangeCallbacks();
