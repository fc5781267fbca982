#pragma once
// The mass-domain window: the result of a deconvolution as abundance (percent of the largest
// in view) against neutral mass, with a cursor read-out, a zoom between two cursor positions,
// printing and saving as text. At most one such window; each hand-over replaces its contents.
#include <vector>

// Title of the save dialog, also written as the third line of the saved file.
inline constexpr const char* kMassDomainSaveTitle = "Save File";

// The hand-over of a run: the window takes the masses (ascending) and abundances, opens when
// it is not open, and with two entries or more shows them over their range +/- 1.0 (the x axis
// keeps the margin of massDomainMargin beyond their first and last).
void display_mass_domain(std::vector<double> masses, std::vector<float> abundances);

// Redraws the graph for the range gMassDomainLow..gMassDomainHigh and disarms the zoom.
void display_spectrum();

// The graph's callback: a cursor move arms the zoom (and updates the read-out), a right-click
// zooms or shows everything again.
int Redisplay(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The window's callback: Close forgets the spectrum and discards the window; a resize fits
// the graph.
int PanelCallback(int panel, int event, void* callbackData, int eventData1, int eventData2);

// File > Print Spectrum, Save Spectrum As, Exit.
void MainMenuCallback(int menuBar, int menuItem, void* callbackData, int panel);

// Asks for a file and writes the spectrum of the window's range gMassDomainLow..gMassDomainHigh
// as text.
void SaveSpectrum();
