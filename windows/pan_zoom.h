#pragma once
// Panning a spectrum window by one screen width, and the exact-zoom panel
// MANUALZOOM ("Zoom Range"), through which the user, and other code, zoom the
// current window to two typed limits.
//
// Exact zoom from other code: write the low limit into MANUALZOOM_LEFT_CURSOR
// and the high limit into MANUALZOOM_RIGHT_CURSOR of gManualZoomPanel, make the
// window current, then call applyManualZoom(gManualZoomPanel, true, nullptr)
// (windows/window_actions.h).
#include "windows/window_actions.h"

// Callback of the pan buttons MOVE_LEFT and MOVE_RIGHT of a window: on
// commit, moves the current window's view by one pan step towards lower or
// higher x (m/z and frequency axes only). Returns 0.
int MoveGraph(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Makes the two x values (units of the current window's x axis, either order)
// the current window's displayed range, the old one becoming the previous
// range, and redraws. panel is not read. Returns 0.
int SetPanelData(int panel, double x1, double x2);

// Callback of the exact-zoom panel's buttons, on commit: Cancel hides the
// panel; OK places cursors 1 and 2 of the current window at the two limits
// (ordered and kept inside the x axis, the fields corrected); Zoom first shows
// the stored range and then zooms in to the two limits. Returns 0.
int ManualZoomCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// What OK and Zoom do is applyManualZoom.

// Zooms the window of slotIndex to an m/z range (callers pass the larger m/z first): makes
// it the current window and clears its pending first zoom, converts the two m/z values into
// the x units of the window of `slot` (data point: the whole point below each m/z;
// frequency: kHz by the record's detect mode; m/z: as given; any other axis: 1.0 and 2.0),
// writes them into the exact-zoom panel (loading the panel when it is not loaded yet), zooms
// as that panel's Zoom button does, and makes the displayed range the stored one (the
// right-click menu's Set to Current). Returns 0.
int Zoomexact(double mz1, double mz2, int slot, int slotIndex);

// Writes the current window's cursor read-outs for two x limits (either order): the
// range "%f - %f", the difference "%f" and the resolving power, mean over difference,
// without decimals; and the cross cursor "%f , %f" where it stands. No command calls
// it. Returns 0.
int ReDrawGraph(double x1, double x2);
