#pragma once
// The peak commands of the main menu. Everything runs on the user-interface thread.
//
// The options panel's own calls that start-up and the preferences use
// (bindPeakSearchPanel, ApplyPeaklistSettingsToAnalyzePanel) come with it.
#include "peaks/commands/peak_search_options.h"

// Binds the callbacks of the peak panels and commands by name (start-up, before the first
// panel is loaded).
void registerPeaksCommands();

// Analyze > Find Peak Options...: fills the search range from the spectrum and shows
// the peak-search panel.
void peakSearchOptionsCommand();

// Analyze > Find Peaks: picks the peaks of the current spectrum over the search range of
// the peak-search settings and shows the peak list.
void findPeaksCommand();
