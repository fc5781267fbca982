#pragma once
// The graph cursors of a spectrum window and the read-outs below its graph that show where
// they stand: ZOOM, ZOOM_DIFFERENCE and RP for the two zoom cursors, CROSS for the cross
// cursor and HEIGHT for the horizontal cursor. The drawing, the graph events, the zooms and
// the commands that move cursors all write the read-outs through these.
// User-interface thread only.

// Graph cursors of a spectrum graph: 1 and 2 the zoom cursors, 3 the cross cursor,
// 4 the horizontal cursor.
inline constexpr int kZoomCursor1 = 1;
inline constexpr int kZoomCursor2 = 2;
inline constexpr int kCrossCursor = 3;
inline constexpr int kHeightCursor = 4;
inline constexpr int kGraphCursorCount = 4;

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

// True when the panel is the plot panel of a spectrum window.
bool isSpectrumWindowPanel(int panel);
