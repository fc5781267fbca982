// The values of the installation settings file roroziri.ini (program/program_settings.h
// reads it): program state, each variable with its start-up value written once beside it,
// and resetProgramSettings(), which puts them all back (start-up through
// applyProgramDefaults(), test fixtures through resetProgramState()).
#pragma once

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
