// The installation settings file roroziri.ini in the program folder, the
// program-wide variables it sets, and the small text helpers that every
// KEY=value settings file of the program shares.
//
// roroziri.ini holds what belongs to the installation rather than to a
// user's preference set: the external archiver, the temporary folder, the
// highest m/z to show, the reader for dropped files, the auto-calibration
// tolerance and three switches. The program reads it once at start-up and
// never writes it.
#pragma once

#include "spectrum/program_globals.h"
#include "transform/processing_options.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------- variables
// Each holds the value of one key; the initial values are the values before
// the file is read (resetProgramSettings() sets them again).
//
// WINZIP and TEMP set gZipToolPath, gZipEnabled and gTempFolder, which the
// data-file readers below this library hold (spectrum/program_globals.h).
extern double gHighMass;                // HIGHMASS: highest m/z shown when a window first switches to m/z (0: no limit)
extern int gDragDropType;               // DRAGNDROPFTYPE: reader of dropped files, 0 data station, 1 Odyssey, 2 Bruker
extern double gAutoCalMassErrorLimit;   // AUTOCALMASSERRORLIMIT: largest error matched in automatic calibration
extern int gAutoCalUnits;               // AUTOCALUNITS: unit of that limit, 1 ppm, 0 Da
extern int gThrashWindow;               // THRASHWINDOW: show the isotope-cluster fit while it runs
extern int gQuickZoom;                  // QUICKZOOM: right-button drag zoom in spectrum windows
// FFTSPEED sets gFftSpeed (time every FFT), a processing option of the transform
// subsystem (transform/processing_options.h).

// Set by ReadINI when the temporary folder could not be written and was not
// created; the end of the event loop has then been requested with code -1.
// The start-up ends the program with a non-zero exit status when it is set.
extern int gTempFolderRefused;

// The splash panel that ReadINI hides before it asks about a missing
// temporary folder; 0 or -1 when none is shown. The start-up sets it to its
// splash panel before it calls ReadINI.
extern int gSettingsSplashPanel;

// Puts every variable above back to its value before the file is read.
void resetProgramSettings();

// ---------------------------------------------------------------- reading

// Exit status of the program when the temporary folder was refused.
inline constexpr int kTempFolderRefusedExitStatus = 1;

// Reads roroziri.ini from the program folder into the variables above.
// Returns 0, or -1 when the temporary folder named by TEMP could not be
// written and the user declined to create it or its creation failed (then
// gTempFolderRefused is 1 and the end of the event loop was requested with -1).
// A missing file is reported with a message popup and leaves the defaults.
// User-interface thread only.
int ReadINI();

// ---------------------------------------------------------------- settings text

namespace settings {

// Reads a text file into lines; a line ends at LF, and a CR right before the
// LF (or at the end of the file) is dropped. False when the file cannot be
// opened or read.
bool readLines(const std::string& path, std::vector<std::string>& lines);

// Splits a line at its first "=" into key (the text before) and value (the
// text after), both verbatim. False when the line has no "=".
bool splitAtEquals(const std::string& line, std::string& key, std::string& value);

// Splits a settings line at its first "=". False for an empty line, a line
// whose first character is "[" and a line without "=". Key and value are
// taken verbatim.
bool splitLine(const std::string& line, std::string& key, std::string& value);

// The leading integer of text (leading blanks and a sign allowed), 0 when
// text does not begin with one; values beyond int are clamped.
int leadingInt(const std::string& text);

// The leading decimal number of text in the "C" locale, 0.0 when text does
// not begin with one.
double leadingDouble(const std::string& text);

// Joins lines with CR LF after each and writes them to path through a
// temporary file renamed into place. 0 on success, -1 on failure (the old
// file is then untouched).
int writeLinesCrLf(const std::string& path, const std::vector<std::string>& lines);

} // namespace settings
