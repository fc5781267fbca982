#pragma once
// The right-click menu of the spectrum windows (menu bar FLOAT, one menu,
// loaded once at start-up and shared by every window).
//
// FloatMenuCallback serves every item. It acts on the current window
// (gCurrentSlot); the menu bar whose check marks it updates is the menu bar of
// the panel argument. What its zoom and unit items do is in
// windows/window_actions.h (and windows/lcms_scans.h for Time), which other code
// calls for the same effect.

// Menu callback of FLOAT. A non-null callbackData makes Zoom In, Zoom Last, Zoom
// Full Display, Display and Reset change the ranges without redrawing.
void FloatMenuCallback(int menuBar, int menuItem, void* callbackData, int panel);
