// The points of the trace that a spectrum window drew last.
//
// Every redraw of a spectrum window replaces them with the points it puts on
// screen, in that window's x and y units; the plot tools may replace them with
// the displayed range in m/z. The conversation service serves them to other
// programs as they stand.
#pragma once

#include "platform/signal/array.h"

#include <cstdint>

// Start-up state: two points, all values zero.
inline constexpr std::int32_t kDefaultScreenCount = 2;

// Written by every redraw of a spectrum window (windows/spectrum_window.cpp); read by the
// conversation server ("Screen_View") and the plot tools.
//
// Number of points of the last trace drawn.
extern std::int32_t gScreenCount;
// Their x values (gScreenCount of them).
extern sig::DoubleArray gScreenX;
// Their y values (gScreenCount of them; in percent when the window shows relative units).
extern sig::FloatArray gScreenY;
// The negated mirror trace of a butterfly window, point for point with gScreenX.
extern sig::FloatArray gScreenMirrorY;
// The spectrum window whose trace the arrays hold, 0 none (start-up). Written with the arrays
// by the drawing (windows/spectrum_window.cpp, takeScreenTrace); read by the conversation
// server, which gives the current window's trace back to the arrays where another window
// drew since. The plot tools that replace the arrays work on the current window and leave it.
extern int gScreenPanel;

// Gives the arrays their start-up state: kDefaultScreenCount points, all values zero, no window.
void ResetScreenArrays();
