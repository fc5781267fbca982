#pragma once
// The molecular-match panels (a figure-of-merit curve over an m/z range, the isotope pattern
// at the curve's cursor, and the mass determination there); loadMatchPanels also loads the
// sequence panel (sequence_panel.h).
#include <span>

// Draws curve (one value per data point of the range m/z 1 .. m/z 2 of the range dialog) on
// graph A of the match panel, and the current record's samples of that range on graph B.
void display_match(std::span<const double> curve);
// Fits and draws on graph B the isotope pattern whose most abundant peak lies at the point
// that cursor 1 of graph A marks.
void testpeak();
// Reads the match set-up (points, m/z limits, charge, molecule type) and prepares the work
// array of the range; it computes nothing further.
void newmatch();

// Match (3), Test (4), Close (5) and Mass (8) of the match panel. Returns 0.
int NewmatchCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// OK and Cancel of the range dialog: OK fills the match panel's charge list from the lowest
// to the highest charge and shows it. Returns 0.
int NewokCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Loads the sequence panel and the match panels (hidden) when they are not loaded yet.
void loadMatchPanels();
