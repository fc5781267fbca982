#pragma once
// The frequency-file saves of the File menu and of the re-phasing front end, and the
// writers they use, which show the walking-calibration recall panel before a walking
// block is written.
#include <string>

#include "spectrum/spectrum_record.h"

// Writes a QFD file from a private copy of a record (with the walking block when
// withWalking is set, after showing the recall panel), replacing outputPath only when
// the whole file was written. -2 when the record is not a frequency-domain spectrum
// (nothing written), 0 when the data block was written completely, -1 otherwise. The
// program's reader settings and phasing mode apply (writeQfdFile).
int StoreQFDFile(SpectrumRecord record, const std::string& outputPath, const std::string& sourcePath,
                 int withWalking);

// Writes the older frequency-file layout (version 1.0) from a record with the program's
// phasing mode (writeVersion10QfdFile). -2 when the record is not a frequency-domain
// spectrum, 0 when every sample was written, -1 otherwise.
int StoreQFDFileRephase(const SpectrumRecord& record, const std::string& outputPath);

// Shows the recall panel, then appends the walking-calibration block of the record to
// the file. 0, or -1 when not every region value was written.
int StoreWalkingCalibration(const SpectrumRecord& record, const std::string& path);

// File > Save As > "Trevalon Frequency Data No Walking Calibration": the QFD file of the
// current window, beside its source.
void PrephaseFrequency_callback(int menuBar, int menuItem, void* callbackData, int panel);
// "Trevalon Frequency Data With Walking Calibration": the WCD file of the current window,
// in the folder "Walking Calibrated QFD" beside its source.
void PrephaseFrequency2_callback(int menuBar, int menuItem, void* callbackData, int panel);
// The QFD file of the current window in the folder "Phased" beside its source; the path
// is also written as a trace line. No menu item offers it; it is registered under its
// name for a panel or menu that binds it.
void PrephaseFrequency_callback2(int menuBar, int menuItem, void* callbackData, int panel);
// These three save commands tell the user, titled kSaveErrorTitle, when nothing was
// written: the window holds no frequency-domain spectrum, or the file (named in the
// message) could not be written.
inline constexpr const char* kSaveErrorTitle = "Error saving file.";
// The re-phasing front end's save: the QFD file into "Rephased"; the source moves into
// "Completed" once the file was written. 0, or -1 when the current slot is not in use or
// the file could not be written (told to the user as the File menu's saves tell it; no
// file is left).
int PrephaseFrequency_callback3();

// Registers the menu save commands above under their names.
void registerFrequencyFileCallbacks();

// The walking-calibration recall panel belongs to the peak commands, above these ones: they
// give the writers FillWalkingCalibrationRecallPanel (record by value, showMatches), which
// (re)loads and shows the panel for the record's regions, when they register their callbacks.
using WalkingCalibrationRecallFn = int (*)(SpectrumRecord record, int showMatches);
void setWalkingCalibrationRecallPanel(WalkingCalibrationRecallFn fn);

// Shows the recall panel for a record whose walking block is about to be written (a copy of
// the record, no matched-points count), through the function the peak commands gave (nothing
// while none is given).
void showWalkingCalibrationRecallPanel(const SpectrumRecord& record);
