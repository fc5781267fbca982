#pragma once
// Where the peak panels open: beside the spectrum window they belong to, inside the main
// window (the program's area of the screen), so that neither covers the spectrum nor the
// other. Positions are those of the panels' client areas; the frames and title bars are
// taken from the run-time's measures of each panel.

// Puts the Peak Search Options panel to the right of the current spectrum window, its top
// level with the window's, and keeps it inside the main window. Without a current window
// it is only kept inside the main window.
void placeOptionsPanel(int panel);

// Puts a peak list panel below the current spectrum window, and below the options panel
// too while that is shown beside it, left-aligned with the window, and keeps it inside the
// main window. Without a current window it is only kept inside the main window.
void placePeakListPanel(int panel);

// Moves the panel (left and up only as far as needed) so that it lies inside the main
// window; a panel larger than the main window keeps its top left corner inside.
void keepPanelInsideMainWindow(int panel);
