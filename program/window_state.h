#pragma once
// The spectrum windows' program-wide state: the mouse gestures between a press and its
// release, the pending zoom of the automatic m/z range, and whether a redraw applies the
// trace style of the preferences or keeps each window's own. Each global starts at the
// default written beside it; resetWindowState() puts every one back (start-up through
// applyProgramDefaults(), test fixtures through resetProgramState()).
//
// The windows (windows/) write and read them, on the user-interface thread only.
#include "platform/ui/model.h"

// ---------------------------------------------------------------- start-up values

inline constexpr int kDefaultCtrlZoomPending = 0;
inline constexpr int kDefaultRightDragPending = 0;
inline constexpr int kDefaultRightPressPixelX = 0;
inline constexpr double kDefaultRightDragX = 0.0; // gRightDragStartX, gRightDragEndX
inline constexpr int kDefaultMassRangeZoomPending = 0;
inline constexpr int kDefaultTraceStyleReset = 1;
inline constexpr int kDefaultRedrawPlotStyle = ui::VAL_THIN_LINE;

// ---------------------------------------------------------------- mouse gestures

// 1 after a left click on a graph with the Ctrl key held, until the left button is
// released. Written and read by the graph events (windows/graph_events.cpp).
extern int gCtrlZoomPending;
// 1 after a right click inside the current window, until the right button is released
// there or a Zoom In consumes it. Written by the graph events; read and cleared by them and
// by Zoom In (windows/plot_menu.cpp).
extern int gRightDragPending;
// Mouse x (panel pixels) of that right click. Written by the graph events at the click; read
// by them at the release.
extern int gRightPressPixelX;
// x-axis values under the mouse at the right click and at the release. Written by the graph
// events; read by Zoom In.
extern double gRightDragStartX;
extern double gRightDragEndX;

// ---------------------------------------------------------------- zoom

// 1 makes the next Zoom In (windows/plot_menu.cpp) take gMassRangeLeft and gMassRangeRight
// as its limits; Zoom In clears it. Set by the automatic m/z range (doMassRange,
// windows/preferences_panel.h) just before it runs Zoom In.
extern int gMassRangeZoomPending;

// ---------------------------------------------------------------- trace style

// 1 (from start-up): redraws apply gTraceColor, gRedrawPlotStyle, gTraceThickness and
// gPlotBgColor as they stand. 0 (after the first redraw in data-point mode): every redraw
// first reads the four values back from the window's previous trace, so that each window
// keeps its own style. Written by SetFirstPanelSpecs and the redraw
// (windows/spectrum_window.cpp); read by the redraw.
extern int gTraceStyleReset;
// Plot style given to every redrawn trace (distinct from the LINESTYLE preference). Written
// by SetFirstPanelSpecs and, while gTraceStyleReset is 0, by the redraw; read by the redraw.
extern int gRedrawPlotStyle;

// ---------------------------------------------------------------- defaults

// Puts every global of this header to its start-up value.
void resetWindowState();
