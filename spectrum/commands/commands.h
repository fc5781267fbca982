#pragma once
// The data-file commands of the main menu: opening transients and frequency files into
// new windows, and closing the current window. Everything runs on the user-interface thread.
#include <string>

// Binds the callbacks of the data-file commands and panels by name (start-up, before the
// first panel is loaded).
void registerSpectrumCommands();

// File > Open > ... > DAT file: the file dialog, the read into a new window, the
// recent-files entry.
void openDataFileCommand(void* callbackData, int panel);

// File > Open > ... > QFD file (walking false) or WCD file (walking true).
void openFrequencyFileCommand(bool walking, void* callbackData, int panel);

// File > Close: closes the current window; the highest-numbered window still open
// becomes current.
void closeWindowCommand();

// Opens path into a new window as File > Open > DAT file does after its dialog
// (taking a slot, reading, drawing, the axis step), without the recent-files
// entry. Returns 0 when the window was opened, -1 when not (the reader or the
// slot rule has told the user).
int openDataFileInNewWindow(const std::string& path);
