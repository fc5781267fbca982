#pragma once
// Events of the spectrum windows: the graph (cursor read-outs, zoom by a
// right-button drag, the graph's own Ctrl-zoom, the right-click menu), the
// window panel (focus makes a window's slot current; a resize lays the window
// out again), the zoom read-out (opens the exact-zoom panel), zooming every
// window to the current window's cursors, and the scan files of an LC-MS run.
//
// The read-outs and cursors these callbacks use are always those of the
// current slot's window. User-interface thread only.
#include <string>

// The gestures' state (gCtrlZoomPending, gRightDragPending, gRightPressPixelX,
// gRightDragStartX, gRightDragEndX) is in program/window_state.h.

// Smallest drag, in pixels, that zooms instead of opening the right-click menu.
inline constexpr int kRightDragMinPixels = 20;

// Graph cursors of a spectrum graph: 1 and 2 the zoom cursors, 3 the cross cursor,
// 4 the horizontal cursor.
inline constexpr int kZoomCursor1 = 1;
inline constexpr int kZoomCursor2 = 2;
inline constexpr int kCrossCursor = 3;
inline constexpr int kHeightCursor = 4;
inline constexpr int kGraphCursorCount = 4;

// ---------------------------------------------------------------- read-outs

// Writes the zoom read-outs of a window for two x limits (either order): ZOOM "%f - %f"
// of the ordered limits, ZOOM_DIFFERENCE "%f" of their distance and RP the resolving
// power of the interval, mean over distance, without decimals ("infinity" when the
// limits coincide).
void writeZoomReadouts(int panel, double a, double b);

// Writes CROSS, "%f , %f" of the cross cursor of a window.
void writeCrossReadout(int panel);

// Writes every cursor read-out of a window for its cursors where they stand: the zoom
// read-outs for cursors 1 and 2, CROSS, and HEIGHT when the horizontal cursor is on.
void refreshCursorReadouts(int panel);
// After code moved the cursors of the spectrum window panel: the read-outs of the current
// window, as the graph's value-changed event writes them. Nothing for any other panel.
void refreshCurrentWindowReadouts(int panel);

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
// What the double-click does (and the window menus' "Exact" items): the current window's pan
// step cleared and the exact-zoom panel shown with the ordered positions of its cursors 1
// and 2. Nothing without a current window.
void showExactZoomPanel();

// Button of the exact-zoom panel: on commit, zooms every window in use to the
// current window's cursors 1 and 2 through the panel's Zoom button. Returns 0.
int CurrentZoom_callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
// What it does: every window in use zoomed to the current window's cursors 1 and 2, written
// into the exact-zoom panel's limits first (applyManualZoom with Zoom, window by window).
void zoomAllToCurrentCursors();

// On commit, every window in use shows its stored range. Returns 0.
int ZoomFull_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// What it does: every window in use shows its stored range; the current window stays current.
void zoomAllFull();

// Switches the current window of an LC-MS run between a scan's transient (time
// or point axis: "<stem>_Z.pks" becomes "<stem>.Z") and the scan's peak list
// ("<stem>.Z" read as "<stem>_Z.pks" into the current slot, whose window is
// then opened on the Peak List axis). path is the current record's path, or a
// chromatogram's scan name. A peak list that cannot be opened is told with
// kPeakListMissingTitle / kPeakListMissingText and opens no window.
void Open_LCMS_Data_file(const std::string& path);
inline constexpr const char* kPeakListMissingTitle = "Error";
inline constexpr const char* kPeakListMissingText = "Can not find the file!";

// Lays out the controls of a spectrum window for its panel size.
void layoutSpectrumWindow(int panel);
