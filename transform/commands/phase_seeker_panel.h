#pragma once
// The Phase Seeker panel (PHASESEEK of "phaseseek.uir", gPhaseSeekPanel): the grid search over
// sweep rate and delay of the window being phased (gPhaseSlot), the display of its optimum and
// the PHD copy of the data file with the optimum stored. No menu item shows the panel.
// User-interface thread only.

// Refusal of a window that does not lie inside the spectrum being phased.
inline constexpr const char* kPhaseSeekTitle = "Phase Seeker";
inline constexpr const char* kPhaseSeekWindowText =
    "The window (Center Point, Lower Spread, Upper Spread) must lie inside the spectrum being phased.";

// Callback of the five buttons, on commit: Go (the search, or with Compare Phase Only the two
// phase models), Halt, Cancel, Display Optimum and Save to Modified ORVEX file. Returns 0.
int PhaseSeek_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Callback of a toggle that opens the seeker: on commit with the toggle on, hides the
// phase-optimisation panel (gPhaseOptimizePanel, when loaded), sets the toggle back to 0,
// clears the progress and the optimum displays and shows the panel. Returns 0.
int PhaseSeekGo_callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);

// Registers the two callbacks by name.
void registerPhaseSeekerCallbacks();
