// The installation settings file roroziri.ini in the program folder and the
// program-wide variables it sets. The text helpers that every KEY=value settings
// file of the program shares are in program/settings_text.h.
//
// roroziri.ini holds what belongs to the installation rather than to a
// user's preference set: the external archiver, the temporary folder, the
// highest m/z to show, the reader for dropped files, the auto-calibration
// tolerance and three switches. The program reads it once at start-up and
// never writes it; an installed program also reads a user's own roroziri.ini
// from the preference folder, whose keys win.
#pragma once

#include <string>
#include <vector>

// ---------------------------------------------------------------- start-up values

inline constexpr double kDefaultHighMass = 0.0;
inline constexpr int kDefaultDragDropType = 0;
inline constexpr double kDefaultAutoCalMassErrorLimit = 1.0;
inline constexpr int kDefaultAutoCalUnits = 1;
inline constexpr int kDefaultThrashWindow = 1;
inline constexpr int kDefaultQuickZoom = 1;
inline constexpr int kDefaultTempFolderRefused = 0;
inline constexpr int kDefaultSettingsSplashPanel = 0;

// ---------------------------------------------------------------- variables
// Each holds the value of one key and starts at its default above, the value before the
// file is read. ReadINI writes them at start-up, each value through its key's definition
// (program/setting_definitions.h).
//
// WINZIP and TEMP set gZipToolPath, gZipEnabled and gTempFolder, the spectrum subsystem's
// settings that the commands hand to the data-file readers (program/spectrum_state.h,
// currentReaderSettings()); FFTSPEED sets gFftSpeed
// (time every FFT), a processing option of the transform subsystem
// (program/transform_state.h).

// HIGHMASS: highest m/z shown when a window first switches to m/z (0: no limit). Read by
// the window's m/z units (windows/plot_menu.cpp).
extern double gHighMass;
// DRAGNDROPFTYPE: reader of dropped files, 0 data station, 1 Odyssey, 2 Bruker. Also
// written by the preference pointer file (DRAGNDROPTYPE); read by the dropped-file handler
// and written back to the pointer file.
extern int gDragDropType;
// AUTOCALMASSERRORLIMIT: largest error matched in automatic calibration, and
// AUTOCALUNITS: its unit, 1 ppm, 0 Da. Read by the calibrant matches of the calibration
// table, the quick calibration and the batch runs' automatic calibration.
extern double gAutoCalMassErrorLimit;
extern int gAutoCalUnits;
// THRASHWINDOW: show the isotope-cluster fit while it runs. Also written by a preference
// set; read and saved with the preference set.
extern int gThrashWindow;
// QUICKZOOM: right-button drag zoom in spectrum windows. Also written when a window applies
// the display preferences (DISABLERIGHTZOOM); read by the graph events.
extern int gQuickZoom;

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

// Reads roroziri.ini from the program folder into the variables above. An installed
// program (its folder no writable build tree) then reads a roroziri.ini in the preference
// folder, when there is one, line by line as the first: each key it holds wins over the
// program folder's, the others keep their values; a missing user file says nothing.
// Returns 0, or -1 when the temporary folder named by TEMP could not be
// written and the user declined to create it or its creation failed (then
// gTempFolderRefused is 1 and the end of the event loop was requested with -1).
// A missing file is reported with a message popup and leaves the defaults.
// User-interface thread only.
int ReadINI();
