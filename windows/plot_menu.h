#pragma once
// The Zoom and Attributes menus of a spectrum window's menu bar (PLOTMENU):
// zooming between the graph cursors, back to the previous range, to the stored
// range and to the whole record, and the x-axis units, y units and y scale.
//
// PlotMenuCallback is also called directly by other code with an item id.
// It always acts on the current slot (gCurrentSlot), whatever panel is given.
#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

// Zoom In takes its limits from the automatic m/z range while gMassRangeZoomPending
// is set, and from a right-button drag while gRightDragPending is (program/window_state.h).

// Menu callback of PLOTMENU. Check marks go to menuBar (item 17, m/z, to the
// current slot's own menu bar). A non-null callbackData makes Zoom In, Last,
// Display and Reset change the ranges without redrawing. An accepted x-unit
// item moves the graph cursors to the same data points in the new units before
// it redraws (the cross cursor then snaps onto the new trace), so the cursors
// and their read-outs keep marking the same data.
void PlotMenuCallback(int menuBar, int menuItem, void* callbackData, int panel);

// Makes the limits a and b (either order), in the units of the slot's x axis,
// the slot's displayed range in data points, as Zoom In converts them.
void setViewFromAxisLimits(SpectrumSlot& slot, double a, double b);
