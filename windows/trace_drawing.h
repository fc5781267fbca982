#pragma once
// Spectrum windows: opening the window of a slot and drawing its trace in the
// slot's x-axis mode and y units.
//
// A window is a PLOTPANEL child of the main panel with its own PLOTMENU menu
// bar. A redraw reduces long ranges to at most two points per pixel column of
// the graph (point and time axes) or to 4000 points (m/z and frequency axes),
// leaves the points it drew in the screen arrays (program/screen_data.h) and
// scales the y axis. Everything here runs on the user-interface thread.
#include "program/spectrum_slots.h"
#include "spectrum/spectrum_record.h"
#include "windows/cursor_readouts.h"

#include <cstdint>

// Whether a redraw applies the trace style of the preferences or keeps the
// window's own is gTraceStyleReset (program/window_state.h).

// Y-axis names of the two y units.
inline constexpr const char* kAbsoluteSignalName = "Absolute Signal";
inline constexpr const char* kRelativeSignalName = "Relative Signal";

// Points of a reduced m/z or frequency trace (2000 bins of two points).
inline constexpr int kReducedTraceCount = 4000;

// ---------------------------------------------------------------- operations

// Opens the window of a slot as a child of parentPanel: resets the window's
// ranges (time axis, absolute units, local scale), loads the panel at a place
// that follows the slot index, loads its menu bar, titles it with the record's
// path and plots a placeholder. Marks the slot in use. Returns 0.
int Initialize_Display(SpectrumSlot& slot, int parentPanel, int slotIndex);

// The view set-up of a freshly shown record: no trace yet, the whole record (points 1 to
// count - 1) as view, stored and previous range, time on the x axis and plain y units.
void resetSlotView(SpectrumSlot& slot);

// Shows a freshly set-up record on its window: the title, the time axis name, the point
// count, a two-point placeholder trace (the next redraw draws the real one), the grid
// and a clear plot area; the slot is then in use.
void showOpenedRecord(SpectrumSlot& slot, int panel);

// Redraws the slot's trace over its displayed range, fills the screen arrays,
// puts a snap-to-point cross cursor back onto the trace and refreshes the cursor
// read-outs (of the current window, and of this one when it is another). Returns 0.
int Update_Display(SpectrumSlot& slot, int slotIndex);

// Shows the slot's stored range and redraws the window the older way: every plot of
// the graph is deleted first (annotations included) and no mirrored trace is drawn.
// No command calls it. Returns 0.
int Reset_Panel_Data(SpectrumSlot& slot, int slotIndex);

// Orders and clamps the displayed range and takes the extremes of the
// displayed samples into yMaxAll and yMinAll. Returns 0.
int Set_Local_MinMax(SpectrumSlot& slot);

// Clamps the stored range and takes the extremes of the stored samples into
// yMax and yMin. Returns 0.
int Set_Global_MinMax(SpectrumSlot& slot);

// The signal that relative units show as 100: the largest positive sample of a magnitude
// spectrum, otherwise the largest sample in size (from the slot's yMax and yMin).
float relativeUnitsDivisor(const SpectrumSlot& slot);

// Rescales count y values for relative units and sets the window's y-axis
// range by the slot's y units and scale. Returns 0.
int Set_Plot_Attributes(const SpectrumSlot& slot, float* y, int count);

// Fill count screen points (count / 2 bins of equal width in data points) over the
// displayed range, as the redraw does in the point, time and frequency modes once the
// range holds more points than it draws: each bin's minimum then maximum; x is the
// bin's start (point axis), its start in ms (time axis), or the frequencies in kHz of
// its two whole-point ends (frequency axis). With butterfly set, mirrorY receives the
// negated extremes of the mirror record over the same points. Return 0.
int Selective_Point_Display(SpectrumSlot& slot, double* x, float* y, int count, int slotIndex, int butterfly,
                            float* mirrorY);
int Selective_Time_Display(SpectrumSlot& slot, double* x, float* y, int count, int slotIndex, int butterfly,
                           float* mirrorY);
int Selective_Frequency_Display(SpectrumSlot& slot, double* x, float* y, int count, int slotIndex,
                                int butterfly, float* mirrorY);

// Fills count screen points (count / 2 bins of equal width in m/z) over the
// displayed range: x the m/z of each bin's ends, y its minimum and maximum;
// with butterfly set, mirrorY the negated extremes of the mirror record.
// Returns 0.
int Selective_Mass_Display(SpectrumSlot& slot, double* x, float* y, int count, int slotIndex, int butterfly,
                           float* mirrorY);

// The x-axis value under a mouse x position (panel pixels) on a graph. Returns 0.
int GetIndexFromMouse(int panel, int control, int mouseX, double* value);

// Smallest and largest sample of the slot's record (Set_MinMax) or mirror
// record (Set_MinMax2) over the bin [a, b], clamped to the record. Returns 0.
int Set_MinMax(const SpectrumSlot& slot, float* minOut, float* maxOut, std::int64_t a, std::int64_t b);
int Set_MinMax2(const SpectrumSlot& slot, float* minOut, float* maxOut, std::int64_t a, std::int64_t b);

// ---------------------------------------------------------------- helpers of the window code

// Puts graph cursors 1 and 2 at m/z 445 and 460, where the commands place them after a
// frequency file is opened or a transient processed, brings a cross cursor that the view
// does not show to the centre of the view, and writes the window's cursor read-outs.
void placeDefaultCursors(const SpectrumSlot& slot);

// Makes the screen arrays (program/screen_data.h) the trace the slot's window shows, as its
// last drawing left it, where another window drew them since; nothing when its window shows
// no trace.
void takeScreenTrace(const SpectrumSlot& slot);

// The centre of the visible plot of a spectrum window's graph (the middle of the shown x and
// y ranges); false when the graph cannot be read.
bool visiblePlotCentre(int panel, double& x, double& y);
// Whether (x, y) lies within the shown ranges of the window's graph (only x with xOnly); the
// ends of the x range count as outside.
bool insideVisiblePlot(int panel, double x, double y, bool xOnly);

// An x value in the units of an x-axis mode (kAxisPoint..kAxisXArray) as a fractional
// data point of the slot's record, and back. The explicit-x modes take the index whose
// x value lies nearest, and the x value of the nearest index.
double axisValueToPoint(const SpectrumSlot& slot, int mode, double x);
double pointToAxisValue(const SpectrumSlot& slot, int mode, double point);

// Where the graph cursors of a window stand, as fractional data points of its record
// (read in the window's present x-axis mode), with their y values.
struct CursorPoints {
    double point[kGraphCursorCount] = {};
    double y[kGraphCursorCount] = {};
};
CursorPoints cursorPoints(const SpectrumSlot& slot);

// Puts the cursors back at those points (kept inside the record) in the window's present
// x-axis mode, so that after a change of units they mark the same data. A snap-to-point
// cursor is placed as it is and snaps onto the trace at the next redraw.
void placeCursorsAtPoints(const SpectrumSlot& slot, const CursorPoints& points);

// Shows the slot's whole stored range: the view so far becomes the previous one
// (for Zoom Last), the view takes the stored range and the pan offset is cleared.
// The caller redraws.
void showStoredRange(SpectrumSlot& slot);
