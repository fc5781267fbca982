#pragma once
// The Zoom and Attributes menus of a spectrum window's menu bar (PLOTMENU):
// zooming between the graph cursors, back to the previous range, to the stored
// range and to the whole record, and the x-axis units, y units and y scale.
//
// Each item runs its action (windows/window_actions.h, and windows/lcms_scans.h for
// Time); code that wants what an item does calls the action. The callback always acts
// on the current slot (gCurrentSlot), whatever panel is given.
#include "windows/lcms_scans.h"
#include "windows/window_actions.h"

// Menu callback of PLOTMENU. Check marks go to menuBar (item 17, m/z, to the
// current slot's own menu bar). A non-null callbackData makes Zoom In, Last,
// Display and Reset change the ranges without redrawing. An accepted x-unit
// item moves the graph cursors to the same data points in the new units before
// it redraws (the cross cursor then snaps onto the new trace), so the cursors
// and their read-outs keep marking the same data.
void PlotMenuCallback(int menuBar, int menuItem, void* callbackData, int panel);
