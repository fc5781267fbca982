#pragma once
// The data-file commands of the main menu: opening transients and frequency files into
// new windows, and closing the current window. Everything runs on the user-interface thread.
#include <string>

#include "spectrum/commands/current_window.h"

// Binds the callbacks of the data-file commands and panels by name (start-up, before the
// first panel is loaded).
void registerSpectrumCommands();

// File > Open > ... > DAT file: the file dialog, the read into a new window, the
// recent-files entry. The open commands keep the previous current window current when
// their read fails.
void openDataFileCommand(void* callbackData, int panel);

// File > Open > ... > QFD file (walking false) or WCD file (walking true).
void openFrequencyFileCommand(bool walking, void* callbackData, int panel);

// File > Open > Dual Trevalon File: the file dialog, the read with the Dual readers into a
// new slot (a set fills a companion slot too) and the drawing of the set's two windows.
// No recent-files entry.
void openDualFileCommand(void* callbackData, int panel);

// File > Open > Triple Trevalon File: the file dialog, the read into a new slot (a set
// opens the windows of all its signals) and the drawing of that slot's window. No
// recent-files entry.
void openTripleFileCommand(void* callbackData, int panel);

// File > Open > "Thermo Raw FIle": the file dialog, the read of one scan (the reader asks
// which one when the file holds several) into a new window on the m/z axis, the
// recent-files entry.
void openXcaliburFileCommand(void* callbackData, int panel);

// File > Open > "Trevalon Peak List...": the file dialog, the peak list read into a new
// window as a stick spectrum with its peaks (a "<stem>.Z" choice reads "<stem>_Z.pks"), the
// Peak List axis, the recent-files entry.
void openPeakListCommand(void* callbackData);

// File > Open > "Trevalon LCMS...": the multi-file dialog, the chosen scan peak lists read
// into a new window as one total-ion chromatogram on the Chromatograph axis. No
// recent-files entry.
void openLcmsFilesCommand(void* callbackData);

// File > Open > "Bruker": the folder dialog, the read of the experiment folder into a new
// window, the recent-files entry.
void openBrukerFolderCommand();

// Hides its panel on a commit event of control 4 or 5. No panel resource binds it.
int BrukerManualGo_callback(int panel, int control, int event, void* callbackData, int eventData1,
                            int eventData2);

// File > Close: closes the current window and ends phasing mode (gPhasingMode 0); the
// highest-numbered window still open becomes current.
void closeWindowCommand();

// Opens path into a new window as File > Open > DAT file does after its dialog
// (taking a slot, reading, drawing, the axis step), without the recent-files
// entry. Returns 0 when the window was opened, -1 when not (the reader or the
// slot rule has told the user).
int openDataFileInNewWindow(const std::string& path);

// The opener of the recent-files entries: opens path into a new window without a file
// dialog, taking a slot, reading and drawing it, and SetGraphAttribute with the phasing
// mode the read left; the Hz-per-point value is not filled in, and only a frequency-domain
// spectrum gets the axis step (a transient keeps the new window's time axis). Returns 0
// when the window was opened, -1 when not (the reader or the slot rule has told the
// user; after a failed read the previous current window stays current).
int openRecentFileInNewWindow(const std::string& path);
