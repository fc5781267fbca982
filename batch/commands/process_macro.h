#pragma once
// Spectrum > "Process Macro": the whole processing road of the current spectrum in one
// command. It transforms a transient, takes the noise of the stretch between the window's
// graph cursors 1 and 2 as the S/N reference and the peak thresholds, picks peaks, runs the
// Kendrick analysis, calibrates from the most abundant CH2 series (quick calibration), fits
// and applies that calibration, and sets the peak list right of and the calibration panel
// below the main window.
//
// The command reads the panels and the settings into RoadOptions, asks the questions of the
// quick calibration first, runs the headless road (batch/process_road.h) with a sink that
// shows its messages as popups, and shows the result in the panels of each step: the peak
// list, the Kendrick panel with its series, the single-peak calculator, the calibration
// table, the fit and the applied law. The transform (with the absorption-mode pipeline while
// phasing) is the Process command's, since the cursors are placed on the processed spectrum;
// a walking calibration is fitted and applied by the calibration panel. The run stops at the
// first step that fails or is declined, after that step's message, and leaves what was done.
// While it runs the program is busy (ui::BusyGuard): events are processed between the
// steps, but no window closes and no other command starts.

// The road itself, and what it says when a step fails (kNoiseWindowTitle, kNoSeriesTitle, ...).
#include "batch/process_road.h"

// Thresholds from the noise: the abundance threshold stands this many standard deviations
// above the mean, the noise threshold this share of it.
inline constexpr double kMacroThresholdSigmas = kDefaultRoadThresholdSigmas;
inline constexpr double kMacroNoiseThresholdShare = kDefaultRoadNoiseThresholdShare;
// Gap between the main window and the peak-list and calibration panels, pixels.
inline constexpr int kMacroPanelGap = 50;

// Menu callback of "Process Macro" (PARENTMENU_PROCESS_PROCESSTOLV); panel is the main window.
void ProcessMacroCallback(int menuBar, int menuItem, void* callbackData, int panel);
