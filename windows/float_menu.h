#pragma once
// The right-click menu of the spectrum windows (menu bar FLOAT, one menu,
// loaded once at start-up and shared by every window).
//
// FloatMenuCallback serves every item. It acts on the current window
// (gCurrentSlot); the menu bar whose check marks it updates, and that it hands
// to PlotMenuCallback, is the menu bar of the panel argument, so that other
// code can call it with menu bar 0, null callback data and a window's panel:
// item 17 Time, 18 Data Point, 19 m/z, 20 Frequency, 11 Set to Current.

// Menu callback of FLOAT. A non-null callbackData makes Zoom Last, Zoom Full
// Display and Display change the ranges without redrawing; it is handed on to
// PlotMenuCallback unchanged.
void FloatMenuCallback(int menuBar, int menuItem, void* callbackData, int panel);
