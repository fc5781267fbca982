#pragma once
// Charge & Mass and the deconvolution of the displayed trace (Spectrum menu of a spectrum
// window), with the Deconvolute Options and Transform Options panels.
#include "deconv/deconv_options.h"

// Replaces the screen arrays with the current window's displayed range in m/z, largest m/z
// first (new arrays: whatever still shares the old ones keeps them), and returns the point
// count; 0 when no window is current. The caller stores it in gScreenCount.
int reassign_display();

// Spectrum > Charge & Mass: the tallest displayed peak labelled with its neutral mass and
// charge, with lines at the local mean (blue) and the threshold (red).
void PlotSpectrumZdetCallback(int menuBar, int menuItem, void* callbackData, int panel);

// Spectrum > Deconvolute > Well Resolved / Poorly Resolved / Mixed: the displayed trace as a
// neutral-mass spectrum in the mass-domain window, each accepted cluster labelled.
void PlotSpectrumDeconvCallback(int menuBar, int menuItem, void* callbackData, int panel);

// Spectrum > Deconvolute Options...: shows the Deconvolute Options panel as a modal popup.
void PlotSpectrumDeconOptionCallback(int menuBar, int menuItem, void* callbackData, int panel);

// The OK buttons of both option panels: hide the panel on a commit.
int CloseOption(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The options of a run with `method`, as the option panels stand (their defaults while a
// panel was never shown).
DeconvOptions currentDeconvOptions(ChargeMethod method);
