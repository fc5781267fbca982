#pragma once
// The deconvolution commands: the Spectrum menu of every spectrum window (Charge & Mass,
// Deconvolute, Deconvolute Options, StDev & Ave, Set Background Level, Centroid/Area Report,
// Save Displayed Spectrum), the main menu's Calc Std Dev, and the panels of "deconv.uir"
// (the option panels and the mass-domain window). Everything runs on the user-interface
// thread.

// Binds the callbacks of these menu items and panels by name (start-up, before the first
// window opens).
void registerDeconvCommands();

// Analyze > Mass Determination (the cluster between the current window's cursors) and
// Analyze > Spectrum Properties... (the isotope-model options), for the main-menu dispatcher.
void massDeterminationCommand();
// Loads the Spectrum Properties and cluster result panels, hidden (start-up).
void loadMassDeterminationPanels();
void spectrumPropertiesCommand();

// Analyze > Thrash... (the cluster result panel with its Start button) and Analyze > Display
// THRASH Peaklist (the deisotoping table).
void thrashMenuCommand();
void displayThrashPeaklistCommand();
