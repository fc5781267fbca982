#pragma once
// The sequence panel (fragment tables of the loaded peptide sequence and the options of the
// fragment assignment) and the molecular-match panels (a figure-of-merit curve over an m/z
// range, the isotope pattern at the curve's cursor, and the mass determination there).
#include <span>

#include "deconv/fragment_tables.h"

// The assignment options of the sequence panel: tolerance (control 3), fragmentation type
// (control 2) and the unit ring (control 6: its value the factor, index 1 relative). The
// defaults of AssignmentOptions while the panel is not loaded.
AssignmentOptions currentAssignmentOptions();

// Builds the fragment tables of the loaded sequence (gFragmentTables.sequence) with the
// terminal switches of the sequence panel and, for the digest types 3 to 8, the digest list.
// A letter outside the residue table is told and clears gSequenceLoaded; a loaded sequence
// is confirmed with "Fragment List Created".
void createFragmentList(int type, bool acetylNterm, bool freeNterm, bool acidCterm);

// OK (control 4) and Cancel (control 5) of the sequence panel. Returns 0.
int ChooseSeqCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// The terminal switches of the sequence panel: the one clicked is set and the others of its
// group cleared (C-terminus: 10 and 14; N-terminus: 11, 12 and 13). Return 0.
int Cterm_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Nterm_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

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
