#pragma once
// The statistics tools of the spectrum window's Spectrum menu and the main menu's Calc Std
// Dev: background level, centroid and area, mean and standard deviation between the graph
// cursors, and the displayed trace saved as text.

// Texts of the tools.
inline constexpr const char* kBackgroundQuestion = "Background Setting OK?";
inline constexpr const char* kAnalysisReportTitle = "Analysis Report";
inline constexpr const char* kLowerLimitTitle = "Current Lower Limit for S/N thrshold is 2";
inline constexpr const char* kLowerLimitText = "Please choose a limit of 2 or greater";
inline constexpr const char* kSaveDisplayedTitle = "Save File";
inline constexpr const char* kStdDevAxisText = "StDev & Ave needs a data point, time, m/z or frequency axis.";
inline constexpr const char* kStdDevTooFewText = "Place the two cursors at least two data points apart.";

// Spectrum > Set Background Level and Centroid/Area Report (m/z axis only).
void PlotSpectrumAnalysisCallback(int menuBar, int menuItem, void* callbackData, int panel);

// Spectrum > Save Displayed Spectrum...: the screen arrays as a two-column text file.
void PlotSpectrumSaveCallback(int menuBar, int menuItem, void* callbackData, int panel);

// Spectrum > StDev & Ave.
void SpectrumCallback(int menuBar, int menuItem, void* callbackData, int panel);

// Main menu Calc Std Dev: StDev & Ave for the current window (nothing without one).
void StdDev_callback(int menuBar, int menuItem, void* callbackData, int panel);

// StDev & Ave for the current window, drawing on the graph of `panel`: mean and standard
// deviation of the samples between the cursors become the record's S/N baseline and sigma;
// the report offers to push mean + k sd thresholds to the peak search options.
void stdDevAndAverage(int panel);
