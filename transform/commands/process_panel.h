#pragma once
// The Processing Options panel (PROCESS): its control callback stores the panel's choices in
// the processing options (program/transform_state.h), which the processing chain reads.

// Control callback of the PROCESS panel, bound by name. Acts on commit events only:
//   OK      reads Baseline Correct, Truncations, the Apodization index, Zerofills, the
//           Transform index and the window switch, in that order, into the six options,
//           hides the panel and, when Auto Process is ticked, lets the windows draw and
//           runs Spectrum > Process;
//   Cancel  hides the panel and stores nothing;
//   window switch  stores its value at once (a later Cancel keeps it); on, the first
//           Apodization item reads "BoxCar" and Truncations is dimmed, since window mode
//           does not truncate; off, the item reads "None" and Truncations is undimmed.
// Returns 0.
int ProcessCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Labels of the first Apodization item in the two window modes.
inline constexpr const char* kApodizeNoneLabel = "None";
inline constexpr const char* kApodizeBoxCarLabel = "BoxCar";
