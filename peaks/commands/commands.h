#pragma once
// The peak commands of the main menu. Everything runs on the user-interface thread.

// Binds the callbacks of the peak panels and commands by name (start-up, before the first
// panel is loaded).
void registerPeaksCommands();

// Analyze > Find Peak Options...: fills the search range from the spectrum and shows
// the peak-search panel.
void peakSearchOptionsCommand();

// Analyze > Find Peaks: picks the peaks of the current spectrum over the search range of
// the peak-search panel and shows the peak list.
void findPeaksCommand();

// Copies the decimals of the preferences (gDecimalsMz, gDecimalsFreq, gDecimalsErr,
// gDecimalsAbun) into the four precision controls of the Peak Search Options panel, from
// which the peak lists and the peak-list files take them. Start-up calls it once the
// preference set is loaded, and applying the preferences calls it again.
void ApplyPeaklistSettingsToAnalyzePanel();
