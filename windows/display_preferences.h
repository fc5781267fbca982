#pragma once
// The display preferences applied to a freshly opened spectrum window (SetGraphAttribute):
// the trace's look, the grid, the graph's own zoom and pan, the horizontal cursor and, for
// data opened for the user, the automatic processing and the automatic m/z range.
// User-interface thread only.

// Applies the display preferences to the current slot's window; with programOpened 0
// (data opened for the user) the automatic processing may run (the main menu's Process
// command, reached through the main menu bar) and the window zooms to the preference's
// m/z range.
void SetGraphAttribute(int programOpened);
