#pragma once
// What the Zoom and Attributes items of a spectrum window's menus do, as plain functions: the
// window menu bar, the right-click menu, the graph events, the exact-zoom panel and the
// commands that open, process or phase data all call these.
//
// Each action acts on the current window (gCurrentSlot), as the menu items do, with the wait
// cursor on; without a current window it does nothing. Check marks go to the menu bar given
// (a window's PLOTMENU). A redraw is Update_Display of the current slot; with redraw false an
// action only changes the ranges, for callers that redraw later themselves.
// User-interface thread only.
#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

// ---------------------------------------------------------------- zoom

// Zoom In: the displayed range becomes the range between the zoom limits, the old one the
// previous range, and the pan step is cleared. The limits are, in this order, the automatic
// m/z range while gMassRangeZoomPending is set, a right-button drag while gRightDragPending
// is set (each flag cleared when used; program/window_state.h), or the x positions of graph
// cursors 1 and 2, in the units of the window's x axis and in either order.
void zoomIn(bool redraw = true);

// Zoom Last: the displayed and the previous range swap places.
void zoomLast(bool redraw = true);

// Zoom Full Display: the stored range is shown, the old view becoming the previous range;
// the pan step is cleared.
void zoomFullDisplay(bool redraw = true);

// Zoom Full Set to Current: the displayed range becomes the stored range (clamped as
// Set_Global_MinMax clamps it, with the stored extremes recomputed); the pan step is cleared.
// Nothing is redrawn.
void zoomFullSet();

// Zoom Full Reset: stored, previous and displayed range become the whole record, from point 0
// for heterodyne data, x/y lists and chromatograms and from point 1 otherwise; the pan step
// is cleared.
void zoomFullReset(bool redraw = true);

// Makes the limits a and b (either order), in the units of the slot's x axis, the slot's
// displayed range in data points, as Zoom In converts them.
void setViewFromAxisLimits(SpectrumSlot& slot, double a, double b);

// ---------------------------------------------------------------- x-axis units

// The x-axis items other than Time (windows/lcms_scans.h, which a chromatogram turns into its
// scan's transient). Each first clears the pan step; an item the window's data do not allow
// is refused with its popup and changes nothing else. An accepted item moves the graph
// cursors to the same data points in the new units, names the axis, checks its item (and
// only it) and redraws.
// "Data Point": the point axis.
void showDataPointAxis(int menuBar);
// "m/z": frequency-domain spectra, x/y lists and vendor mass lists; the check marks go to the
// current window's own menu bar, whatever menu bar is given. A spectrum's domain becomes
// that of frequency-file data; its first switch after opening cuts away what lies above the
// settings' high mass.
void showMzAxis(int menuBar);
// "Frequency": frequency-domain spectra, in kHz; the domain becomes the frequency domain.
void showFrequencyAxis(int menuBar);
// "Peak List": records read from a peak-list file.
void showPeakListAxis(int menuBar);
// "Chromatograph": chromatograms, retention time in seconds.
void showChromatogramAxis(int menuBar);

// The menu bar of a spectrum window's panel (0 for a panel without one), for the x-axis
// functions above when code switches the units of a window it names.
int windowMenuBar(int panel);

// Checks one of the six x-axis items of a window menu bar and unchecks the other five.
void checkXAxisItem(int menuBar, int item);

// ---------------------------------------------------------------- y units and scale

// "Absolute" and "Relative": the y units, the y axis's name and label format, the horizontal
// cursor kept at the same height of the trace; redraw.
void showAbsoluteUnits(int menuBar);
void showRelativeUnits(int menuBar);
// "Local" and "Global": the y range of the displayed or of the stored range; redraw.
void showLocalScale(int menuBar);
void showGlobalScale(int menuBar);

// ---------------------------------------------------------------- exact zoom and every window

// What the exact-zoom panel's OK (zoom false) and Zoom (zoom true) buttons do with the limits
// in that panel's fields, for the current window: Zoom first shows the stored range; the
// limits are ordered and kept inside the graph's x axis, the corrected values written back
// into the fields; cursors 1 and 2 go to them and the read-outs follow; Zoom then zooms in,
// redrawing only when callbackData is null. Returns 0.
//
// Exact zoom from other code: write the low limit into MANUALZOOM_LEFT_CURSOR and the high
// limit into MANUALZOOM_RIGHT_CURSOR of gManualZoomPanel, make the window current, then call
// applyManualZoom(gManualZoomPanel, true, nullptr). With tellHeld (the panel's own buttons),
// limits that had to be held to the x axis are told, with the range typed, the axis and the
// range used; other callers zoom quietly.
int applyManualZoom(int panel, bool zoom, void* callbackData, bool tellHeld = false);

// "Exact...": the current window's pan step cleared and the exact-zoom panel shown with the
// ordered positions of its cursors 1 and 2.
void showExactZoomPanel();

// "In All": every window in use zoomed to the current window's cursors 1 and 2, written into
// the exact-zoom panel's limits first (applyManualZoom with Zoom, window by window, each as
// the current slot); the current slot is restored afterwards.
void zoomAllToCurrentCursors();

// "Zoom Full All": every window in use shows its stored range; the current window stays
// current.
void zoomAllFull();

// ---------------------------------------------------------------- the automatic m/z range

// Clips left and right to the current window's x-axis range: a left end below the minimum
// rises to it; a right end above the maximum or below the minimum becomes the maximum.
// Nothing changes without a current window. Returns 1.
int checkMassRange(double& left, double& right);

// Zooms the current window to gMassRangeLeft .. gMassRangeRight, clipped to its x axis (the
// variables keep their values), then puts cursors 1 and 2 at the ends of the new axis range.
// Returns 1.
int doMassRange();
