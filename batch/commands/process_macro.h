#pragma once
// Spectrum > "Process Macro": the whole processing road of the current spectrum in one
// command. It transforms a transient, takes the noise of the stretch between the window's
// graph cursors 1 and 2 as the S/N reference and the peak thresholds, picks peaks, runs the
// Kendrick analysis, calibrates from the most abundant CH2 series (quick calibration), fits
// and applies that calibration, and sets the peak list right of and the calibration panel
// below the main window.
//
// Each step is the command of its own panel, called as if its control had been pressed; the
// commands of other subsystems are reached by the names they are registered under. The run
// stops at the first step that fails or is declined, after that step's own message, and
// leaves what was done. While it runs the program is busy (ui::BusyGuard): events are
// processed between the steps, but no window closes and no other command starts.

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
