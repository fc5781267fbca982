#pragma once
// Events of the spectrum windows: the graph (cursor read-outs, zoom by a
// right-button drag, the graph's own Ctrl-zoom, the right-click menu), the
// window panel (focus makes a window's slot current; a resize lays the window
// out again), the zoom read-out (opens the exact-zoom panel) and the exact-zoom panel's
// button that zooms every window to the current window's cursors. What they do beyond the
// gestures is in windows/window_actions.h and windows/cursor_readouts.h.
//
// The read-outs and cursors these callbacks use are always those of the
// current slot's window. User-interface thread only.
#include "windows/cursor_readouts.h"
#include "windows/window_actions.h"

// The gestures' state (gCtrlZoomPending, gRightDragPending, gRightPressPixelX,
// gRightDragStartX, gRightDragEndX) is in program/window_state.h.

// Smallest drag, in pixels, that zooms instead of opening the right-click menu.
inline constexpr int kRightDragMinPixels = 20;

// ---------------------------------------------------------------- callbacks

// Control callback of a window's graph. Returns 0.
int GraphCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Panel callback of a spectrum window. Returns 0.
int Plot_Panel_Callback(int panel, int event, void* callbackData, int eventData1, int eventData2);
// What a window's focus does: the window of panel becomes current (its slot and record) and
// alone takes the graph's extended mouse events.
void makeWindowCurrent(int panel);
// What a resize does: the current window's controls laid out for its size and redrawn.
void relayoutCurrentWindow();

// Callback of a window's zoom read-out: clears the current window's pan step;
// on a left double-click shows the exact-zoom panel filled with the ordered
// positions of cursors 1 and 2. Returns 0.
int ManualZoomRange(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// The double-click does what the window menus' "Exact..." items do (showExactZoomPanel).

// Button of the exact-zoom panel: on commit, zooms every window in use to the
// current window's cursors 1 and 2 through the panel's Zoom button. Returns 0.
int CurrentZoom_callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
// What it does is zoomAllToCurrentCursors.

// On commit, every window in use shows its stored range. Returns 0.
int ZoomFull_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// What it does is zoomAllFull.

// Lays out the controls of a spectrum window for its panel size.
void layoutSpectrumWindow(int panel);
